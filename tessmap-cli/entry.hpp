#pragma once

// The program entry: the command line, the shared context, the process-wide thread pool, the
// subcommand, and the exit status.

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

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

/// The exit status of a run with `failures` counted failures: the count, but at most 255, since
/// the operating system keeps only the low 8 bits and 256 failures must not read as success.
int exit_status_of(std::uint64_t failures);

/// Everything after the process starts, on the calling thread: parse, create the context and the
/// pool, run the subcommand. Gives the exit status; output has been written.
int run_tool(std::span<const std::string> args);

/// The program: runs `run_tool` on a thread with the command stack, flushes the streams and ends
/// the process without tearing down the pool's threads.
[[noreturn]] void main(int argc, char** argv);

}  // namespace tessmap
