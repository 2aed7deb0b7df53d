#pragma once

// Files that appear whole or not at all. An output is written under a temporary name in the
// directory of its final name and renamed over the final name only once it is written, closed and
// checked; a full disk, a failed write or an interrupted run leaves the final name as it was (and
// a link there is replaced, never followed). Temporary files are removed on every failure, when
// dropped unfinished, and on SIGINT or SIGTERM once `remove_temporary_files_on_signal` is set up.

#include <cstddef>
#include <expected>
#include <filesystem>

#include "support/io_error.hpp"

namespace support::io {

/// The most files that may be being written at once with their removal on a signal assured: more
/// than the pool has threads, each of which writes one file at a time. One past it is still
/// written, but a signal may leave its temporary file behind.
inline constexpr std::size_t MAX_GUARDED_FILES = 2048;

/// A file being written under a temporary name beside its final one.
class AtomicFile {
 public:
  /// Creates the temporary file (mode 0666 less the umask, as the final file will have) in the
  /// directory of `final_path`; the operating system's error when it cannot.
  [[nodiscard]] static std::expected<AtomicFile, IoError> create(const std::filesystem::path& final_path);

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  /// Removes the temporary file unless it was committed.
  ~AtomicFile();

  /// The descriptor to write to, until `close`.
  int fd() const { return fd_; }
  /// Where the file is while it is written: a program may rewrite it there before `commit`.
  const std::filesystem::path& temporary_path() const { return temporary_; }

  /// Closes the file. A failed close can be the first report of a failed write (a full disk on a
  /// network file system), so it is an error too, and the file is then removed.
  [[nodiscard]] std::expected<void, IoError> close();

  /// Closes the file if it is open and renames it over the final name; on failure it is removed.
  [[nodiscard]] std::expected<void, IoError> commit();

 private:
  AtomicFile(int fd, std::filesystem::path temporary, std::filesystem::path final_path, int slot)
      : fd_(fd), temporary_(std::move(temporary)), final_(std::move(final_path)), slot_(slot) {}
  void discard();

  int fd_ = -1;
  std::filesystem::path temporary_;
  std::filesystem::path final_;
  // The file's place among those a signal removes; -1 for none.
  int slot_ = -1;
  bool done_ = false;
};

/// Sets SIGINT and SIGTERM to remove the temporary files of every AtomicFile still being written
/// and then to end the process as the signal would have; a signal the process was started
/// ignoring stays ignored. Called once at the start of a program
/// that writes outputs.
void remove_temporary_files_on_signal();

}  // namespace support::io
