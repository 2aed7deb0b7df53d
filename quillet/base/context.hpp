#pragma once

// The front-end context: what the stages of one load share, and the one road by which every
// diagnostic enters the system (re-levelled by the configuration, printed, kept). Also how a kept
// diagnostic is printed.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/config/config.hpp"

namespace quillet::error {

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

  /// Diagnostics at least this grave are printed as they are registered; none, none are printed.
  void set_print_severity(std::optional<Severity> s) { print_severity_ = s; }

  /// The one road by which a diagnostic enters the system: re-levelled or dropped by its id,
  /// filtered by the display level, printed to standard error when grave enough, then kept.
  void register_error(DMError e);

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
