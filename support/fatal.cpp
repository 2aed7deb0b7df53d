#include "support/fatal.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/output.hpp"

namespace support {

[[noreturn]] void fatal(std::string_view message, std::source_location where) {
  std::string text(message);
  text += "\n  raised at ";
  text += where.file_name();
  text += ':';
  text += std::to_string(where.line());
  text += " in ";
  text += where.function_name();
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

}  // namespace support
