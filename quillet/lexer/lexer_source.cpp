// Reading whole source files and the byte location tracker.

#include "quillet/lexer/lexer_source.hpp"

#include <cstring>

#include "support/utf8.hpp"

namespace quillet::lexer {

namespace {

// The size test comes first, so shorter buffers are not indexed. The bytes are compared as char
// literals, which works whether char is signed or not.
bool starts_with_bom(std::string_view bytes) {
  return bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF';
}

}  // namespace

LocationTracker::LocationTracker(error::FileId file, std::string bytes)
    : owned_(std::make_unique<const std::string>(std::move(bytes))),
      bytes_(*owned_),
      offset_(starts_with_bom(bytes_) ? 3 : 0),
      location_{file, 0, 0},
      at_line_end_(true) {}

LocationTracker LocationTracker::borrowed(std::string_view bytes, error::Location start, bool at_line_end) {
  LocationTracker t;
  t.bytes_ = bytes;
  t.location_ = start;
  t.at_line_end_ = at_line_end;
  return t;
}

// Borrows the bytes, so nothing is copied, and skips the mark by hand because borrowed() does not.
// "abc" ends at 1:3 and "ab" with a line feed at 2:0.
error::Location LocationTracker::count_location(error::FileId file, std::string_view bytes) {
  LocationTracker t = borrowed(bytes, error::Location{file, 0, 0}, true);
  if (starts_with_bom(bytes)) t.offset_ = 3;
  while (t.step() >= 0) {
  }
  return t.location();
}

std::expected<std::string, error::DMError> read_source(error::FileId file, support::io::InputFile& input,
                                                       std::size_t limit) {
  std::string bytes;
  // Sized from the metadata so that reading to the end needs no reallocation; a size the file
  // system does not know is read all the same.
  if (std::optional<std::size_t> size = input.size(); size && *size <= limit) bytes.reserve(*size + 1);
  // On failure bytes still holds what was read before the error, and that part is what gives the
  // error its line and column.
  if (auto r = input.read_all(bytes, limit); !r) {
    return std::unexpected(error::DMError(LocationTracker::count_location(file, bytes), "i/o error reading file")
                               .with_cause(std::move(r.error())));
  }
  // A size equal to the limit passes; one byte more is refused.
  if (bytes.size() > limit) {
    return std::unexpected(error::DMError(error::Location{file, 1, 1}, "i/o error reading file")
                               .with_cause(support::io::file_too_large(limit)));
  }
  return bytes;
}

std::expected<std::string, error::DMError> buffer_file(error::FileId file, const std::filesystem::path& path,
                                                       std::size_t limit) {
  // The error is placed at 1:1 because no byte has been read that could give a location.
  auto input = support::io::InputFile::open(path);
  if (!input)
    return std::unexpected(
        error::DMError(error::Location{file, 1, 1}, "i/o error opening file").with_cause(std::move(input.error())));
  return read_source(file, *input, limit);
}

}  // namespace quillet::lexer
