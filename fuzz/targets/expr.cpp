// The expr target: one expression parsed from the bytes.

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"
#include "quillet/dump/modes.hpp"

namespace fuzz::targets {

namespace {

void run_expr(std::string_view data) { (void)quillet::dump::expr_text(data); }

}  // namespace

constinit const Target EXPR{
    .name = "expr",
    .description = "one expression parsed from the bytes (quillet-dump expr)",
    .setup = no_setup,
    .run = run_expr,
    .dictionary = DM_DICTIONARY,
    .max_len = 4096,
    .seeds = VALUE_SEEDS,
};

}  // namespace fuzz::targets
