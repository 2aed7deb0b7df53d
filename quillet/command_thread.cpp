/*
 * Runs a function on a new thread with a chosen stack size, waits for it to finish, and returns
 * its int result or an error text.
 */
#include "quillet/command_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace quillet {

namespace {

struct Job {
  const std::function<int()>* body;
  int result = 0;
};

void* trampoline(void* arg) {
  Job* job = static_cast<Job*>(arg);
  job->result = (*job->body)();
  return nullptr;
}

// The pthread calls return their error code instead of setting errno, so the code is passed in.
std::string failure(const char* what, int code) {
  return std::string(what) + ": " + std::strerror(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

std::expected<int, std::string> run_on_thread(std::size_t stack_size, const std::function<int()>& body) {
  pthread_attr_t attr;
  if (int code = pthread_attr_init(&attr); code != 0) return std::unexpected(failure("pthread_attr_init", code));
  Job job{&body};
  int code = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  if (code == 0) code = pthread_create(&thread, &attr, trampoline, &job);
  pthread_attr_destroy(&attr);
  if (code != 0) return std::unexpected(failure("cannot start the command thread", code));
  // Joining before the return is essential: the thread reads and writes job, which lives on this
  // stack frame.
  pthread_join(thread, nullptr);
  return job.result;
}

}  // namespace quillet
