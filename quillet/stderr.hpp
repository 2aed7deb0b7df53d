#pragma once

#include <mutex>
#include <string_view>

namespace quillet {

/// The one process-wide lock of standard error. Everything that writes to standard error takes it
/// for a whole message, so that output of parallel jobs interleaves only whole messages. It is
/// recursive so that a writer may be called while the lock is already held on the same thread.
std::recursive_mutex& stderr_mutex();

/// Takes the standard-error lock.
inline std::unique_lock<std::recursive_mutex> lock_stderr() {
  return std::unique_lock<std::recursive_mutex>(stderr_mutex());
}

/// Writes all bytes to standard error in one locked write. A failed write is a fatal stop
/// ("error writing to stderr: ..."): diagnostics that cannot be shown must not vanish silently.
void write_stderr(std::string_view text);

/// Writes all bytes to a file descriptor, retrying interrupted and partial writes. Gives 0, or the
/// errno value of the write that failed.
int write_all(int fd, std::string_view text);

/// Makes a closed pipe on standard output or error an error result of write() instead of a silent
/// death by SIGPIPE. Called once at the start of every executable.
void ignore_sigpipe();

}  // namespace quillet
