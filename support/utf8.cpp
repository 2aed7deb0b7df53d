/*
 * Decodes, checks, repairs and writes UTF-8, with one strict decoder behind validation,
 * replacement and trimming. Callers walk a text by handing the decoder the remaining bytes and
 * advancing by the length it reports, for a character or for an invalid run. Both lengths are at
 * least 1, which is what makes those loops end. Latin-1 conversion is the fallback for text that
 * fails validation.
 */
#include "support/utf8.hpp"

#include <cstring>

namespace support::utf8 {

std::optional<Decoded> decode(std::string_view bytes, std::size_t* invalid_length) noexcept {
  auto fail = [&](std::size_t length) -> std::optional<Decoded> {
    if (invalid_length != nullptr) *invalid_length = length;
    return std::nullopt;
  };
  if (bytes.empty()) return fail(1);
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::uint8_t b0 = byte(0);
  if (b0 < 0x80) return Decoded{b0, 1};

  std::size_t need;
  char32_t cp;
  // The allowed range of the second byte narrows for the lead bytes whose sequences would be
  // overlong, surrogates or beyond U+10FFFF.
  std::uint8_t lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only encode values below 0x80, which take one byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return fail(1);
  }
  for (std::size_t i = 1; i <= need; ++i) {
    // The `i` bytes before this position were acceptable, so they form the invalid run. The
    // offending byte is not counted, since it may start a character of its own.
    if (i >= bytes.size()) return fail(i);
    std::uint8_t b = byte(i);
    std::uint8_t min = i == 1 ? lo : 0x80;
    std::uint8_t max = i == 1 ? hi : 0xBF;
    if (b < min || b > max) return fail(i);
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  return Decoded{cp, need + 1};
}

bool is_valid(std::string_view bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    auto d = decode(bytes.substr(i));
    if (!d) return false;
    i += d->length;
  }
  return true;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  // A starting size only: a replacement takes three bytes and may stand for a single one.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 1;
    if (auto d = decode(bytes.substr(i), &bad)) {
      out.append(bytes.substr(i, d->length));
      i += d->length;
    } else {
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return out;
}

// The value is not checked, so the caller must pass no surrogate and nothing above U+10FFFF. Each
// branch takes the shortest form: U+00E9 becomes C3 A9.
void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string_view trim_white_space(std::string_view text) noexcept {
  while (!text.empty()) {
    auto d = decode(text);
    if (!d || !is_white_space(d->code_point)) break;
    text.remove_prefix(d->length);
  }
  while (!text.empty()) {
    // The last character starts at the last byte that is not a continuation byte (at most 3 back).
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    auto d = decode(text.substr(start));
    // The character must end exactly at the end of the text. With a space followed by a stray 80,
    // decoding starts at the space but stops one byte short, so nothing is trimmed.
    if (!d || start + d->length != text.size() || !is_white_space(d->code_point)) break;
    text.remove_suffix(d->length);
  }
  return text;
}

namespace {

// True when no byte has its high bit set, looked at eight bytes at a time.
bool is_ascii(std::string_view bytes) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    // Copying avoids an unaligned read, as the view may start at any address.
    std::memcpy(&word, bytes.data() + i, 8);
    seen |= word;
  }
  // Up to seven remaining bytes fall into the lowest byte of `seen`, which the mask also covers.
  for (; i < bytes.size(); ++i) seen |= static_cast<unsigned char>(bytes[i]);
  return (seen & 0x8080808080808080ULL) == 0;
}

}  // namespace

std::string from_latin1(std::string_view bytes) {
  std::size_t high = 0;
  // Counts the bytes from 0x80 up, each of which grows to two, so the reserved size is exact.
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

// The choice covers the whole text: a single invalid byte makes all of it Latin-1, and a valid C3
// A9 elsewhere in it then becomes two characters.
std::string from_utf8_or_latin1(std::string bytes) {
  // Nearly every text is ASCII, which is UTF-8 as it is.
  if (is_ascii(bytes) || utf8::is_valid(bytes)) return bytes;
  return from_latin1(bytes);
}

}  // namespace support::utf8
