/*
 * Runs a body on a POSIX thread with a stack of the caller's size and waits for it. run_on_thread
 * wraps the body in a closure that stores its result, start launches that through trampoline, and
 * the destructor joins.
 */
#include "support/command_thread.hpp"

#include "support/io_error.hpp"
#include "support/try.hpp"

namespace support {

namespace {

std::string failure(const char* what, int code) { return std::string(what) + ": " + IoError::from_errno(code).text(); }

}  // namespace

void* BackgroundThread::trampoline(void* self) {
  static_cast<BackgroundThread*>(self)->body_();
  return nullptr;
}

std::expected<std::unique_ptr<BackgroundThread>, std::string> BackgroundThread::start(std::size_t stack_size,
                                                                                      std::function<void()> body) {
  auto thread = std::make_unique<BackgroundThread>(std::move(body));
  pthread_attr_t attr;
  if (int code = pthread_attr_init(&attr); code != 0) return std::unexpected(failure("pthread_attr_init", code));
  int code = pthread_attr_setstacksize(&attr, stack_size);
  if (code == 0) code = pthread_create(&thread->thread_, &attr, trampoline, thread.get());
  pthread_attr_destroy(&attr);
  if (code != 0) return std::unexpected(failure("cannot start the command thread", code));
  // Stays false on each failed path above, so that the destructor never joins a thread that was
  // not created.
  thread->started_ = true;
  return thread;
}

BackgroundThread::~BackgroundThread() {
  if (started_) pthread_join(thread_, nullptr);
}

std::expected<int, std::string> run_on_thread(std::size_t stack_size, const std::function<int()>& body) {
  int result = 0;
  TESSMAP_ASSIGN_OR_RETURN(auto thread, BackgroundThread::start(stack_size, [&] { result = body(); }));
  // Joins first: the closure writes `result` by reference, so reading it earlier would be a race.
  thread.reset();
  return result;
}

}  // namespace support
