#pragma once

// The one error of the map and icon library: reading a map or an icon file, rendering a level,
// resizing or writing an image. A message, and where in a map the problem lies when it lies at a
// place of one.

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "support/io_error.hpp"

namespace tessmap {

/// A failure of the library, with its text for a user.
class Error {
 public:
  /// A failure at no place of a file.
  explicit Error(std::string message) : message_(std::move(message)) {}
  /// A failure at a place of a map.
  Error(quillet::error::Location location, std::string message) : location_(location), message_(std::move(message)) {}
  /// A diagnostic of the front end's (a map value that does not fold, a file that cannot be
  /// read): its description with its notes, at its location.
  Error(const quillet::error::DMError& error);  // NOLINT: implicit, so that errors propagate as they are
  /// A failure of the operating system or of decoding what was read.
  Error(const support::IoError& error) : message_(error.text()) {}  // NOLINT: implicit, as above

  /// Where in a map, when the failure lies at a place of one.
  const std::optional<quillet::error::Location>& location() const { return location_; }
  /// What went wrong, with the notes of a diagnostic on lines of their own.
  const std::string& message() const { return message_; }
  /// The text a user reads: "line:column: error: message" at a place, the message elsewhere.
  std::string text() const;

 private:
  std::optional<quillet::error::Location> location_;
  std::string message_;
};

}  // namespace tessmap

/// An error shows as its text.
template <>
struct fmt::formatter<tessmap::Error> : fmt::formatter<std::string_view> {
  auto format(const tessmap::Error& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.text(), ctx);
  }
};
