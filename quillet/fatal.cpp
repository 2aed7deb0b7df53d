#include "quillet/fatal.hpp"

#include <unistd.h>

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
    (void)write_all(STDERR_FILENO, text);
  }
  std::fflush(stdout);
  // No static destructors: other threads may still be running.
  std::_Exit(FATAL_EXIT_STATUS);
}

}  // namespace quillet
