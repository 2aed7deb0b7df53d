// The `.dmm` reader: one pass over the file's bytes, first through the dictionary (keys and their
// prefab lists, var values folded by `evaluate_str`), then through the grid blocks, whose keys are
// gathered by tile and copied into the dense grid at the end.

#include "tessmap/dmm.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include "quillet/constants_fold.hpp"
#include "quillet/debug_form.hpp"
#include "quillet/fatal.hpp"
#include "quillet/lexer.hpp"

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

// White space as Latin-1 reads it, trimmed from the end of a var name.
bool is_latin1_space(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0; }

// A tile's column, row and level (each at most MAX_COORDINATE) in 48 bits, and the key standing
// there in the 16 bits below them: one word per tile, so the set of tiles read so far stays small.
using TileEntry = std::uint64_t;

constexpr TileEntry tile_entry(std::uint32_t column, std::uint32_t row, std::uint32_t level, Key key) {
  return (static_cast<std::uint64_t>(level) << 48) | (static_cast<std::uint64_t>(row) << 32) |
         (static_cast<std::uint64_t>(column) << 16) | key;
}
constexpr std::uint32_t entry_column(TileEntry e) { return static_cast<std::uint32_t>((e >> 16) & 0xFFFF); }
constexpr std::uint32_t entry_row(TileEntry e) { return static_cast<std::uint32_t>((e >> 32) & 0xFFFF); }
constexpr std::uint32_t entry_level(TileEntry e) { return static_cast<std::uint32_t>(e >> 48); }
constexpr Key entry_key(TileEntry e) { return static_cast<Key>(e & 0xFFFF); }

// Tile entries hash and compare by their place alone, so the set finds the key already at a tile.
struct TilePlaceHash {
  std::size_t operator()(TileEntry e) const noexcept {
    std::uint64_t x = e >> 16;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
  }
};
struct TilePlaceEqual {
  bool operator()(TileEntry a, TileEntry b) const noexcept { return (a >> 16) == (b >> 16); }
};
using TileSet = tsl::robin_set<TileEntry, TilePlaceHash, TilePlaceEqual>;

// The folded constant of each distinct value text of one file. A map repeats the same few texts
// ("4", "\"wall\"") thousands of times; every text kept is one the file holds, so the cache grows
// with the file and no further.
using FoldCache = tsl::robin_map<std::string, Constant, quillet::constants::TextHash, std::equal_to<>>;

class Reader {
 public:
  std::expected<Map, DMError> read(std::string_view bytes);
  Location location() const { return here_; }

 private:
  enum class Part : std::uint8_t { Top, Key, List, Vars, Quoted };
  enum class Grid : std::uint8_t { Outside, X, Y, Z, Text };

  bool step(unsigned char c);
  bool dictionary_byte(unsigned char c);
  bool key_letter(unsigned char c);
  bool close_key();
  void end_prefab();
  void take_name();
  bool evaluate();
  bool grid_byte(unsigned char c);
  bool coordinate_byte(unsigned char c);
  bool text_byte(unsigned char c);
  bool place_key();
  std::expected<Map, DMError> finish();
  Location end_location() const;

  void append(unsigned char c) {
    if (buffer_.empty()) buffer_at_ = here_;
    buffer_.push_back(static_cast<char>(c));
  }
  bool fail(DMError error) {
    error_ = std::move(error);
    return false;
  }
  bool fail(std::string message) { return fail(DMError(here_, std::move(message))); }

  Map map_;
  std::optional<DMError> error_;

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
  std::string buffer_;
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
  TileSet tiles_;
};

std::expected<Map, DMError> Reader::read(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (!step(c)) return std::unexpected(std::move(*error_));
    bool ok = in_grid_ ? grid_byte(c) : dictionary_byte(c);
    if (!ok) return std::unexpected(std::move(*error_));
  }
  if (!in_grid_) return std::move(map_);
  return finish();
}

// Moves the location onto the next byte. A location holds a 32-bit line and a 16-bit column; a
// file that passes either ends the read at the last place a location can name, never wrapping.
bool Reader::step(unsigned char c) {
  if (at_line_end_) {
    if (here_.line == std::numeric_limits<std::uint32_t>::max()) return fail("more than 4294967295 lines");
    ++here_.line;
    here_.column = 0;
    at_line_end_ = false;
  }
  if (here_.column == std::numeric_limits<std::uint16_t>::max()) return fail("line longer than 65535 bytes");
  ++here_.column;
  at_line_end_ = c == '\n';
  return true;
}

// --- Dictionary ---

bool Reader::dictionary_byte(unsigned char c) {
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
    case Part::Top:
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

    case Part::Key:
      return c == '"' ? close_key() : key_letter(c);

    case Part::List:
      switch (c) {
        case '{':
          prefab_.path = quillet::lexer::from_utf8_or_latin1(buffer_);
          buffer_.clear();
          part_ = Part::Vars;
          return true;
        case ',':
          end_prefab();
          return true;
        case ')':
          end_prefab();
          map_.dictionary.insert_or_assign(key_, std::move(prefabs_));
          prefabs_.clear();
          key_ = 0;
          key_letters_ = 0;
          entry_completed_ = true;
          part_ = Part::Top;
          return true;
        default:
          append(c);
          return true;
      }

    case Part::Vars: {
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
        default:
          append(c);
          return true;
      }
    }

    case Part::Quoted:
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
    prefab_.path = quillet::lexer::from_utf8_or_latin1(buffer_);
    buffer_.clear();
  }
  prefabs_.push_back(std::move(prefab_));
  prefab_ = Prefab{};
}

void Reader::take_name() {
  std::size_t end = buffer_.size();
  while (end > 0 && is_latin1_space(static_cast<unsigned char>(buffer_[end - 1]))) --end;
  name_.assign(buffer_, 0, end);
  buffer_.clear();
  name_pending_ = true;
}

// Folds the buffer as the pending name's value. Equal texts fold to equal constants wherever they
// stand (only a failure names a place), so each distinct text is folded once per file.
bool Reader::evaluate() {
  const Constant* value = nullptr;
  if (auto it = folded_.find(std::string_view(buffer_)); it != folded_.end()) {
    value = &it->second;
  } else {
    // An empty value has no first byte; it stands where it ends.
    const Location at = buffer_.empty() ? here_ : buffer_at_;
    quillet::constants::FoldResult folded = quillet::constants::evaluate_str(at, buffer_);
    if (!folded) {
      DMError error = std::move(folded.error());
      std::string within = "within key: \"";
      within += key_text(FormatKey{key_, static_cast<std::uint8_t>(key_letters_)});
      within += '"';
      error.with_note(key_at_, std::move(within));
      return fail(std::move(error));
    }
    value = &folded_.emplace(buffer_, std::move(*folded)).first->second;
  }
  prefab_.vars.insert_or_assign(quillet::lexer::from_utf8_or_latin1(name_), *value);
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
    case Grid::Z:
      return coordinate_byte(c);
    case Grid::Text:
      return text_byte(c);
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
    case '\r':
      return true;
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
  auto [it, inserted] = tiles_.insert(tile_entry(column_, row_, level_, grid_key_));
  if (!inserted) return fail(fmt::format("multiple entries for ({}, {}, {})", column_, row_, level_));
  max_x_ = std::max(max_x_, column_);
  ++column_;
  grid_key_ = 0;
  grid_letters_ = 0;
  return true;
}

// Where a missing tile is reported: the last byte, or the start of the line after a final line
// feed (a line that a location can still name).
Location Reader::end_location() const {
  if (at_line_end_ && here_.line < std::numeric_limits<std::uint32_t>::max())
    return Location{MAP_FILE_ID, here_.line + 1, 0};
  return here_;
}

std::expected<Map, DMError> Reader::finish() {
  const std::uint32_t cols = max_x_;
  const std::uint32_t rows = std::max(max_y_, row_);
  const std::uint32_t levels = max_z_;
  const std::uint64_t tiles = std::uint64_t{cols} * rows * levels;
  if (cols > MAX_COORDINATE || rows > MAX_COORDINATE || levels > MAX_COORDINATE || tiles > MAX_TILES)
    return std::unexpected(DMError(here_, "map too large"));

  auto in_shape = [&](std::uint32_t c, std::uint32_t r, std::uint32_t l) {
    return c >= 1 && c <= cols && r >= 1 && r <= rows && l >= 1 && l <= levels;
  };
  std::uint64_t placed = 0;
  for (TileEntry e : tiles_) placed += in_shape(entry_column(e), entry_row(e), entry_level(e));

  if (placed < tiles) {
    // The last missing tile in level, row, column order lies among the last placed + 1 tiles, so
    // it is found without building the grid.
    for (std::uint32_t l = levels; l >= 1; --l) {
      for (std::uint32_t r = rows; r >= 1; --r) {
        for (std::uint32_t c = cols; c >= 1; --c) {
          if (!tiles_.contains(tile_entry(c, r, l, 0)))
            return std::unexpected(
                DMError(end_location(), fmt::format("no value for tile ({}, {}, {})", c, r, l)));
        }
      }
    }
  }

  // Every tile of the shape holds exactly one key, so one pass over the entries fills the grid.
  map_.grid = Grid3<Key>(levels, rows, cols);
  for (TileEntry e : tiles_) {
    const std::uint32_t c = entry_column(e), r = entry_row(e), l = entry_level(e);
    if (in_shape(c, r, l)) map_.grid(l - 1, r - 1, c - 1) = entry_key(e);
  }
  return std::move(map_);
}

}  // namespace

std::string key_text(FormatKey key) {
  if (key.width < 3) {
    unsigned limit = 1;
    for (unsigned i = 0; i < key.width; ++i) limit *= KEY_BASE;
    if (key.key >= limit) quillet::fatal("Attempted to format an out-of-range key");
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

std::expected<Map, DMError> Map::from_file(const std::filesystem::path& path) {
  auto bytes = quillet::lexer::buffer_file(MAP_FILE_ID, path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return read::parse_map(*bytes);
}

namespace read {

std::expected<Key, DMError> advance_key(Location location, Key key, std::uint8_t letter) {
  const std::uint8_t digit = KEY_DIGITS[letter];
  if (digit == NOT_A_DIGIT) {
    std::string message = "Not a base-52 character: ";
    quillet::debug::write_quoted_char(message, letter);
    return std::unexpected(DMError(location, std::move(message)));
  }
  const unsigned next = unsigned{key} * KEY_BASE + digit;
  if (next > std::numeric_limits<Key>::max()) return std::unexpected(DMError(location, "Key overflow, max is 'ymo'"));
  return static_cast<Key>(next);
}

std::expected<Map, DMError> parse_map(std::string_view bytes) {
  Reader reader;
  try {
    return reader.read(bytes);
  } catch (const std::bad_alloc&) {
    // The grid is bounded by MAX_TILES and everything else by the file's size, but the process
    // may still run short; that ends this read, not the program.
    return std::unexpected(DMError(reader.location(), "out of memory reading the map"));
  }
}

}  // namespace read

}  // namespace tessmap::dmm
