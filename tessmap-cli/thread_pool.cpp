#include "tessmap-cli/thread_pool.hpp"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <thread>

#include "support/command_thread.hpp"
#include "support/try.hpp"

namespace tessmap {

namespace {

// The processors this process may run on, which can be fewer than the machine has.
int available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

std::expected<int, std::string> pool_threads(std::uint64_t jobs) {
  if (jobs == 0) return std::min(available_processors(), static_cast<int>(MAX_JOBS));
  if (jobs > MAX_JOBS) {
    return std::unexpected("--jobs " + std::to_string(jobs) + " asks for more than " + std::to_string(MAX_JOBS) +
                           " threads");
  }
  return static_cast<int>(jobs);
}

ThreadPool::ThreadPool(int threads)
    : parallelism_(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads)),
      stack_size_(tbb::global_control::thread_stack_size, support::COMMAND_STACK_SIZE),
      arena_(threads) {
  arena_.initialize();
}

std::expected<std::unique_ptr<ThreadPool>, std::string> ThreadPool::create(std::uint64_t jobs) {
  TESSMAP_ASSIGN_OR_RETURN(const int threads, pool_threads(jobs));
  // The pool library reports a refused thread or arena by throwing.
  try {
    return std::make_unique<ThreadPool>(threads);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace tessmap
