// The annotate target: the load target's environment preprocessed and parsed with an annotation
// tree.

#include <filesystem>

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"
#include "quillet/dump/modes.hpp"

namespace fuzz::targets {

namespace {

// Every hook of the preprocessor and the parser records, and every annotation is printed.
void run_annotate(std::string_view data) {
  std::filesystem::path env = write_environment(data);
  quillet::error::Context context;
  (void)quillet::dump::annotate_text(context, env);
  format_diagnostics(context);
}

}  // namespace

constinit const Target ANNOTATE{
    .name = "annotate",
    .description = "the load target's environment preprocessed and parsed into an annotation tree",
    .setup = setup_load,
    .run = run_annotate,
    .dictionary = DM_DICTIONARY,
    .max_len = 8192,
    .seeds = SOURCE_SEEDS,
};

}  // namespace fuzz::targets
