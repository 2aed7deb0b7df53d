// The eval-threads target: one map value folded on several threads at once.

#include <fmt/format.h>
#include <pthread.h>

#include <array>
#include <barrier>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/engine.hpp"
#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"

namespace fuzz::targets {

namespace {

// The same text folded on several threads at once must give the same result on each: map values
// are evaluated in parallel, so shared mutable state would show as a race or a mismatch here.
constexpr int THREADS = 8;

struct ThreadedEval {
  std::barrier<> start{THREADS + 1};
  std::barrier<> done{THREADS + 1};
  std::string_view data;
  std::array<std::string, THREADS> results;
};

std::unique_ptr<ThreadedEval> threaded;

void setup_threads() {
  threaded = std::make_unique<ThreadedEval>();
  for (int i = 0; i < THREADS; ++i) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, input_stack_size());
    pthread_t thread;
    auto worker = [](void* arg) -> void* {
      auto slot = reinterpret_cast<std::intptr_t>(arg);
      for (;;) {
        threaded->start.arrive_and_wait();
        threaded->results[static_cast<std::size_t>(slot)] = eval_text(EVAL_LOCATIONS[0], threaded->data);
        threaded->done.arrive_and_wait();
      }
      return nullptr;
    };
    pthread_create(&thread, &attr, worker, reinterpret_cast<void*>(static_cast<std::intptr_t>(i)));
    pthread_detach(thread);
    pthread_attr_destroy(&attr);
  }
}

void run_eval_threads(std::string_view data) {
  threaded->data = data;
  threaded->start.arrive_and_wait();
  threaded->done.arrive_and_wait();
  for (const std::string& r : threaded->results) {
    if (r != threaded->results[0]) {
      fmt::print(stderr, "threads disagree on one text:\n{}\n---\n{}\n", threaded->results[0], r);
      std::abort();
    }
  }
}

}  // namespace

constinit const Target EVAL_THREADS{
    .name = "eval-threads",
    .description = "evaluate_str on 8 threads at once, results compared",
    .setup = setup_threads,
    .run = run_eval_threads,
    .dictionary = DM_DICTIONARY,
    .max_len = 4096,
};

}  // namespace fuzz::targets
