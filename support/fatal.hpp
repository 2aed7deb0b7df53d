#pragma once

// The stop for an invariant violation: a bug of the program, never bad input. Anything a source
// file, map, icon, request or argument can cause is a diagnostic or an error result instead.

#include <source_location>
#include <string_view>

namespace support {

/// Exit status of a fatal stop. Not 0 (that would read as success) and not a small number that
/// could be mistaken for a failure count.
inline constexpr int FATAL_EXIT_STATUS = 101;

/// Stops the program: writes the message, a line break and where the stop was raised (file, line
/// and function) to standard error and exits with FATAL_EXIT_STATUS.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

}  // namespace support
