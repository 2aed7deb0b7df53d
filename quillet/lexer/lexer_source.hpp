#pragma once

// The bytes under the lexer: reading a whole file, the location tracker that gives every byte a
// line and column, and the UTF-8-else-Latin-1 text decoding.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "support/input_file.hpp"
#include "support/io_error.hpp"

namespace quillet::lexer {

/// The file reader, by the name the lexer's users know it.

/// Walks a byte buffer and keeps the location of the byte it returned last. Lines and columns
/// count bytes; both saturate at their largest value instead of wrapping.
class LocationTracker {
 public:
  /// A tracker over a whole file's bytes: a UTF-8 byte-order mark (buffer of 3 or more bytes
  /// starting EF BB BF) is skipped, and the first byte gets line 1, column 1.
  LocationTracker(error::FileId file, std::string bytes);

  /// A tracker over borrowed bytes (which must outlive it) starting from a given state: `start`
  /// is the location before the first byte, `at_line_end` whether the first byte starts a new line.
  static LocationTracker borrowed(std::string_view bytes, error::Location start, bool at_line_end);

  /// The next byte, or -1 at the end; updates the location. At the end, a pending line end still
  /// moves the location to column 0 of the next line.
  int step() {
    if (at_line_end_) {
      at_line_end_ = false;
      if (location_.line != UINT32_MAX) ++location_.line;
      location_.column = 0;
    }
    if (offset_ >= bytes_.size()) return -1;
    auto b = static_cast<unsigned char>(bytes_[offset_++]);
    if (b == '\n') at_line_end_ = true;
    if (location_.column != UINT16_MAX) ++location_.column;
    return b;
  }

  /// Steps over `n` bytes known to hold no line feed (a run already scanned by the caller).
  void skip_plain(std::size_t n) {
    offset_ += n;
    auto col = static_cast<std::size_t>(location_.column) + n;
    location_.column = static_cast<std::uint16_t>(col > UINT16_MAX ? UINT16_MAX : col);
  }

  /// The location of the last byte returned (the starting point before the first).
  error::Location location() const { return location_; }
  /// True when the last byte returned was a line feed.
  bool at_line_end() const { return at_line_end_; }
  /// The index of the next byte to return: the number of bytes taken, with a skipped mark.
  std::size_t offset() const { return offset_; }
  /// The whole buffer.
  std::string_view bytes() const { return bytes_; }

  /// The location a fresh whole-file tracker over `bytes` reaches after stepping to the end.
  static error::Location count_location(error::FileId file, std::string_view bytes);

 private:
  LocationTracker() = default;
  // Owned bytes live on the heap so that `bytes_` stays valid when the tracker moves.
  std::unique_ptr<const std::string> owned_;
  std::string_view bytes_;
  std::size_t offset_ = 0;
  error::Location location_;
  bool at_line_end_ = true;
};

/// The largest code file read: 64 MiB, some thirty times the largest file of a real game's code.
/// It keeps an include of something endless (a link to a device, a growing log) from taking all
/// memory.
inline constexpr std::size_t MAX_SOURCE_FILE_BYTES = std::size_t{64} << 20;

/// The whole of an opened source file. Errors: "i/o error reading file" where the bytes read so
/// far end, with the operating system's error as cause; at (file, 1, 1), with "file larger than
/// the limit of N MiB" as cause, for a file of more than `limit` bytes.
[[nodiscard]] std::expected<std::string, error::DMError> read_source(error::FileId file, support::io::InputFile& input,
                                                                     std::size_t limit = MAX_SOURCE_FILE_BYTES);

/// Reads a whole file. Errors: "i/o error opening file" at (file, 1, 1), with the operating
/// system's error or "not a regular file" as cause, and those of `read_source`.
[[nodiscard]] std::expected<std::string, error::DMError> buffer_file(error::FileId file,
                                                                     const std::filesystem::path& path,
                                                                     std::size_t limit = MAX_SOURCE_FILE_BYTES);

}  // namespace quillet::lexer
