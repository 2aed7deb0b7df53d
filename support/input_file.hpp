#pragma once

// Files read whole: a file opened for reading, read to its end with the operating system's error
// when that fails. Source files, the configuration file and icon files are read through it.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/io_error.hpp"

namespace support::io {

/// What opening anything but a regular file gives.
inline constexpr std::string_view NOT_A_REGULAR_FILE = "not a regular file";

/// What reading a file of more than `limit` bytes gives: "file larger than the limit of N MiB"
/// (N in bytes for a limit that is no whole number of MiB).
IoError file_too_large(std::size_t limit);

/// A file opened for reading; closed when dropped.
class InputFile {
 public:
  /// Opens a regular file; the operating system's error on failure, NOT_A_REGULAR_FILE for
  /// anything else (a device, a FIFO, a socket, a directory), whose reading could block or never
  /// end. A path holding a NUL byte is refused.
  [[nodiscard]] static std::expected<InputFile, IoError> open(const std::filesystem::path& path);
  InputFile(InputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  /// The file's size when the file system knows it.
  std::optional<std::size_t> size() const;
  /// Appends everything up to the end of the file; the operating system's error on failure (what
  /// was read before it stays appended). Stops early once `out` holds more than `limit` bytes, so
  /// that a caller with a size limit never reads an endless file (a device, a growing log) whole.
  [[nodiscard]] std::expected<void, IoError> read_all(std::string& out,
                                                      std::size_t limit = std::numeric_limits<std::size_t>::max());

 private:
  explicit InputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace support::io
