/*
 * Describes errno values through strerror plus their number, and other errors by their message.
 */
#include "support/io_error.hpp"

#include <cstring>

namespace support {

std::string IoError::text() const {
  if (!code_) return message_;
  return std::string(std::strerror(*code_)) + " (os error " + std::to_string(*code_) + ")";
}

}  // namespace support
