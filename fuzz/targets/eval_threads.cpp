// The eval-threads target: one map value folded on several threads at once.

#include <fmt/format.h>

#include <array>
#include <barrier>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/engine.hpp"
#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"
#include "support/command_thread.hpp"

namespace fuzz::targets {

namespace {

// The same text folded on several threads at once must give the same result on each: map values
// are evaluated in parallel, so shared mutable state would show as a race or a mismatch here.
constexpr int THREADS = 8;

// The workers and what they share. The workers are told to stop and joined when it goes, which
// in a replay is at the process's end (a campaign's children end without it).
struct ThreadedEval {
  std::barrier<> start{THREADS + 1};
  std::barrier<> done{THREADS + 1};
  std::string_view data;
  bool stop = false;
  std::array<std::string, THREADS> results;
  std::array<std::unique_ptr<support::BackgroundThread>, THREADS> workers;

  ~ThreadedEval() {
    // The barrier orders the flag before the workers' look at it.
    stop = true;
    start.arrive_and_wait();
    for (auto& w : workers) w.reset();
  }
};

std::unique_ptr<ThreadedEval> threaded;

void setup_threads() {
  threaded = std::make_unique<ThreadedEval>();
  ThreadedEval* shared = threaded.get();
  for (std::size_t slot = 0; slot < THREADS; ++slot) {
    auto worker = support::BackgroundThread::start(input_stack_size(), [shared, slot] {
      for (;;) {
        shared->start.arrive_and_wait();
        if (shared->stop) return;
        shared->results[slot] = eval_text(EVAL_LOCATIONS[0], shared->data);
        shared->done.arrive_and_wait();
      }
    });
    if (!worker) {
      fmt::print(stderr, "eval-threads: {}\n", worker.error());
      std::abort();
    }
    shared->workers[slot] = std::move(*worker);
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
    .seeds = VALUE_SEEDS,
};

}  // namespace fuzz::targets
