/*
 * Sends messages to standard output and standard error through one write loop, each stream under
 * its own mutex. The first errno of a stream goes into an atomic that is set only under that
 * stream's lock but can be read without it. SIGPIPE has to be ignored before the first write for a
 * closed pipe to arrive there as an error code.
 */
#include "support/output.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace support {

std::recursive_mutex& stderr_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

int write_all(int fd, std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // No progress on a non-empty rest would repeat forever, so it counts as an input/output error.
    if (n == 0) return EIO;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

// 0 while every write to standard error has succeeded.
std::atomic<int> first_stderr_error{0};

}  // namespace

void write_stderr(std::string_view text) {
  auto lock = lock_stderr();
  // Relaxed order is enough because the lock already orders this load after earlier stores.
  if (first_stderr_error.load(std::memory_order_relaxed) != 0) return;
  // Anything buffered by stdio goes first, so that the order of messages is kept.
  std::fflush(stderr);
  if (int code = write_all(STDERR_FILENO, text); code != 0) first_stderr_error.store(code);
}

std::optional<int> stderr_error() {
  const int code = first_stderr_error.load();
  if (code == 0) return std::nullopt;
  return code;
}

void ignore_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

namespace {

std::mutex& stdout_mutex() {
  static std::mutex mutex;
  return mutex;
}

// 0 while every write has succeeded.
std::atomic<int> first_error{0};

}  // namespace

void write_stdout(std::string_view text) {
  std::lock_guard lock(stdout_mutex());
  if (first_error.load(std::memory_order_relaxed) != 0) return;
  if (int code = write_all(STDOUT_FILENO, text); code != 0) first_error.store(code);
}

std::optional<int> stdout_error() {
  int code = first_error.load();
  if (code == 0) return std::nullopt;
  return code;
}

}  // namespace support
