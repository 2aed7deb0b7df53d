// The bodies target: the load target's environment parsed in proc-body mode.

#include <filesystem>

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"
#include "quillet/dump/modes.hpp"

namespace fuzz::targets {

namespace {

// The same files as the load target, parsed with every proc body read into statements and the
// result printed as `quillet-dump parse --proc-bodies` prints it.
void run_bodies(std::string_view data) {
  // A failed body adds a line to standard error.
  empty_log();
  std::filesystem::path env = write_environment(data);
  quillet::error::Context context;
  (void)quillet::dump::parse_text(context, env, {.parse_proc_bodies = true});
  format_diagnostics(context);
}

}  // namespace

constinit const Target BODIES{
    .name = "bodies",
    .description = "the bytes as an environment file beside the same files, parsed with proc bodies read",
    .setup = setup_load,
    .run = run_bodies,
    .dictionary = DM_DICTIONARY,
    .max_len = 8192,
    .seeds = SOURCE_SEEDS,
};

}  // namespace fuzz::targets
