#pragma once

#include <string_view>

namespace quillet {

/// Exit status of a fatal stop. Not 0 (that would read as success) and not a small number that
/// could be mistaken for a failure count.
inline constexpr int FATAL_EXIT_STATUS = 101;

/// Stops the program after an invariant violation (a bug, never bad input): writes the message and
/// a line break to standard error and exits with FATAL_EXIT_STATUS.
[[noreturn]] void fatal(std::string_view message);

}  // namespace quillet
