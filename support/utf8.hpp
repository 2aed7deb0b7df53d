#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support::utf8 {

/// One decoded character: its code point and the number of bytes it took.
struct Decoded {
  char32_t code_point;
  std::size_t length;
};

/// Decodes the UTF-8 character at the start of `bytes`. Gives nothing when the bytes there are not
/// a valid, shortest-form encoding of a scalar value; `invalid_length` then receives the length of
/// the maximal invalid subpart (at least 1), the unit that one replacement character stands for.
std::optional<Decoded> decode(std::string_view bytes, std::size_t* invalid_length = nullptr) noexcept;

/// True when the whole byte string is valid UTF-8.
bool is_valid(std::string_view bytes) noexcept;

/// The text of a byte string: valid UTF-8 as it is, each maximal invalid subpart replaced by
/// U+FFFD.
std::string lossy(std::string_view bytes);

/// Appends the UTF-8 encoding of a scalar value.
void append(std::string& out, char32_t code_point);

/// Decodes bytes as ISO 8859-1 into UTF-8.
std::string from_latin1(std::string_view bytes);

/// The bytes themselves when they are valid UTF-8 as a whole, else their Latin-1 decoding.
std::string from_utf8_or_latin1(std::string bytes);

/// True for the characters with the Unicode White_Space property.
constexpr bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

/// The text without the Unicode white space at both ends. Trimming stops at a byte that is not
/// part of valid UTF-8.
std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace support::utf8
