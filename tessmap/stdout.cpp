/*
 * Writes text to standard output under one mutex and keeps the first failure's code, after which
 * further writes return at once.
 */
#include "tessmap/stdout.hpp"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "quillet/stderr.hpp"

namespace tessmap {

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
  // Still under the lock, so a second failure cannot replace the first code.
  if (int code = quillet::write_all(STDOUT_FILENO, text); code != 0) first_error.store(code);
}

std::optional<int> stdout_error() {
  int code = first_error.load();
  if (code == 0) return std::nullopt;
  return code;
}

}  // namespace tessmap
