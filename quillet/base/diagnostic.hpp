#pragma once

// The diagnostic record: where a problem stands, how grave it is, what it is, with its notes, its
// cause and its id. Every stage makes them; the front-end context (context.hpp) takes them in.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/base/location.hpp"
#include "support/io_error.hpp"

namespace support::debug {
class Writer;
}

namespace quillet::error {

/// How grave a diagnostic is; a lower value is graver.
enum class Severity : std::uint8_t { Error = 1, Warning = 2, Info = 3, Hint = 4 };

/// "error", "warning", "info" or "hint".
std::string_view severity_text(Severity s);
void debug_fmt(support::debug::Writer& w, Severity s);

/// The id of a diagnostic that carries one, numbered from 0 in the order of diagnostic_ids.def.
enum class DiagnosticId : std::uint8_t {
#define QUILLET_DIAGNOSTIC_ID(id, text) id,
#include "quillet/base/diagnostic_ids.def"
};

/// Every id's text, indexed by the id.
inline constexpr std::string_view DIAGNOSTIC_ID_TEXTS[] = {
#define QUILLET_DIAGNOSTIC_ID(id, text) text,
#include "quillet/base/diagnostic_ids.def"
};

/// The id's text, by which a configuration names it ("macro_redefined").
constexpr std::string_view id_text(DiagnosticId id) { return DIAGNOSTIC_ID_TEXTS[static_cast<std::size_t>(id)]; }

/// The tool that raised a diagnostic.
enum class Component : std::uint8_t { Unspecified = 0, Lintwell = 1 };
void debug_fmt(support::debug::Writer& w, Component c);

/// One supplementary line of a diagnostic.
struct DiagnosticNote {
  Location location;
  std::string description;
};
void debug_fmt(support::debug::Writer& w, const DiagnosticNote& note);

/// The underlying failure of a diagnostic, such as an operating-system error.
class Cause {
 public:
  virtual ~Cause() = default;
  /// The failure's own description.
  virtual std::string text() const = 0;
};

/// A Cause holding any value with a `text()` member.
template <class E>
class CauseOf final : public Cause {
 public:
  explicit CauseOf(E e) : e_(std::move(e)) {}
  std::string text() const override { return e_.text(); }
  const E& get() const { return e_; }

 private:
  E e_;
};

/// One diagnostic: where, how grave, what, with notes, an optional cause and an optional id.
class DMError {
 public:
  /// A diagnostic with severity Error, no notes, no cause and no id.
  DMError(Location location, std::string description) : location_(location), description_(std::move(description)) {}

  /// Appends a note.
  DMError& with_note(Location location, std::string text) &;
  DMError with_note(Location location, std::string text) &&;
  /// Appends the cause's text as a note at the diagnostic's own location, then keeps the cause,
  /// replacing any earlier one (whose note stays).
  DMError& with_boxed_cause(std::shared_ptr<const Cause> cause) &;
  DMError with_boxed_cause(std::shared_ptr<const Cause> cause) &&;
  /// `with_boxed_cause` for an input/output error.
  DMError& with_cause(support::IoError io) &;
  DMError with_cause(support::IoError io) &&;
  DMError& with_severity(Severity severity) &;
  DMError with_severity(Severity severity) &&;
  /// Sets the diagnostic id.
  DMError& with_errortype(DiagnosticId id) &;
  DMError with_errortype(DiagnosticId id) &&;

  Location location() const { return location_; }
  Severity severity() const { return severity_; }
  Component component() const { return component_; }
  const std::string& description() const { return description_; }
  const std::vector<DiagnosticNote>& notes() const { return notes_; }
  const Cause* cause() const { return cause_.get(); }
  std::optional<std::string_view> errortype() const {
    if (errortype_.empty()) return std::nullopt;
    return errortype_;
  }

  void set_severity(Severity severity) { severity_ = severity; }
  void set_location(Location location) { location_ = location; }

  /// "L:C: severity: description", then per note "\n- " and "L:C: " when it lies elsewhere.
  std::string to_string() const;

  friend void debug_fmt(support::debug::Writer& w, const DMError& e);

 private:
  Location location_;
  Severity severity_ = Severity::Error;
  Component component_ = Component::Unspecified;
  std::string description_;
  std::vector<DiagnosticNote> notes_;
  std::shared_ptr<const Cause> cause_;
  std::string_view errortype_;
};

/// A token source that knows where it is.
class HasLocation {
 public:
  virtual ~HasLocation() = default;
  /// The current location; the default location when there is none.
  virtual Location location() const = 0;
  /// An Error diagnostic at the current location.
  DMError error(std::string description) const { return DMError(location(), std::move(description)); }
};

}  // namespace quillet::error

template <>
struct fmt::formatter<quillet::error::Severity> : fmt::formatter<std::string_view> {
  auto format(quillet::error::Severity s, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillet::error::severity_text(s), ctx);
  }
};

template <>
struct fmt::formatter<quillet::error::DMError> : fmt::formatter<std::string_view> {
  auto format(const quillet::error::DMError& e, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
