/*
 * Sends text to a descriptor with raw write() calls, with standard error serialised by one
 * recursive lock and a failed write passed on as an errno value that ends in fatal().
 */
#include "quillet/stderr.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "quillet/fatal.hpp"

namespace quillet {

std::recursive_mutex& stderr_mutex() {
  // Built on first use, so callers running during static initialisation already find it
  // constructed.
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
    // A zero return sets no errno, and retrying could loop forever, so EIO stands in.
    if (n == 0) return EIO;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

void write_stderr(std::string_view text) {
  auto lock = lock_stderr();
  // Anything buffered by stdio goes first, so that the order of messages is kept.
  std::fflush(stderr);
  if (int code = write_all(STDERR_FILENO, text); code != 0) {
    fatal(std::string("error writing to stderr: ") + std::strerror(code) + " (os error " + std::to_string(code) + ")");
  }
}

void ignore_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace quillet
