#pragma once

// Source locations, the registry of source files, diagnostics, and the front-end context through
// which every diagnostic enters the system.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "quillet/config.hpp"
#include "quillet/debug_form.hpp"
#include "quillet/io_error.hpp"
#include "quillet/paths.hpp"

namespace quillet::error {

/// The number of a source file: 0 is the built-in definitions, n >= 1 the n-th registered file.
using FileId = std::uint16_t;

/// The file number of the built-in definitions, shown "(builtins)".
inline constexpr FileId FILEID_BUILTINS = 0;

/// A position in a source file. Lines and columns count bytes from 1; line 0 and column 0 only
/// occur in the default location and in results of `pred`.
struct Location {
  FileId file = 0xFFFF;
  std::uint32_t line = 0;
  std::uint16_t column = 0;

  /// The location of the built-in definitions: file 0, line 1, column 1.
  static constexpr Location builtins() { return Location{FILEID_BUILTINS, 1, 1}; }

  /// True for the default location (file 65535, line 0, column 0), which stands for no position.
  constexpr bool is_default() const { return file == 0xFFFF && line == 0 && column == 0; }

  /// The location one column earlier, borrowing from the line and then the file; turns an
  /// exclusive range end into an inclusive one.
  Location pred() const;

  /// Ordered by file, then line, then column.
  friend constexpr auto operator<=>(const Location&, const Location&) = default;
};

void debug_fmt(debug::Writer& w, const Location& loc);

/// Registry of source paths: FileId n is the n-th path registered.
class FileList {
 public:
  /// The most files that can be registered (the 16-bit id space without 0).
  static constexpr std::size_t MAX_FILES = 65535;

  /// The id of a path, registering it when it is new. Paths equal component by component share
  /// an id, and the first spelling is kept. Registering a path beyond MAX_FILES is a fatal stop.
  FileId register_file(const std::filesystem::path& path);

  /// The id of a path already registered, or nothing.
  std::optional<FileId> find(const std::filesystem::path& path) const;

  /// The registered path of an id, or nothing for 0 and ids never given.
  std::optional<std::filesystem::path> get(FileId file) const;

  /// The number of registered paths.
  std::size_t size() const { return paths_.size(); }

 private:
  std::deque<std::filesystem::path> paths_;
  std::unordered_map<std::filesystem::path, FileId, paths::Hash, paths::Equal> ids_;
};

/// How grave a diagnostic is; a lower value is graver.
enum class Severity : std::uint8_t { Error = 1, Warning = 2, Info = 3, Hint = 4 };

/// "error", "warning", "info" or "hint".
std::string_view severity_text(Severity s);
void debug_fmt(debug::Writer& w, Severity s);

/// The tool that raised a diagnostic.
enum class Component : std::uint8_t { Unspecified = 0, Lintwell = 1 };
void debug_fmt(debug::Writer& w, Component c);

/// One supplementary line of a diagnostic.
struct DiagnosticNote {
  Location location;
  std::string description;
};
void debug_fmt(debug::Writer& w, const DiagnosticNote& note);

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
  DMError(Location location, std::string description)
      : location_(location), description_(std::move(description)) {}

  /// Appends a note.
  DMError& with_note(Location location, std::string text) &;
  DMError with_note(Location location, std::string text) &&;
  /// Appends the cause's text as a note at the diagnostic's own location, then keeps the cause,
  /// replacing any earlier one (whose note stays).
  DMError& with_boxed_cause(std::shared_ptr<const Cause> cause) &;
  DMError with_boxed_cause(std::shared_ptr<const Cause> cause) &&;
  /// `with_boxed_cause` for an input/output error.
  DMError& with_cause(IoError io) &;
  DMError with_cause(IoError io) &&;
  DMError& with_severity(Severity severity) &;
  DMError with_severity(Severity severity) &&;
  /// Sets the diagnostic id, a static lower-snake-case text.
  DMError& with_errortype(std::string_view id) &;
  DMError with_errortype(std::string_view id) &&;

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

  friend void debug_fmt(debug::Writer& w, const DMError& e);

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

/// The front-end context shared by the stages of one load: configuration, source files, kept
/// diagnostics, time spent reading files and the severity up to which diagnostics are printed.
/// Used by one thread at a time.
class Context {
 public:
  Context() = default;

  const config::Config& config() const { return config_; }
  void set_config(config::Config config) { config_ = std::move(config); }

  FileList& file_list() { return file_list_; }
  const FileList& file_list() const { return file_list_; }

  /// The path of a file: "(builtins)" for 0, "(unknown)" for an id never given.
  std::filesystem::path file_path(FileId file) const;

  /// Every diagnostic kept so far, in registration order.
  const std::vector<DMError>& errors() const { return errors_; }

  std::chrono::steady_clock::duration io_time() const { return io_time_; }
  /// Adds to the time spent reading files; an overflow is a fatal stop.
  void add_io_time(std::chrono::steady_clock::duration d);

  std::optional<Severity> print_severity() const { return print_severity_; }
  void set_print_severity(std::optional<Severity> s) { print_severity_ = s; }

  /// The one road by which a diagnostic enters the system: re-levelled or dropped by its id,
  /// filtered by the display level, printed to standard error when grave enough, then kept.
  void register_error(DMError e);

  /// Reads "Vantrel.toml" beside the environment file into the configuration. A missing file
  /// changes nothing; a file that cannot be read or fits no schema is discarded whole and becomes
  /// one diagnostic.
  void load_config(const std::filesystem::path& environment);

 private:
  config::Config config_;
  FileList file_list_;
  std::vector<DMError> errors_;
  std::chrono::steady_clock::duration io_time_{0};
  std::optional<Severity> print_severity_;
};

/// True when diagnostics are printed in colour: TERM set and not "dumb", NO_COLOR not set at all.
bool colour_enabled();

/// The printed block of one diagnostic: header line, severity line, notes, empty line.
std::string format_diagnostic(const DMError& e, const Context& context, bool colour);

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
