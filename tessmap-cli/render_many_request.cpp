// The request reader: a small JSON reader that maps straight onto the three request records. It
// keeps the place of every byte, so that each problem names the line and column of the last byte
// read when it was found; tells null from an absent member; refuses a member given twice; skips
// unknown members (without recursion) at any depth; and takes only whole, non-negative numbers
// where the records hold unsigned ones.

#include "tessmap-cli/render_many_request.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <utility>

#include "support/utf8.hpp"

namespace tessmap {

std::string RenderManyChunk::debug_text() const {
  auto bound = [](const std::optional<std::uint64_t>& b) {
    return b ? fmt::format("Some({})", *b) : std::string("None");
  };
  return fmt::format("RenderManyChunk {{ z: {}, min_x: {}, min_y: {}, max_x: {}, max_y: {} }}", z, bound(min_x),
                     bound(min_y), bound(max_x), bound(max_y));
}

namespace {

// What a value turned out to be, for "invalid type" messages.
enum class Kind { Object, Array, String, Number, Bool, Null };

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::expected<RenderManyCommand, std::string> read();

 private:
  // --- Failing ---

  // Fails at the byte at `at` (the last byte read when the problem was found).
  bool fail_at(std::size_t at, std::string message) {
    if (error_.empty()) error_ = std::move(message) + position(at);
    return false;
  }
  // Fails at the last byte read so far.
  bool fail(std::string message) { return fail_at(i_ == 0 ? NOTHING_READ : i_ - 1, std::move(message)); }

  std::string position(std::size_t at) const {
    if (at == NOTHING_READ) return " at line 1 column 0";
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t k = 0; k < at; ++k) {
      if (s_[k] == '\n') {
        ++line;
        line_start = k + 1;
      }
    }
    return fmt::format(" at line {} column {}", line, at - line_start + 1);
  }

  // --- Bytes and tokens ---

  void skip_white() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }

  // The next value's first byte, after white space; fails at the end of input.
  bool next_value(const char* what) {
    skip_white();
    if (at_end()) return fail(fmt::format("EOF while parsing {}", what));
    return true;
  }

  bool enter() {
    if (++depth_ > MAX_REQUEST_DEPTH) return fail_at(i_, "request nested too deeply");
    return true;
  }

  bool literal(std::string_view word) {
    for (char c : word) {
      if (at_end()) return fail("EOF while parsing a value");
      if (s_[i_] != c) return fail_at(i_, "expected value");
      ++i_;
    }
    return true;
  }

  // Reads a string token (at its opening quote) into `out`.
  bool string(std::string& out) {
    out.clear();
    ++i_;  // the opening quote
    for (;;) {
      if (at_end()) return fail("EOF while parsing a string");
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return fail_at(i_, "control character (\\u0000-\\u001F) found while parsing a string");
      if (c == '\\') {
        if (!escape(out)) return false;
        continue;
      }
      if (c < 0x80) {
        out += static_cast<char>(c);
        ++i_;
        continue;
      }
      auto decoded = support::utf8::decode(s_.substr(i_));
      if (!decoded) return fail_at(i_, "invalid UTF-8 in string");
      out.append(s_.substr(i_, decoded->length));
      i_ += decoded->length;
    }
  }

  bool hex4(std::uint32_t& value) {
    value = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return fail("EOF while parsing a string");
      const char c = s_[i_];
      std::uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return fail_at(i_, "invalid escape");
      }
      value = value * 16 + digit;
      ++i_;
    }
    return true;
  }

  bool escape(std::string& out) {
    ++i_;  // the backslash
    if (at_end()) return fail("EOF while parsing a string");
    const char c = s_[i_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return fail("invalid escape");
    }
    std::uint32_t unit;
    if (!hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i_ + 1 >= s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') {
        return fail("lone leading surrogate in hex escape");
      }
      i_ += 2;
      std::uint32_t low;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    support::utf8::append(out, static_cast<char32_t>(unit));
    return true;
  }

  // Reads a number token's text, checking its form; `integer` tells whether it has no fraction and
  // no exponent.
  bool number(std::string_view& text, bool& integer) {
    const std::size_t start = i_;
    integer = true;
    if (peek() == '-') ++i_;
    auto digits = [&] {
      const std::size_t from = i_;
      while (!at_end() && peek() >= '0' && peek() <= '9') ++i_;
      return i_ - from;
    };
    auto expect_digits = [&] {
      if (digits() > 0) return true;
      return at_end() ? fail("EOF while parsing a value") : fail_at(i_, "invalid number");
    };
    if (!at_end() && peek() == '0') {
      ++i_;
    } else if (!expect_digits()) {
      return false;
    }
    if (!at_end() && peek() == '.') {
      integer = false;
      ++i_;
      if (!expect_digits()) return false;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      integer = false;
      ++i_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++i_;
      if (!expect_digits()) return false;
    }
    text = s_.substr(start, i_ - start);
    return true;
  }

  // Reads any value to describe it in an "invalid type" message: its kind and its text.
  bool describe(std::string& what) {
    const char c = peek();
    if (c == '"') {
      std::string text;
      if (!string(text)) return false;
      what = fmt::format("string \"{}\"", text);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::string_view text;
      bool integer;
      if (!number(text, integer)) return false;
      what = fmt::format("{} `{}`", integer ? "integer" : "floating point", text);
    } else if (c == 't' || c == 'f') {
      const bool value = c == 't';
      if (!literal(value ? "true" : "false")) return false;
      what = fmt::format("boolean `{}`", value);
    } else if (c == 'n') {
      if (!literal("null")) return false;
      what = "null";
    } else if (c == '[') {
      what = "sequence";
      ++i_;
    } else if (c == '{') {
      what = "map";
      ++i_;
    } else {
      return fail_at(i_, "expected value");
    }
    return true;
  }

  bool wrong_kind(std::string_view expected) {
    std::string what;
    if (!describe(what)) return false;
    return fail(fmt::format("invalid type: {}, expected {}", what, expected));
  }

  // Skips one value of any kind, with the open containers kept on a stack bounded by the depth
  // limit rather than on the call stack.
  bool skip_value() {
    std::vector<char> open;
    for (;;) {
      if (!next_value("a value")) return false;
      const char c = peek();
      if (c == '{' || c == '[') {
        if (!enter()) return false;
        ++i_;
        skip_white();
        if (at_end()) return fail(c == '{' ? "EOF while parsing an object" : "EOF while parsing a list");
        if (peek() != (c == '{' ? '}' : ']')) {
          // Go on with its first element.
          open.push_back(c);
          if (c == '{' && !member_key()) return false;
          continue;
        }
        ++i_;
        --depth_;
      } else {
        std::string ignored;
        if (!describe(ignored)) return false;
      }
      // A value is complete: close what it completes, or go on to the next element.
      for (;;) {
        if (open.empty()) return true;
        const char container = open.back();
        const char closer = container == '{' ? '}' : ']';
        skip_white();
        if (at_end()) return fail(container == '{' ? "EOF while parsing an object" : "EOF while parsing a list");
        if (peek() == closer) {
          ++i_;
          --depth_;
          open.pop_back();
          continue;
        }
        if (peek() != ',') return fail_at(i_, fmt::format("expected `,` or `{}`", closer));
        ++i_;
        skip_white();
        if (!at_end() && peek() == closer) return fail_at(i_, "trailing comma");
        if (container == '{' && !member_key()) return false;
        break;
      }
    }
  }

  // Reads a member's key and the colon after it, leaving the value next; `quote` receives the
  // place of the key's closing quote.
  bool member_key(std::string* key = nullptr, std::size_t* quote = nullptr) {
    skip_white();
    if (at_end()) return fail("EOF while parsing an object");
    if (peek() != '"') return fail_at(i_, "key must be a string");
    std::string text;
    if (!string(text)) return false;
    if (quote != nullptr) *quote = i_ - 1;
    if (key != nullptr) *key = std::move(text);
    skip_white();
    if (at_end()) return fail("EOF while parsing an object");
    if (peek() != ':') return fail_at(i_, "expected `:`");
    ++i_;
    return true;
  }

  // --- Values of the records ---

  bool u64(std::uint64_t& out) {
    if (!next_value("a value")) return false;
    const char c = peek();
    if (c != '-' && (c < '0' || c > '9')) return wrong_kind("u64");
    std::string_view text;
    bool integer;
    if (!number(text, integer)) return false;
    if (!integer) return fail(fmt::format("invalid type: floating point `{}`, expected u64", text));
    if (text.starts_with('-')) return fail(fmt::format("invalid value: integer `{}`, expected u64", text));
    std::uint64_t value = 0;
    for (char d : text) {
      const auto digit = static_cast<std::uint64_t>(d - '0');
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return fail("number out of range");
      value = value * 10 + digit;
    }
    out = value;
    return true;
  }

  bool optional_u64(std::optional<std::uint64_t>& out) {
    if (!next_value("a value")) return false;
    if (peek() == 'n') {
      out.reset();
      return literal("null");
    }
    std::uint64_t value;
    if (!u64(value)) return false;
    out = value;
    return true;
  }

  bool text(std::string& out) {
    if (!next_value("a value")) return false;
    if (peek() != '"') return wrong_kind("a string");
    return string(out);
  }

  // A string that names a file or directory. The system's calls end a path at its first NUL byte
  // (a "\u0000" escape), so that a path with one would name another file, a prefix of it: found
  // when its closing quote is read.
  bool path(std::string& out, std::string_view field) {
    if (!text(out)) return false;
    if (out.find('\0') != std::string::npos) return fail(fmt::format("`{}` contains a NUL byte", field));
    return true;
  }

  // A JSON array of items read by `item`.
  template <class T, class Item>
  bool list(std::vector<T>& out, Item item) {
    if (!next_value("a value")) return false;
    if (peek() != '[') return wrong_kind("a sequence");
    if (!enter()) return false;
    ++i_;
    out.clear();
    skip_white();
    if (!at_end() && peek() == ']') {
      ++i_;
      --depth_;
      return true;
    }
    for (;;) {
      T value{};
      if (!(this->*item)(value)) return false;
      out.push_back(std::move(value));
      skip_white();
      if (at_end()) return fail("EOF while parsing a list");
      if (peek() == ']') {
        ++i_;
        --depth_;
        return true;
      }
      if (peek() != ',') return fail_at(i_, "expected `,` or `]`");
      ++i_;
      skip_white();
      if (!at_end() && peek() == ']') return fail_at(i_, "trailing comma");
    }
  }

  // A record in object or array form. `fields` names the members in declared order; `read_field`
  // reads member k; `required` members must be given; in array form at least `min_elements` and
  // at most the number of fields are taken.
  bool record(std::string_view name, std::span<const std::string_view> fields, std::size_t min_elements,
              std::uint32_t required, bool (Reader::*read_field)(std::size_t)) {
    if (!next_value("a value")) return false;
    const char c = peek();
    if (c != '{' && c != '[') return wrong_kind(fmt::format("struct {}", name));
    if (!enter()) return false;
    ++i_;
    if (c == '[') {
      std::size_t count = 0;
      skip_white();
      if (!at_end() && peek() == ']') {
        ++i_;
      } else {
        for (;;) {
          // An element beyond the record's fields: found at its first byte.
          if (count == fields.size()) return fail_at(i_, "trailing characters");
          if (!(this->*read_field)(count)) return false;
          ++count;
          skip_white();
          if (at_end()) return fail("EOF while parsing a list");
          if (peek() == ']') {
            ++i_;
            break;
          }
          if (peek() != ',') return fail_at(i_, "expected `,` or `]`");
          ++i_;
          skip_white();
          if (!at_end() && peek() == ']') return fail_at(i_, "trailing comma");
        }
      }
      --depth_;
      if (count < min_elements) {
        return fail(fmt::format("invalid length {}, expected struct {} with {} elements", count, name, fields.size()));
      }
      return true;
    }
    std::uint32_t seen = 0;
    skip_white();
    if (!at_end() && peek() == '}') {
      ++i_;
    } else {
      for (;;) {
        std::string key;
        std::size_t quote = 0;
        if (!member_key(&key, &quote)) return false;
        std::size_t k = 0;
        while (k < fields.size() && fields[k] != key) ++k;
        if (k == fields.size()) {
          if (!skip_value()) return false;
        } else {
          // Found when the key's closing quote is read.
          if ((seen >> k) & 1) return fail_at(quote, fmt::format("duplicate field `{}`", key));
          seen |= std::uint32_t{1} << k;
          if (!(this->*read_field)(k)) return false;
        }
        skip_white();
        if (at_end()) return fail("EOF while parsing an object");
        if (peek() == '}') {
          ++i_;
          break;
        }
        if (peek() != ',') return fail_at(i_, "expected `,` or `}`");
        ++i_;
        skip_white();
        if (!at_end() && peek() == '}') return fail_at(i_, "trailing comma");
      }
    }
    --depth_;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (((required >> k) & 1) && !((seen >> k) & 1)) return fail(fmt::format("missing field `{}`", fields[k]));
    }
    return true;
  }

  // --- The three records ---

  static constexpr std::array<std::string_view, 5> CHUNK_FIELDS{"z", "min_x", "min_y", "max_x", "max_y"};
  static constexpr std::array<std::string_view, 2> FILE_FIELDS{"path", "chunks"};
  static constexpr std::array<std::string_view, 4> COMMAND_FIELDS{"output_directory", "files", "enable", "disable"};

  bool chunk_field(std::size_t k) {
    RenderManyChunk& c = *chunk_;
    switch (k) {
      case 0: return u64(c.z);
      case 1: return optional_u64(c.min_x);
      case 2: return optional_u64(c.min_y);
      case 3: return optional_u64(c.max_x);
      default: return optional_u64(c.max_y);
    }
  }

  bool chunk(RenderManyChunk& out) {
    RenderManyChunk* outer = std::exchange(chunk_, &out);
    const bool ok = record("RenderManyChunk", CHUNK_FIELDS, CHUNK_FIELDS.size(), 0b1, &Reader::chunk_field);
    chunk_ = outer;
    return ok;
  }

  bool chunk_list(std::optional<std::vector<RenderManyChunk>>& out) {
    if (!next_value("a value")) return false;
    if (peek() == 'n') {
      out.reset();
      return literal("null");
    }
    out.emplace();
    return list(*out, &Reader::chunk);
  }

  bool file_field(std::size_t k) {
    RenderManyFile& f = *file_;
    return k == 0 ? path(f.path, FILE_FIELDS[0]) : chunk_list(f.chunks);
  }

  bool file(RenderManyFile& out) {
    RenderManyFile* outer = std::exchange(file_, &out);
    const bool ok = record("RenderManyFile", FILE_FIELDS, FILE_FIELDS.size(), 0b1, &Reader::file_field);
    file_ = outer;
    return ok;
  }

  bool command_field(std::size_t k) {
    RenderManyCommand& c = command_;
    switch (k) {
      case 0: return path(c.output_directory, COMMAND_FIELDS[0]);
      case 1: return list(c.files, &Reader::file);
      case 2: return list(c.enable, &Reader::text);
      default: return list(c.disable, &Reader::text);
    }
  }

  // No byte of the input: errors at the very start name column 0.
  static constexpr std::size_t NOTHING_READ = std::numeric_limits<std::size_t>::max();

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t depth_ = 0;
  std::string error_;
  RenderManyCommand command_;
  RenderManyChunk* chunk_ = nullptr;
  RenderManyFile* file_ = nullptr;
};

std::expected<RenderManyCommand, std::string> Reader::read() {
  if (s_.size() > MAX_REQUEST_BYTES) {
    error_ = "request too large" + position(MAX_REQUEST_BYTES);
    return std::unexpected(error_);
  }
  // Two of the four members may be left off in the array form.
  const bool ok = record("RenderManyCommand", COMMAND_FIELDS, 2, 0b11, &Reader::command_field);
  if (ok) {
    skip_white();
    if (!at_end()) fail_at(i_, "trailing characters");
  }
  if (!error_.empty()) return std::unexpected(error_);
  return std::move(command_);
}

}  // namespace

std::expected<ChunkBounds, std::string> chunk_bounds(const RenderManyChunk& chunk, const dmm::MapSize& size) {
  if (size.x == 0 || size.y == 0) return std::unexpected(std::string("the map has no tiles to render"));
  if (chunk.z == 0 || chunk.z > size.z)
    return std::unexpected(
        fmt::format("level {} is not in the map, which has {} level{}", chunk.z, size.z, size.z == 1 ? "" : "s"));
  if (chunk.max_x == std::uint64_t{0}) return std::unexpected(std::string("max_x is 0; bounds count from 1"));
  if (chunk.max_y == std::uint64_t{0}) return std::unexpected(std::string("max_y is 0; bounds count from 1"));
  auto low = [](const std::optional<std::uint64_t>& v) { return v && *v > 0 ? *v - 1 : 0; };
  auto high = [](const std::optional<std::uint64_t>& v, std::uint32_t n) {
    return std::min<std::uint64_t>(v.value_or(n), n) - 1;
  };
  const std::uint64_t x0 = low(chunk.min_x), y0 = low(chunk.min_y);
  // A range given backwards is wrong whatever the map's size, so it is named before a minimum that
  // lies past the map; a maximum past the map is only cut.
  if (chunk.max_x && *chunk.max_x - 1 < x0)
    return std::unexpected(fmt::format("max_x {} is before min_x {}", *chunk.max_x, x0 + 1));
  if (chunk.max_y && *chunk.max_y - 1 < y0)
    return std::unexpected(fmt::format("max_y {} is before min_y {}", *chunk.max_y, y0 + 1));
  if (x0 >= size.x) return std::unexpected(fmt::format("min_x {} is beyond the last column, {}", x0 + 1, size.x));
  if (y0 >= size.y) return std::unexpected(fmt::format("min_y {} is beyond the last row, {}", y0 + 1, size.y));
  const std::uint64_t x1 = high(chunk.max_x, size.x), y1 = high(chunk.max_y, size.y);
  const std::uint64_t width = (x1 - x0 + 1) * sprite::TILE_SIZE;
  const std::uint64_t height = (y1 - y0 + 1) * sprite::TILE_SIZE;
  if (width * height * 4 > image::MAX_IMAGE_BYTES) {
    return std::unexpected(fmt::format("an image of {} x {} pixels is larger than the limit of {} bytes", width, height,
                                       image::MAX_IMAGE_BYTES));
  }
  // Every value now lies within the map, whose sides fit 16 bits.
  return ChunkBounds{static_cast<std::uint32_t>(chunk.z - 1),
                     {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0)},
                     {static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(y1)}};
}

std::expected<RenderManyCommand, std::string> parse_render_many_request(std::string_view text) {
  return Reader(text).read();
}

}  // namespace tessmap
