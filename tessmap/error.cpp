#include "tessmap/error.hpp"

namespace tessmap {

Error::Error(const quillet::error::DMError& error) : location_(error.location()), message_(error.description()) {
  // The notes as the diagnostic's own text form gives them: a note elsewhere says where it lies.
  for (const quillet::error::DiagnosticNote& note : error.notes()) {
    message_ += "\n- ";
    if (note.location != error.location()) message_ += fmt::format("{}:{}: ", note.location.line, note.location.column);
    message_ += note.description;
  }
}

std::string Error::text() const {
  if (!location_) return message_;
  return fmt::format("{}:{}: error: {}", location_->line, location_->column, message_);
}

}  // namespace tessmap
