#pragma once

// Standard output and standard error of the executables. Each write goes out whole under its
// stream's lock, so that the output of parallel jobs interleaves only whole lines and messages.
// A failed write to either stream is remembered (the first one's errno) and later writes to it are
// dropped, so that the process can stop its work and end with an error instead of reporting
// success with its output lost (a reader that closed the pipe, a full disk).

#include <mutex>
#include <optional>
#include <string_view>

namespace support {

/// Writes all bytes to standard output in one locked write.
void write_stdout(std::string_view text);

/// The errno value of the first write to standard output that failed, if any did.
std::optional<int> stdout_error();

/// The one process-wide lock of standard error. Everything that writes to standard error takes it
/// for a whole message. It is recursive so that a writer may be called while the lock is already
/// held on the same thread.
std::recursive_mutex& stderr_mutex();

/// Takes the standard-error lock.
inline std::unique_lock<std::recursive_mutex> lock_stderr() {
  return std::unique_lock<std::recursive_mutex>(stderr_mutex());
}

/// Writes all bytes to standard error in one locked write.
void write_stderr(std::string_view text);

/// The errno value of the first write to standard error that failed, if any did.
std::optional<int> stderr_error();

/// Writes all bytes to a file descriptor, retrying interrupted and partial writes. Gives 0, or the
/// errno value of the write that failed.
int write_all(int fd, std::string_view text);

/// Makes a closed pipe on standard output or error an error result of write() instead of a silent
/// death by SIGPIPE. Called once at the start of every executable.
void ignore_sigpipe();

}  // namespace support
