/*
 * Builds diagnostics through chained with_ calls and renders them as plain or debug text. On a
 * named object a with_ method changes that object and returns a reference; on a temporary it
 * returns the diagnostic by value, so the result of a chain does not refer to a dead temporary.
 * Causes go through with_boxed_cause, which records them both as a note and as an object.
 */
#include "quillet/base/diagnostic.hpp"

#include "support/debug_form.hpp"

namespace quillet::error {

std::string_view severity_text(Severity s) {
  switch (s) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Info: return "info";
    case Severity::Hint: return "hint";
  }
  return "error";
}

void debug_fmt(support::debug::Writer& w, Severity s) {
  switch (s) {
    case Severity::Error: w.raw("Error"); return;
    case Severity::Warning: w.raw("Warning"); return;
    case Severity::Info: w.raw("Info"); return;
    case Severity::Hint: w.raw("Hint"); return;
  }
}

void debug_fmt(support::debug::Writer& w, Component c) { w.raw(c == Component::Lintwell ? "Lintwell" : "Unspecified"); }

void debug_fmt(support::debug::Writer& w, const DiagnosticNote& note) {
  w.record("DiagnosticNote").field("location", note.location).field("description", note.description).finish();
}

DMError& DMError::with_note(Location location, std::string text) & {
  notes_.push_back(DiagnosticNote{location, std::move(text)});
  return *this;
}
DMError DMError::with_note(Location location, std::string text) && {
  // Inside the body *this is an lvalue, so this call picks the & overload and does not recurse.
  with_note(location, std::move(text));
  return std::move(*this);
}

DMError& DMError::with_boxed_cause(std::shared_ptr<const Cause> cause) & {
  // The text is read before the pointer is moved away, and cause must not be null. The note copies
  // the current location_, so a later set_location leaves it behind.
  notes_.push_back(DiagnosticNote{location_, cause->text()});
  cause_ = std::move(cause);
  return *this;
}
DMError DMError::with_boxed_cause(std::shared_ptr<const Cause> cause) && {
  with_boxed_cause(std::move(cause));
  return std::move(*this);
}

DMError& DMError::with_cause(support::IoError io) & {
  return with_boxed_cause(std::make_shared<CauseOf<support::IoError>>(std::move(io)));
}
DMError DMError::with_cause(support::IoError io) && {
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

DMError& DMError::with_errortype(DiagnosticId id) & {
  // errortype_ is only a view; it stays valid because id_text returns entries of a static table.
  errortype_ = id_text(id);
  return *this;
}
DMError DMError::with_errortype(DiagnosticId id) && {
  errortype_ = id_text(id);
  return std::move(*this);
}

std::string DMError::to_string() const {
  std::string out =
      fmt::format("{}:{}: {}: {}", location_.line, location_.column, severity_text(severity_), description_);
  for (const DiagnosticNote& note : notes_) {
    out += "\n- ";
    // No file is named, even when the note lies in another one: at 7:2 there it still shows just
    // "7:2: ".
    if (note.location != location_) out += fmt::format("{}:{}: ", note.location.line, note.location.column);
    out += note.description;
  }
  return out;
}

void debug_fmt(support::debug::Writer& w, const DMError& e) {
  std::optional<std::string> cause;
  if (e.cause_) cause = e.cause_->text();
  // The accessor turns an unset id, stored as an empty view, into nullopt.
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

}  // namespace quillet::error
