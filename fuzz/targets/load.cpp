// The load target: the bytes as an environment file, loaded whole beside the fixed files.

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"

namespace fuzz::targets {

namespace {

void run_load(std::string_view data) { (void)load_bytes(data); }

}  // namespace

constinit const Target LOAD{
    .name = "load",
    .description = "the bytes as an environment file, loaded whole beside fixed included files",
    .setup = setup_load,
    .run = run_load,
    .dictionary = DM_DICTIONARY,
    .max_len = 8192,
    .seeds = SOURCE_SEEDS,
};

}  // namespace fuzz::targets
