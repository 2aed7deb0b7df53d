#pragma once

// The process-wide thread pool that every parallel loop of a run works in, and its size from
// `--jobs`.

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace tessmap {

/// The most threads `--jobs` may ask for: the pool takes an `int`, and a huge count would ask
/// the system for that many threads.
inline constexpr std::uint64_t MAX_JOBS = 1024;

/// The number of threads of a `--jobs` value: 0 is one per processor this process may run on
/// (at most MAX_JOBS); above MAX_JOBS is refused with the reason.
std::expected<int, std::string> pool_threads(std::uint64_t jobs);

/// The process-wide thread pool: a work-stealing arena whose waiting threads help run queued work,
/// so that nested parallel loops cannot deadlock even with one thread. Its workers have the
/// command thread's stack size.
class ThreadPool {
 public:
  /// The pool of a `--jobs` value, initialised before it is given any work; or the reason it
  /// cannot be built.
  static std::expected<std::unique_ptr<ThreadPool>, std::string> create(std::uint64_t jobs);

  /// The threads that run the pool's work, the calling thread included.
  int concurrency() const { return arena_.max_concurrency(); }

  /// A pool of `threads` threads, the caller of `execute` included; may throw what the pool
  /// library throws (`create` turns that into the reason).
  explicit ThreadPool(int threads);

  /// Runs `f` inside the pool: parallel loops it starts use the pool's threads.
  template <class F>
  auto execute(F&& f) {
    return arena_.execute(std::forward<F>(f));
  }

 private:
  tbb::global_control parallelism_;
  tbb::global_control stack_size_;
  tbb::task_arena arena_;
};

}  // namespace tessmap
