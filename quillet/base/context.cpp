/*
 * Resolves file ids to paths, adds up read time and decides what becomes of a registered
 * diagnostic. register_error applies the level configured for the diagnostic's id, then the
 * display filter, then prints and keeps what is left, so a dropped diagnostic is neither printed
 * nor found in errors(). Printing goes through format_diagnostic, which needs the context only to
 * turn file ids into paths.
 */
#include "quillet/base/context.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>

#include "support/fatal.hpp"
#include "support/output.hpp"
#include "support/paths.hpp"

namespace quillet::error {

std::filesystem::path Context::file_path(FileId file) const {
  if (file == FILEID_BUILTINS) return "(builtins)";
  if (auto path = file_list_.get(file)) return *path;
  return "(unknown)";
}

void Context::add_io_time(std::chrono::steady_clock::duration d) {
  using Rep = std::chrono::steady_clock::duration::rep;
  Rep sum;
  // The builtin reports overflow as a result; a plain signed addition that overflowed would be
  // undefined behaviour.
  if (__builtin_add_overflow(io_time_.count(), d.count(), &sum)) support::fatal("overflow when adding durations");
  io_time_ = std::chrono::steady_clock::duration(sum);
}

namespace {

// The severities that a display level lets through.
bool passes_display(config::WarningLevel level, Severity s) {
  switch (level) {
    case config::WarningLevel::Error:
    case config::WarningLevel::Warning:
    case config::WarningLevel::Info:
    // Lower numbers are graver, so this relies on both enums numbering these four levels alike:
    // level Warning passes Error and Warning but stops Info and Hint.
    case config::WarningLevel::Hint: return static_cast<std::uint8_t>(s) <= static_cast<std::uint8_t>(level);
    case config::WarningLevel::Unset: return true;
    case config::WarningLevel::Disabled: return false;
  }
  return true;
}

}  // namespace

void Context::register_error(DMError e) {
  if (auto id = e.errortype(); id && !config_.diagnostics.empty()) {
    if (auto it = config_.diagnostics.find(std::string(*id)); it != config_.diagnostics.end()) {
      switch (it->second) {
        case config::WarningLevel::Error: e.set_severity(Severity::Error); break;
        case config::WarningLevel::Warning: e.set_severity(Severity::Warning); break;
        case config::WarningLevel::Info: e.set_severity(Severity::Info); break;
        case config::WarningLevel::Hint: e.set_severity(Severity::Hint); break;
        // Returns before the print and the push, so the diagnostic leaves no trace.
        case config::WarningLevel::Disabled: return;
        case config::WarningLevel::Unset: break;
      }
    }
  }
  // Tests the severity after re-levelling: an Error configured down to Hint is dropped when the
  // display level is Warning.
  if (!passes_display(config_.display.error_level, e.severity())) return;
  if (print_severity_ && e.severity() <= *print_severity_) {
    support::write_stderr(format_diagnostic(e, *this, colour_enabled()));
  }
  errors_.push_back(std::move(e));
}

bool colour_enabled() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::strcmp(term, "dumb") == 0) return false;
  return std::getenv("NO_COLOR") == nullptr;
}

std::string format_diagnostic(const DMError& e, const Context& context, bool colour) {
  Location loc = e.location();
  std::string out = fmt::format("{}, line {}, column {}:\n", support::paths::display(context.file_path(loc.file)),
                                loc.line, loc.column);
  if (colour) {
    out += "\x1b[0m";
    switch (e.severity()) {
      case Severity::Error: out += "\x1b[31m"; break;
      case Severity::Warning: out += "\x1b[33m"; break;
      case Severity::Info: out += "\x1b[38;5;15m"; break;
      case Severity::Hint: break;
    }
  }
  out += severity_text(e.severity());
  if (colour) out += "\x1b[0m";
  out += ": ";
  out += e.description();
  out += '\n';
  for (const DiagnosticNote& note : e.notes()) {
    out += "- ";
    // A note at the diagnostic's own place, as with_boxed_cause adds, needs no prefix. For a
    // diagnostic at 3:5, a note at 7:2 of the same file starts "- 7:2: "; one in another file also
    // gets that file's path.
    if (note.location == loc) {
      // nothing before the text
    } else if (note.location.file == loc.file) {
      out += fmt::format("{}:{}: ", note.location.line, note.location.column);
    } else {
      out += fmt::format("{}:{}:{}: ", support::paths::display(context.file_path(note.location.file)),
                         note.location.line, note.location.column);
    }
    out += note.description;
    out += '\n';
  }
  out += '\n';
  return out;
}

}  // namespace quillet::error
