#pragma once

// Running a test body on a thread with a stack of a chosen size, for the operations that must hold
// on the worker threads' stacks whatever the input.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "support/command_thread.hpp"

namespace test_support {

/// The thread pool's default stack, on which map values are folded. The sanitizer build's
/// unoptimised, instrumented frames take several times the room, so it is given four times as much.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t WORKER_STACK = 16 << 20;
#else
inline constexpr std::size_t WORKER_STACK = 4 << 20;
#endif

/// Runs `fn` on a new thread with a stack of `stack_size` bytes and waits for it.
inline void run_with_stack(std::size_t stack_size, const std::function<void()>& fn) {
  auto ran = support::run_on_thread(stack_size, [&] {
    fn();
    return 0;
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
}

}  // namespace test_support
