#include "quillet/fatal.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quillet/stderr.hpp"

namespace quillet {

[[noreturn]] void fatal(std::string_view message) {
  std::string text(message);
  text += '\n';
  {
    auto lock = lock_stderr();
    std::fflush(stderr);
    // Best effort: a stop that cannot even be reported still stops.
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      ssize_t n = ::write(STDERR_FILENO, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      data += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  std::fflush(stdout);
  // No static destructors: other threads may still be running.
  std::_Exit(FATAL_EXIT_STATUS);
}

}  // namespace quillet
