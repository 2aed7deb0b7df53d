// The eval target: the bytes as a map value through evaluate_str, at the top of a file and where
// counting the location must saturate.

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"

namespace fuzz::targets {

namespace {

void run_eval(std::string_view data) {
  for (Location l : EVAL_LOCATIONS) (void)eval_text(l, data);
}

}  // namespace

constinit const Target EVAL{
    .name = "eval",
    .description = "evaluate_str over the bytes as a map value",
    .setup = no_setup,
    .run = run_eval,
    .dictionary = DM_DICTIONARY,
    .max_len = 4096,
    .seeds = VALUE_SEEDS,
};

}  // namespace fuzz::targets
