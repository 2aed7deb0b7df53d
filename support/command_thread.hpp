#pragma once

// The thread every command of the executables runs on. The parser's and the constant folder's
// depth limits are set for this stack: the main thread's default (often 8 MiB) is too small for
// them in an unoptimised, instrumented build, so the main thread only starts this thread and waits.

#include <pthread.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace support {

/// The stack of the command thread and of every worker thread of the tool. Deeply nested input is
/// refused by depth limits long before this is used up, in every build.
inline constexpr std::size_t COMMAND_STACK_SIZE = std::size_t{64} << 20;

/// A thread with a stack of a chosen size that runs one body; joined when dropped.
class BackgroundThread {
 public:
  /// Starts `body` on a new thread with a stack of `stack_size` bytes; the reason the thread
  /// could not be started.
  [[nodiscard]] static std::expected<std::unique_ptr<BackgroundThread>, std::string> start(std::size_t stack_size,
                                                                                           std::function<void()> body);

  /// A thread not yet started; `start` makes and starts one.
  explicit BackgroundThread(std::function<void()> body) : body_(std::move(body)) {}
  BackgroundThread(const BackgroundThread&) = delete;
  BackgroundThread& operator=(const BackgroundThread&) = delete;
  /// Waits for the body to return.
  ~BackgroundThread();

 private:
  static void* trampoline(void* self);

  std::function<void()> body_;
  pthread_t thread_{};
  bool started_ = false;
};

/// Runs `body` on a new thread with a stack of `stack_size` bytes and gives its result once it
/// has finished, or the reason the thread could not be started.
[[nodiscard]] std::expected<int, std::string> run_on_thread(std::size_t stack_size, const std::function<int()>& body);

}  // namespace support
