#pragma once

// The thread every command of the executables runs on. The parser's and the constant folder's
// depth limits are set for this stack: the main thread's default (often 8 MiB) is too small for
// them in an unoptimised, instrumented build, so the main thread only starts this thread and waits.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace quillet {

/// The stack of the command thread and of every worker thread of the tool. Deeply nested input is
/// refused by depth limits long before this is used up, in every build.
inline constexpr std::size_t COMMAND_STACK_SIZE = std::size_t{64} << 20;

/// Runs `body` on a new thread with a stack of `stack_size` bytes and gives its result once it
/// has finished, or the reason the thread could not be started.
[[nodiscard]] std::expected<int, std::string> run_on_thread(std::size_t stack_size, const std::function<int()>& body);

}  // namespace quillet
