#pragma once

#include <optional>
#include <string>
#include <utility>

namespace support {

/// A failure of the operating system's input or output, or of decoding what was read.
class IoError {
 public:
  /// The error of an operating-system call, by its errno value.
  static IoError from_errno(int code) { return IoError(code, {}); }
  /// An error without an errno value, described by its own text.
  static IoError custom(std::string message) { return IoError(std::nullopt, std::move(message)); }

  /// "No such file or directory (os error 2)", or the custom message.
  std::string text() const;

 private:
  IoError(std::optional<int> code, std::string message) : code_(code), message_(std::move(message)) {}
  std::optional<int> code_;
  std::string message_;
};

}  // namespace support
