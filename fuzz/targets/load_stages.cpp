// The load-stages target: the load target's load with the stages before the parser on its thread
// and on a thread of their own.

#include <fmt/format.h>
#include <oneapi/tbb/task_arena.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"

namespace fuzz::targets {

namespace {

// The same load with the stages reading in the parser's thread (a pool of one) and on a thread of
// their own (a larger pool): what they make must not differ in a byte.
void run_load_stages(std::string_view data) {
  std::string alone;
  std::string beside;
  tbb::task_arena(1).execute([&] { alone = load_bytes(data); });
  tbb::task_arena(4).execute([&] { beside = load_bytes(data); });
  if (alone != beside) {
    fmt::print(stderr, "the stages on their own thread load otherwise:\n{}\n---\n{}\n", alone, beside);
    std::abort();
  }
}

}  // namespace

constinit const Target LOAD_STAGES{
    .name = "load-stages",
    .description = "the load on a pool of one and on a pool of four, everything it makes compared",
    .setup = setup_load,
    .run = run_load_stages,
    .dictionary = DM_DICTIONARY,
    .max_len = 8192,
    .seeds = SOURCE_SEEDS,
};

}  // namespace fuzz::targets
