// Reading whole source files, the byte location tracker, and the UTF-8-else-Latin-1 decoding.

#include "quillet/lexer_source.hpp"

#include <cstring>

#include "quillet/utf8.hpp"

namespace quillet::lexer {

namespace {

bool starts_with_bom(std::string_view bytes) {
  return bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF';
}

// True when no byte has its high bit set, looked at eight bytes at a time.
bool is_ascii(std::string_view bytes) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    seen |= word;
  }
  for (; i < bytes.size(); ++i) seen |= static_cast<unsigned char>(bytes[i]);
  return (seen & 0x8080808080808080ULL) == 0;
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

error::Location LocationTracker::count_location(error::FileId file, std::string_view bytes) {
  LocationTracker t = borrowed(bytes, error::Location{file, 0, 0}, true);
  if (starts_with_bom(bytes)) t.offset_ = 3;
  while (t.step() >= 0) {
  }
  return t.location();
}

std::expected<std::string, error::DMError> read_source(error::FileId file, InputFile& input) {
  std::string bytes;
  // Sized from the metadata so that reading to the end needs no reallocation; a size the file
  // system does not know is read all the same.
  if (std::optional<std::size_t> size = input.size()) bytes.reserve(*size + 1);
  if (auto r = input.read_all(bytes); !r) {
    return std::unexpected(error::DMError(LocationTracker::count_location(file, bytes), "i/o error reading file")
                               .with_cause(std::move(r.error())));
  }
  return bytes;
}

std::expected<std::string, error::DMError> buffer_file(error::FileId file, const std::filesystem::path& path) {
  auto input = InputFile::open(path);
  if (!input)
    return std::unexpected(
        error::DMError(error::Location{file, 1, 1}, "i/o error opening file").with_cause(std::move(input.error())));
  return read_source(file, *input);
}

std::string from_latin1(std::string_view bytes) {
  std::size_t high = 0;
  for (char c : bytes) high += static_cast<unsigned char>(c) >> 7;
  std::string out;
  out.reserve(bytes.size() + high);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string from_utf8_or_latin1(std::string bytes) {
  // Nearly every text is ASCII, which is UTF-8 as it is.
  if (is_ascii(bytes) || utf8::is_valid(bytes)) return bytes;
  return from_latin1(bytes);
}

}  // namespace quillet::lexer
