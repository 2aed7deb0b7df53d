/*
 * Implements the diagnostic core of the front end: source positions, the table that gives paths
 * their file ids, the diagnostic record, and the context that takes diagnostics in. A stage builds
 * a `DMError` with the chained `with_` calls and passes it to `Context::register_error`, which
 * applies the configuration, prints it if it is severe enough, and stores it. Locations carry only
 * a file id, so turning one into a path needs the context whose `FileList` issued that id.
 * `load_config` should run before the diagnostics it is meant to govern, because levels are
 * applied at registration and stored errors are not revisited.
 */
#include "quillet/error.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "quillet/fatal.hpp"
#include "quillet/stderr.hpp"

namespace quillet::error {

// An error with a code takes the system's wording plus the number, so errno 2 gives "No such file
// or directory (os error 2)"; one without a code gives its own message.
std::string IoError::text() const {
  if (!code_) return message_;
  return std::string(std::strerror(*code_)) + " (os error " + std::to_string(*code_) + ")";
}

// ----- Location ---------------------------------------------------------------------------

Location Location::pred() const {
  // Borrows like a subtraction: {3, 7, 0} becomes {3, 6, 65535}, and {3, 0, 0} becomes {2,
  // 4294967295, 65535}. The borrowed parts are the largest values of their types, not the real
  // length of the line or file, so the result is good for ordering and not for display.
  if (column > 0) return Location{file, line, static_cast<std::uint16_t>(column - 1)};
  if (line > 0) return Location{file, line - 1, 0xFFFF};
  // Has to come before the test for `file > 0`, which 0xFFFF would pass as well: the default
  // location is its own predecessor and does not turn into a position in file 65534.
  if (file == 0xFFFF) return *this;
  if (file > 0) return Location{static_cast<FileId>(file - 1), 0xFFFFFFFFu, 0xFFFF};
  fatal("cannot take pred() of lowest possible Location");
}

void debug_fmt(debug::Writer& w, const Location& loc) {
  // Passed on as `Raw` so that it prints as FileId(1), without the quotes that a string field
  // gets.
  std::string file = "FileId(" + std::to_string(loc.file) + ")";
  w.record("Location").field("file", debug::Raw{file}).field("line", loc.line).field("column", loc.column).finish();
}

// ----- FileList ---------------------------------------------------------------------------

FileId FileList::register_file(const std::filesystem::path& path) {
  // The lookup precedes the limit check, so a path already known still gets its id when the list
  // is full.
  if (auto it = ids_.find(path); it != ids_.end()) return it->second;
  if (paths_.size() >= MAX_FILES) fatal("file limit of 65534 exceeded");
  paths_.push_back(path);
  // Taken after the push, so the first path gets id 1 and 0 stays free for the builtins.
  auto id = static_cast<FileId>(paths_.size());
  ids_.emplace(path, id);
  return id;
}

std::optional<FileId> FileList::find(const std::filesystem::path& path) const {
  if (auto it = ids_.find(path); it != ids_.end()) return it->second;
  return std::nullopt;
}

std::optional<std::filesystem::path> FileList::get(FileId file) const {
  // Ids count from 1 and the vector from 0; without the test for 0 the index below would be -1.
  if (file == 0 || static_cast<std::size_t>(file) > paths_.size()) return std::nullopt;
  return paths_[file - 1];
}

// ----- Severity, Component, notes ---------------------------------------------------------

std::string_view severity_text(Severity s) {
  switch (s) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Info: return "info";
    case Severity::Hint: return "hint";
  }
  // Reached only by a value that is none of the enumerators.
  return "error";
}

void debug_fmt(debug::Writer& w, Severity s) {
  switch (s) {
    case Severity::Error: w.raw("Error"); return;
    case Severity::Warning: w.raw("Warning"); return;
    case Severity::Info: w.raw("Info"); return;
    case Severity::Hint: w.raw("Hint"); return;
  }
}

void debug_fmt(debug::Writer& w, Component c) {
  w.raw(c == Component::Lintwell ? "Lintwell" : "Unspecified");
}

void debug_fmt(debug::Writer& w, const DiagnosticNote& note) {
  w.record("DiagnosticNote").field("location", note.location).field("description", note.description).finish();
}

// ----- DMError ----------------------------------------------------------------------------

DMError& DMError::with_note(Location location, std::string text) & {
  notes_.push_back(DiagnosticNote{location, std::move(text)});
  return *this;
}
// Inside the body `*this` is an lvalue, so the call picks the `&` overload and does not recurse.
// The result is returned by value, so a chain begun on a temporary does not end in a reference to
// it. The other `&&` overloads follow the same pattern.
DMError DMError::with_note(Location location, std::string text) && {
  with_note(location, std::move(text));
  return std::move(*this);
}

DMError& DMError::with_boxed_cause(std::shared_ptr<const Cause> cause) & {
  // Reads the text before the pointer is moved away, so `cause` must not be null. A second cause
  // adds a second note but replaces `cause_`: the notes keep the whole chain, the cause only its
  // last link.
  notes_.push_back(DiagnosticNote{location_, cause->text()});
  cause_ = std::move(cause);
  return *this;
}
DMError DMError::with_boxed_cause(std::shared_ptr<const Cause> cause) && {
  with_boxed_cause(std::move(cause));
  return std::move(*this);
}

DMError& DMError::with_cause(IoError io) & {
  return with_boxed_cause(std::make_shared<CauseOf<IoError>>(std::move(io)));
}
DMError DMError::with_cause(IoError io) && {
  with_cause(std::move(io));
  return std::move(*this);
}

DMError& DMError::with_severity(Severity severity) & {
  severity_ = severity;
  return *this;
}
DMError DMError::with_severity(Severity severity) && {
  severity_ = severity;
  return std::move(*this);
}

DMError& DMError::with_errortype(std::string_view id) & {
  errortype_ = id;
  return *this;
}
DMError DMError::with_errortype(std::string_view id) && {
  errortype_ = id;
  return std::move(*this);
}

// Names no file, so it needs no context: a note in another file shows just its line and column. A
// note at the error's own location gets no position at all.
std::string DMError::to_string() const {
  std::string out = fmt::format("{}:{}: {}: {}", location_.line, location_.column, severity_text(severity_),
                                description_);
  for (const DiagnosticNote& note : notes_) {
    out += "\n- ";
    if (note.location != location_) out += fmt::format("{}:{}: ", note.location.line, note.location.column);
    out += note.description;
  }
  return out;
}

void debug_fmt(debug::Writer& w, const DMError& e) {
  std::optional<std::string> cause;
  if (e.cause_) cause = e.cause_->text();
  std::optional<std::string_view> errortype = e.errortype();
  w.record("DMError")
      .field("location", e.location_)
      .field("severity", e.severity_)
      .field("component", e.component_)
      .field("description", e.description_)
      .field("notes", e.notes_)
      .field("cause", cause)
      .field("errortype", errortype)
      .finish();
}

// ----- Context ----------------------------------------------------------------------------

std::filesystem::path Context::file_path(FileId file) const {
  // The builtins' id is not in the list, so without this test it would come out as "(unknown)".
  if (file == FILEID_BUILTINS) return "(builtins)";
  if (auto path = file_list_.get(file)) return *path;
  return "(unknown)";
}

void Context::add_io_time(std::chrono::steady_clock::duration d) {
  using Rep = std::chrono::steady_clock::duration::rep;
  Rep sum;
  // Signed overflow is undefined in C++, so the sum is checked as it is made and `io_time_`
  // changes only when it fits.
  if (__builtin_add_overflow(io_time_.count(), d.count(), &sum)) fatal("overflow when adding durations");
  io_time_ = std::chrono::steady_clock::duration(sum);
}

namespace {

// The severities that a display level lets through.
bool passes_display(config::WarningLevel level, Severity s) {
  switch (level) {
    case config::WarningLevel::Error:
    case config::WarningLevel::Warning:
    case config::WarningLevel::Info:
    case config::WarningLevel::Hint:
      // Needs both enums to number Error, Warning, Info and Hint in the same rising order. At
      // level Warning, errors and warnings pass while infos and hints are dropped.
      return static_cast<std::uint8_t>(s) <= static_cast<std::uint8_t>(level);
    case config::WarningLevel::Unset: return true;
    case config::WarningLevel::Disabled: return false;
  }
  return true;
}

}  // namespace

void Context::register_error(DMError e) {
  // The order matters: the level set for the id comes first, then the display filter, then
  // printing, and both of these see the new severity. An error lowered to Info under a display
  // level of Warning is therefore neither printed nor kept.
  if (auto id = e.errortype(); id && !config_.diagnostics.empty()) {
    if (auto it = config_.diagnostics.find(std::string(*id)); it != config_.diagnostics.end()) {
      switch (it->second) {
        case config::WarningLevel::Error: e.set_severity(Severity::Error); break;
        case config::WarningLevel::Warning: e.set_severity(Severity::Warning); break;
        case config::WarningLevel::Info: e.set_severity(Severity::Info); break;
        case config::WarningLevel::Hint: e.set_severity(Severity::Hint); break;
        case config::WarningLevel::Disabled: return;
        case config::WarningLevel::Unset: break;
      }
    }
  }
  if (!passes_display(config_.display.error_level, e.severity())) return;
  // A smaller value is more severe, so a print severity of Warning prints errors and warnings.
  // Printing has no say in what is kept, and it must come before the move below.
  if (print_severity_ && e.severity() <= *print_severity_) {
    write_stderr(format_diagnostic(e, *this, colour_enabled()));
  }
  errors_.push_back(std::move(e));
}

bool colour_enabled() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::strcmp(term, "dumb") == 0) return false;
  // Only the variable's presence counts; an empty NO_COLOR turns colour off too.
  return std::getenv("NO_COLOR") == nullptr;
}

std::string format_diagnostic(const DMError& e, const Context& context, bool colour) {
  Location loc = e.location();
  std::string out = fmt::format("{}, line {}, column {}:\n", paths::display(context.file_path(loc.file)),
                                loc.line, loc.column);
  if (colour) {
    // Only the severity word is coloured. A hint has no colour of its own but still gets both
    // resets.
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
    // A note shows only what differs from the header: nothing at the same location, line and
    // column in the same file, and the path as well in another file.
    if (note.location == loc) {
      // nothing before the text
    } else if (note.location.file == loc.file) {
      out += fmt::format("{}:{}: ", note.location.line, note.location.column);
    } else {
      out += fmt::format("{}:{}:{}: ", paths::display(context.file_path(note.location.file)),
                         note.location.line, note.location.column);
    }
    out += note.description;
    out += '\n';
  }
  out += '\n';
  return out;
}

// ----- Configuration file -----------------------------------------------------------------

void Context::load_config(const std::filesystem::path& environment) {
  auto dir = paths::parent(environment);
  // The file-system root or an empty path has no directory to look in; such a path cannot be an
  // environment either, and loading reports that right after.
  if (!dir) return;
  std::filesystem::path path = paths::join(*dir, "Vantrel.toml");
  struct stat st;
  // A failing `stat` counts as having no configuration file: the current configuration stays and
  // nothing is reported.
  if (::stat(path.c_str(), &st) != 0) return;

  auto read = config::Config::read_file(path);
  if (read) {
    config_ = std::move(*read);
    return;
  }
  const config::Error& failure = read.error();
  // The file is registered only on failure, so a configuration that reads well takes no id and the
  // ids of the sources do not shift.
  FileId file = file_list_.register_file(path);
  Location loc{file, 1, 1};
  if (auto pos = failure.position()) {
    loc.line = pos->line == 0xFFFFFFFFu ? pos->line : pos->line + 1;
    loc.column = pos->column >= 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(pos->column + 1);
  }
  // `config_` still holds the settings from before the read, and those decide whether this error
  // is printed and kept. The cause's note sits at `loc`, so it prints without a position.
  register_error(DMError(loc, "Error reading configuration file")
                     .with_boxed_cause(std::make_shared<CauseOf<config::Error>>(failure)));
}

}  // namespace quillet::error
