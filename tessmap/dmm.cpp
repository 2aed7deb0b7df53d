// The `.dmm` reader: one pass over the file's bytes, first through the dictionary (keys and their
// prefab lists, var values folded by `evaluate_str`), then through the grid blocks, whose keys are
// gathered by tile and copied into the dense grid at the end.

#include "tessmap/dmm.hpp"

#include <fmt/format.h>
#include <tsl/robin_map.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "quillet/folder/constants_fold.hpp"
#include "quillet/lexer/lexer.hpp"
#include "support/debug_form.hpp"
#include "support/fatal.hpp"
#include "support/try.hpp"
#include "support/utf8.hpp"

namespace tessmap::dmm {

namespace {

using quillet::constants::Constant;
using quillet::error::DMError;
using quillet::error::Location;

constexpr std::string_view KEY_ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr unsigned KEY_BASE = 52;

// The base-52 digit of every byte, or NOT_A_DIGIT.
constexpr std::uint8_t NOT_A_DIGIT = 0xFF;
constexpr auto KEY_DIGITS = [] {
  std::array<std::uint8_t, 256> digits{};
  digits.fill(NOT_A_DIGIT);
  for (std::size_t i = 0; i < KEY_ALPHABET.size(); ++i)
    digits[static_cast<unsigned char>(KEY_ALPHABET[i])] = static_cast<std::uint8_t>(i);
  return digits;
}();

// The bytes that the dictionary's byte filter or its states treat apart from text. Inside an
// entry's list every other byte is text, whatever the state, so it takes a short path.
constexpr auto DICTIONARY_SYNTAX = [] {
  std::array<bool, 256> syntax{};
  for (char c : std::string_view("\n\r\t/\"(){},=; \\")) syntax[static_cast<unsigned char>(c)] = true;
  return syntax;
}();

// The last line and column a location can name (its line holds 32 bits, its column 16).
constexpr std::uint32_t LAST_LINE = std::numeric_limits<decltype(Location::line)>::max();
constexpr std::uint16_t LAST_COLUMN = std::numeric_limits<decltype(Location::column)>::max();

// White space as Latin-1 reads it, trimmed from the end of a var name.
bool is_latin1_space(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0; }

// The keys of the tiles read so far, in pages of 8 by 8 tiles of one level, found by their place
// through a hash map. Grid text walks along a row or down a column, so most keys land on the page
// of the key before, which is kept at hand. A page costs 136 bytes and a file needs some ten bytes
// of text to start one, so memory stays within a small multiple of the file's size.
class TileStore {
 public:
  /// Stores a key at a tile; false when the tile holds one already.
  bool insert(std::uint32_t column, std::uint32_t row, std::uint32_t level, Key key) {
    Page& page = page_at(place(column, row, level));
    const std::uint64_t bit = std::uint64_t{1} << slot(column, row);
    if ((page.occupied & bit) != 0) return false;
    page.occupied |= bit;
    page.keys[slot(column, row)] = key;
    return true;
  }

  /// True when a tile holds a key.
  bool contains(std::uint32_t column, std::uint32_t row, std::uint32_t level) const {
    auto it = index_.find(place(column, row, level));
    return it != index_.end() && ((pages_[it->second].occupied >> slot(column, row)) & 1) != 0;
  }

  /// Calls f(column, row, level, key) for every stored key.
  template <class F>
  void for_each(F f) const {
    for (const Page& page : pages_) {
      const auto level = static_cast<std::uint32_t>(page.place >> 32);
      const auto row0 = static_cast<std::uint32_t>((page.place >> 16) & 0xFFFF) << PAGE_SHIFT;
      const auto column0 = static_cast<std::uint32_t>(page.place & 0xFFFF) << PAGE_SHIFT;
      for (std::uint64_t bits = page.occupied; bits != 0; bits &= bits - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(bits));
        f(column0 + (i & (PAGE_SIDE - 1)), row0 + (i >> PAGE_SHIFT), level, page.keys[i]);
      }
    }
  }

 private:
  static constexpr unsigned PAGE_SHIFT = 3;
  static constexpr unsigned PAGE_SIDE = 1u << PAGE_SHIFT;
  static_assert(PAGE_SIDE * PAGE_SIDE == 64, "a page's occupancy is one 64-bit word");

  struct Page {
    std::uint64_t place;
    std::uint64_t occupied = 0;
    std::array<Key, PAGE_SIDE * PAGE_SIDE> keys;
  };

  // A page's level, row and column of pages; every coordinate is at most MAX_COORDINATE.
  static std::uint64_t place(std::uint32_t column, std::uint32_t row, std::uint32_t level) {
    return (std::uint64_t{level} << 32) | (std::uint64_t{row >> PAGE_SHIFT} << 16) | (column >> PAGE_SHIFT);
  }
  static unsigned slot(std::uint32_t column, std::uint32_t row) {
    return ((row & (PAGE_SIDE - 1)) << PAGE_SHIFT) | (column & (PAGE_SIDE - 1));
  }

  Page& page_at(std::uint64_t where) {
    if (where != last_place_) {
      auto [it, inserted] = index_.try_emplace(where, static_cast<std::uint32_t>(pages_.size()));
      if (inserted) pages_.push_back(Page{.place = where, .occupied = 0, .keys = {}});
      last_place_ = where;
      last_page_ = it->second;
    }
    return pages_[last_page_];
  }

  struct PlaceHash {
    std::size_t operator()(std::uint64_t x) const noexcept {
      x ^= x >> 33;
      x *= 0xff51afd7ed558ccdULL;
      x ^= x >> 33;
      return static_cast<std::size_t>(x);
    }
  };

  std::vector<Page> pages_;
  tsl::robin_map<std::uint64_t, std::uint32_t, PlaceHash> index_;
  // No page has this place: a level holds 16 bits.
  std::uint64_t last_place_ = ~std::uint64_t{0};
  std::uint32_t last_page_ = 0;
};

// The folded constant of each distinct value text of one file. A map repeats the same few texts
// ("4", "\"wall\"") thousands of times; every text kept is one the file holds, so the cache grows
// with the file and no further.
using FoldCache = tsl::robin_map<std::string, Constant, quillet::constants::TextHash, std::equal_to<>>;

// The text gathered for a path, a name or a value: one buffer for the whole read, grown when
// needed and never shrunk, so that a byte goes in with a compare and a store.
class TextBuffer {
 public:
  void push(char c) {
    if (size_ == data_.size()) data_.resize(std::max<std::size_t>(64, 2 * data_.size()));
    data_[size_++] = c;
  }
  std::string_view view() const { return std::string_view(data_.data(), size_); }
  std::string text() const { return std::string(view()); }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

 private:
  std::string data_;
  std::size_t size_ = 0;
};

class Reader {
 public:
  std::expected<Map, Error> read(std::string_view bytes);
  Location location() const { return here_; }

 private:
  // The states inside an entry's list come last, from List on.
  enum class Part : std::uint8_t { Top, Key, List, Vars, Quoted };
  enum class Grid : std::uint8_t { Outside, X, Y, Z, Text };

  bool step(unsigned char c);
  bool dictionary_byte(unsigned char c);
  bool top_byte(unsigned char c);
  bool list_byte(unsigned char c);
  bool vars_byte(unsigned char c);
  bool quoted_byte(unsigned char c);
  bool key_letter(unsigned char c);
  bool close_key();
  void end_prefab();
  void take_name();
  bool evaluate();
  bool grid_byte(unsigned char c);
  bool coordinate_byte(unsigned char c);
  bool text_byte(unsigned char c);
  bool place_key();
  std::expected<Map, Error> finish();
  Location end_location() const;
  std::optional<std::string_view> dictionary_open() const;
  std::optional<std::string_view> grid_open() const;
  std::expected<void, Error> check_closed(std::optional<std::string_view> open) const;

  void append(unsigned char c) {
    if (buffer_.empty()) buffer_at_ = here_;
    buffer_.push(static_cast<char>(c));
  }
  bool fail(Error error) {
    error_ = std::move(error);
    return false;
  }
  bool fail(std::string message) { return fail(Error(here_, std::move(message))); }

  Map map_;
  std::optional<Error> error_;

  // The location of the byte being read; `at_line_end_` when the byte before it was a line feed.
  Location here_{MAP_FILE_ID, 1, 0};
  bool at_line_end_ = false;
  bool in_grid_ = false;

  // Dictionary phase.
  Part part_ = Part::Top;
  bool slash_ = false;
  bool comment_ = false;
  bool escape_ = false;
  bool skip_blank_ = false;
  bool entry_completed_ = false;
  bool name_pending_ = false;
  Key key_ = 0;
  std::size_t key_letters_ = 0;
  Location key_at_{};
  TextBuffer buffer_;
  Location buffer_at_{};
  std::string name_;
  Prefab prefab_;
  std::vector<Prefab> prefabs_;
  FoldCache folded_;

  // Grid phase. The row may stand one past MAX_COORDINATE after a text's last line feed, before
  // its closing quote takes it back.
  Grid grid_ = Grid::X;
  std::uint32_t accumulator_ = 0;
  std::uint32_t block_x_ = 0;
  std::uint32_t column_ = 0;
  std::uint32_t row_ = 0;
  std::uint32_t level_ = 0;
  std::uint32_t max_x_ = 0;
  std::uint32_t max_y_ = 0;
  std::uint32_t max_z_ = 0;
  bool first_line_ = true;
  Key grid_key_ = 0;
  std::size_t grid_letters_ = 0;
  TileStore tiles_;
};

std::expected<Map, Error> Reader::read(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::size_t i = 0;
  for (; i < bytes.size() && !in_grid_; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!step(c) || !dictionary_byte(c)) return std::unexpected(std::move(*error_));
  }
  if (!in_grid_) {
    TESSMAP_RETURN_IF_ERROR(check_closed(dictionary_open()));
    return std::move(map_);
  }
  for (; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!step(c) || !grid_byte(c)) return std::unexpected(std::move(*error_));
  }
  TESSMAP_RETURN_IF_ERROR(check_closed(grid_open()));
  return finish();
}

// What of the dictionary the text left open: a file cut short (a copy that stopped, a disk that
// filled) must not read as the map it began, nor as an empty one.
std::optional<std::string_view> Reader::dictionary_open() const {
  switch (part_) {
    case Part::Top: break;
    case Part::Key: return "a dictionary key";
    case Part::List: return "a prefab list";
    case Part::Vars: return "a var list";
    case Part::Quoted: return "a string";
  }
  // A key whose list has not begun.
  if (key_letters_ != 0) return "a dictionary entry";
  return std::nullopt;
}

// What of the grid the text left open.
std::optional<std::string_view> Reader::grid_open() const {
  switch (grid_) {
    case Grid::Outside: return std::nullopt;
    case Grid::X:
    case Grid::Y:
    case Grid::Z: return "map coordinates";
    case Grid::Text: return "a grid text";
  }
  return std::nullopt;
}

std::expected<void, Error> Reader::check_closed(std::optional<std::string_view> open) const {
  if (!open) return {};
  return std::unexpected(Error(end_location(), fmt::format("unexpected end of file inside {}", *open)));
}

// Moves the location onto the next byte. A file that passes the last line or column a location
// can name ends the read there, at the last place named, instead of wrapping.
bool Reader::step(unsigned char c) {
  if (at_line_end_) {
    if (here_.line == LAST_LINE) return fail(fmt::format("more than {} lines", LAST_LINE));
    ++here_.line;
    here_.column = 0;
    at_line_end_ = false;
  }
  if (here_.column == LAST_COLUMN) return fail(fmt::format("line longer than {} bytes", LAST_COLUMN));
  ++here_.column;
  at_line_end_ = c == '\n';
  return true;
}

// --- Dictionary ---

bool Reader::dictionary_byte(unsigned char c) {
  if (!DICTIONARY_SYNTAX[c] && part_ >= Part::List && !comment_) {
    // Text of a path, a name or a value; it ends an escape and a slash and is no skipped blank.
    slash_ = false;
    skip_blank_ = false;
    escape_ = false;
    append(c);
    return true;
  }
  // Line breaks and tabs never reach a key, a path, a name or a value, not even inside quotes.
  if (c == '\n' || c == '\r') {
    comment_ = false;
    slash_ = false;
    return true;
  }
  if (comment_ || c == '\t') return true;
  if (c == '/' && part_ != Part::Quoted) {
    if (slash_) {
      // The first '/' of the pair has already gone on as text.
      comment_ = true;
      return true;
    }
    slash_ = true;
  } else {
    slash_ = false;
  }

  switch (part_) {
    case Part::Top: return top_byte(c);
    case Part::Key: return c == '"' ? close_key() : key_letter(c);
    case Part::List: return list_byte(c);
    case Part::Vars: return vars_byte(c);
    case Part::Quoted: return quoted_byte(c);
  }
  return true;
}

// Outside any entry: a key or a list opens, or the grid begins; everything else passes.
bool Reader::top_byte(unsigned char c) {
  if (c == '"') {
    part_ = Part::Key;
    entry_completed_ = false;
  } else if (c == '(') {
    if (entry_completed_) {
      // The first group of coordinates after a whole entry starts the grid.
      in_grid_ = true;
      grid_ = Grid::X;
      accumulator_ = 0;
    } else {
      // A list without a key: its notes point at the list.
      if (key_letters_ == 0) key_at_ = here_;
      part_ = Part::List;
    }
  }
  return true;
}

// Between an entry's '(' and ')', outside braces: paths, and the prefabs they end.
bool Reader::list_byte(unsigned char c) {
  switch (c) {
    case '{':
      prefab_.path = support::utf8::from_utf8_or_latin1(buffer_.text());
      buffer_.clear();
      part_ = Part::Vars;
      return true;
    case ',': end_prefab(); return true;
    case ')':
      end_prefab();
      map_.dictionary.insert_or_assign(key_, std::move(prefabs_));
      prefabs_.clear();
      key_ = 0;
      key_letters_ = 0;
      entry_completed_ = true;
      part_ = Part::Top;
      return true;
    default: append(c); return true;
  }
}

// Between a prefab's braces, outside quotes: names, values and their separators.
bool Reader::vars_byte(unsigned char c) {
  const bool skip = std::exchange(skip_blank_, false);
  switch (c) {
    case ' ':
      if (!skip) append(c);
      return true;
    case '"':
      append(c);
      escape_ = false;
      part_ = Part::Quoted;
      return true;
    case '=':
      if (name_pending_) {
        append(c);
      } else {
        take_name();
        skip_blank_ = true;
      }
      return true;
    case ';':
      // A value without a name is folded all the same, so a stray ';' is an empty value.
      if (!evaluate()) return false;
      skip_blank_ = true;
      return true;
    case '}':
      if (name_pending_ && !evaluate()) return false;
      part_ = Part::List;
      return true;
    default: append(c); return true;
  }
}

// Inside a quoted value: everything is text, and a backslash escapes the byte after it.
bool Reader::quoted_byte(unsigned char c) {
  append(c);
  if (escape_) {
    escape_ = false;
  } else if (c == '\\') {
    escape_ = true;
  } else if (c == '"') {
    part_ = Part::Vars;
  }
  return true;
}

bool Reader::key_letter(unsigned char c) {
  auto next = read::advance_key(here_, key_, c);
  if (!next) return fail(std::move(next.error()));
  if (key_letters_ == MAX_KEY_LETTERS) return fail(fmt::format("key longer than {} letters", MAX_KEY_LETTERS));
  if (key_letters_ == 0) key_at_ = here_;
  key_ = *next;
  ++key_letters_;
  return true;
}

bool Reader::close_key() {
  if (key_letters_ == 0) return fail("empty key");
  if (map_.key_length != 0 && key_letters_ != map_.key_length)
    return fail(fmt::format("key of {} letter{} in a map of {}-letter keys", key_letters_, key_letters_ == 1 ? "" : "s",
                            map_.key_length));
  map_.key_length = static_cast<std::uint8_t>(key_letters_);
  part_ = Part::Top;
  return true;
}

// Ends the current prefab at a ',' or ')'. Text after a prefab's closing '}' stays in the buffer
// and begins the next prefab's path.
void Reader::end_prefab() {
  if (prefab_.path.empty() && !buffer_.empty()) {
    prefab_.path = support::utf8::from_utf8_or_latin1(buffer_.text());
    buffer_.clear();
  }
  prefabs_.push_back(std::move(prefab_));
  prefab_ = Prefab{};
}

void Reader::take_name() {
  std::string_view text = buffer_.view();
  while (!text.empty() && is_latin1_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  name_.assign(text);
  buffer_.clear();
  name_pending_ = true;
}

// Folds the buffer as the pending name's value. Equal texts fold to equal constants wherever they
// stand (only a failure names a place), so each distinct text is folded once per file.
bool Reader::evaluate() {
  const Constant* value = nullptr;
  const std::string_view text = buffer_.view();
  if (auto it = folded_.find(text); it != folded_.end()) {
    value = &it->second;
  } else {
    // An empty value has no first byte; it stands where it ends.
    const Location at = buffer_.empty() ? here_ : buffer_at_;
    quillet::constants::FoldResult folded = quillet::constants::evaluate_str(at, text);
    if (!folded) {
      DMError error = std::move(folded.error());
      std::string within = "within key: \"";
      within += key_text(FormatKey{key_, static_cast<std::uint8_t>(key_letters_)});
      within += '"';
      error.with_note(key_at_, std::move(within));
      return fail(std::move(error));
    }
    value = &folded_.emplace(std::string(text), std::move(*folded)).first->second;
  }
  prefab_.vars.insert_or_assign(support::utf8::from_utf8_or_latin1(name_), *value);
  name_.clear();
  name_pending_ = false;
  buffer_.clear();
  return true;
}

// --- Grid ---

bool Reader::grid_byte(unsigned char c) {
  switch (grid_) {
    case Grid::Outside:
      if (c == '"') {
        grid_ = Grid::Text;
      } else if (c == '(') {
        grid_ = Grid::X;
        accumulator_ = 0;
      }
      return true;
    case Grid::X:
    case Grid::Y:
    case Grid::Z: return coordinate_byte(c);
    case Grid::Text: return text_byte(c);
  }
  return true;
}

bool Reader::coordinate_byte(unsigned char c) {
  if (c >= '0' && c <= '9') {
    // Checked at every digit: a run of digits would otherwise pass any width of number.
    accumulator_ = accumulator_ * 10 + (c - '0');
    if (accumulator_ > MAX_COORDINATE) return fail("map too large");
    return true;
  }
  if (c == ',') {
    if (grid_ == Grid::X) {
      block_x_ = column_ = accumulator_;
      max_x_ = std::max(max_x_, accumulator_);
      grid_ = Grid::Y;
    } else if (grid_ == Grid::Y) {
      row_ = accumulator_;
      max_y_ = std::max(max_y_, accumulator_);
      grid_ = Grid::Z;
    } else {
      return fail("Incorrect number of coordinates");
    }
    accumulator_ = 0;
    return true;
  }
  if (c == ')') {
    if (grid_ != Grid::Z) return fail("Incorrect number of coordinates");
    level_ = accumulator_;
    max_z_ = std::max(max_z_, accumulator_);
    accumulator_ = 0;
    grid_ = Grid::Outside;
    return true;
  }
  return fail(fmt::format("bad digit {} in map coordinate", c));
}

// A text's first line of keys lies on its block's y, each further line one row lower. A key split
// by a line break or by the end of its text goes on in what follows.
bool Reader::text_byte(unsigned char c) {
  switch (c) {
    case '\r': return true;
    case '\n':
      if (first_line_) {
        first_line_ = false;
      } else {
        if (row_ > MAX_COORDINATE) return fail("map too large");
        ++row_;
      }
      column_ = block_x_;
      return true;
    case '"':
      // A block at y 0 whose text holds no line break would end above the first row.
      if (row_ == 0) return fail("grid text ends on row -1");
      --row_;
      first_line_ = true;
      grid_ = Grid::Outside;
      return true;
    default: {
      auto next = read::advance_key(here_, grid_key_, c);
      if (!next) return fail(std::move(next.error()));
      grid_key_ = *next;
      ++grid_letters_;
      if (grid_letters_ != map_.key_length) return true;
      return place_key();
    }
  }
}

bool Reader::place_key() {
  if (column_ > MAX_COORDINATE || row_ > MAX_COORDINATE) return fail("map too large");
  if (!tiles_.insert(column_, row_, level_, grid_key_))
    return fail(fmt::format("multiple entries for ({}, {}, {})", column_, row_, level_));
  max_x_ = std::max(max_x_, column_);
  ++column_;
  grid_key_ = 0;
  grid_letters_ = 0;
  return true;
}

// Where a missing tile is reported: the last byte, or the start of the line after a final line
// feed (a line that a location can still name).
Location Reader::end_location() const {
  if (at_line_end_ && here_.line < LAST_LINE) return Location{MAP_FILE_ID, here_.line + 1, 0};
  return here_;
}

std::expected<Map, Error> Reader::finish() {
  const std::uint32_t cols = max_x_;
  const std::uint32_t rows = std::max(max_y_, row_);
  const std::uint32_t levels = max_z_;
  const std::uint64_t tiles = std::uint64_t{cols} * rows * levels;
  if (cols > MAX_COORDINATE || rows > MAX_COORDINATE || levels > MAX_COORDINATE || tiles > MAX_TILES)
    return std::unexpected(Error(here_, "map too large"));

  auto in_shape = [&](std::uint32_t c, std::uint32_t r, std::uint32_t l) {
    return c >= 1 && c <= cols && r >= 1 && r <= rows && l >= 1 && l <= levels;
  };
  std::uint64_t placed = 0;
  tiles_.for_each([&](std::uint32_t c, std::uint32_t r, std::uint32_t l, Key) { placed += in_shape(c, r, l); });

  if (placed < tiles) {
    // The last missing tile in level, row, column order lies among the last placed + 1 tiles, so
    // it is found without building the grid.
    for (std::uint32_t l = levels; l >= 1; --l) {
      for (std::uint32_t r = rows; r >= 1; --r) {
        for (std::uint32_t c = cols; c >= 1; --c) {
          if (!tiles_.contains(c, r, l))
            return std::unexpected(Error(end_location(), fmt::format("no value for tile ({}, {}, {})", c, r, l)));
        }
      }
    }
  }

  // Every tile of the shape holds exactly one key, so one pass over the stored keys fills the grid.
  map_.grid = Grid3<Key>(levels, rows, cols);
  tiles_.for_each([&](std::uint32_t c, std::uint32_t r, std::uint32_t l, Key key) {
    if (in_shape(c, r, l)) map_.grid(l - 1, r - 1, c - 1) = key;
  });
  return std::move(map_);
}

}  // namespace

std::string key_text(FormatKey key) {
  if (key.width < 3) {
    unsigned limit = 1;
    for (unsigned i = 0; i < key.width; ++i) limit *= KEY_BASE;
    if (key.key >= limit) support::fatal("Attempted to format an out-of-range key");
  }
  // Past three letters the high digits are zero: 52^3 already exceeds every key.
  std::string out(key.width, KEY_ALPHABET[0]);
  unsigned value = key.key;
  for (std::size_t i = out.size(); i-- > 0 && value != 0;) {
    out[i] = KEY_ALPHABET[value % KEY_BASE];
    value /= KEY_BASE;
  }
  return out;
}

bool operator==(const Prefab& a, const Prefab& b) {
  return a.path == b.path && quillet::constants::same_vars(a.vars, b.vars);
}

std::expected<Map, Error> Map::from_file(const std::filesystem::path& path) {
  // The file's bytes may not fit in memory, though within the limit.
  std::string bytes;
  try {
    TESSMAP_ASSIGN_OR_RETURN(bytes, quillet::lexer::buffer_file(MAP_FILE_ID, path, MAX_MAP_FILE_BYTES));
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error(Location{MAP_FILE_ID, 1, 1}, "out of memory reading the map"));
  }
  return read::parse_map(bytes);
}

namespace read {

std::expected<Key, Error> advance_key(Location location, Key key, std::uint8_t letter) {
  const std::uint8_t digit = KEY_DIGITS[letter];
  if (digit == NOT_A_DIGIT) {
    std::string message = "Not a base-52 character: ";
    support::debug::write_quoted_char(message, letter);
    return std::unexpected(Error(location, std::move(message)));
  }
  const unsigned next = unsigned{key} * KEY_BASE + digit;
  if (next > std::numeric_limits<Key>::max()) return std::unexpected(Error(location, "Key overflow, max is 'ymo'"));
  return static_cast<Key>(next);
}

std::expected<Map, Error> parse_map(std::string_view bytes) {
  Reader reader;
  try {
    return reader.read(bytes);
  } catch (const std::bad_alloc&) {
    // The grid is bounded by MAX_TILES and everything else by the file's size, but the process
    // may still run short; that ends this read, not the program.
    return std::unexpected(Error(reader.location(), "out of memory reading the map"));
  }
}

}  // namespace read

}  // namespace tessmap::dmm
