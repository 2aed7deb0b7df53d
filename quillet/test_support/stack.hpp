#pragma once

// Running a test body on a thread with a stack of a chosen size, for the operations that must hold
// on the worker threads' stacks whatever the input.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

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
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stack_size), 0);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace test_support
