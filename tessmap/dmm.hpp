#pragma once

// The map model and the reader of `.dmm` map files. A map file has a dictionary that gives short
// base-52 letter keys their lists of prefabs (a type path with var overrides), then grid blocks that
// spell out which key stands on each tile. A loaded map is only read: by the renderer, which walks
// the dictionary and the grid of one level, and by the map commands.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/base/location.hpp"
#include "quillet/constants/constants.hpp"
#include "tessmap/error.hpp"

namespace tessmap::dmm {

/// A map key: its letters read as base-52 digits, most significant first (a-z are 0-25, A-Z
/// 26-51), so "aa" is 0, "ab" 1 and "ba" 52.
using Key = std::uint16_t;

/// The file number of every location the reader gives: a map is not a registered source file.
inline constexpr quillet::error::FileId MAP_FILE_ID = 0xFFFF;

/// A key written as `width` letters (keys wider than three letters begin with a's).
struct FormatKey {
  Key key;
  std::uint8_t width;
};

/// The letters of a key. A width below 3 with a key that does not fit it is an invariant
/// violation ("Attempted to format an out-of-range key").
std::string key_text(FormatKey key);

/// One object of a dictionary entry: the type path as the map spells it (possibly empty, never
/// looked up by the reader) and its var overrides. A var named twice keeps its first position and
/// takes the later value.
struct Prefab {
  std::string path;
  quillet::constants::PopVars vars;

  /// The same path bytes and the same vars with equal values, in any order.
  friend bool operator==(const Prefab& a, const Prefab& b);
};

/// The size of a map in tiles: columns (x), rows (y) and levels (z).
struct MapSize {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t z = 0;

  friend bool operator==(const MapSize&, const MapSize&) = default;
};

/// A dense three-dimensional array of shape (levels, rows, columns), the column index fastest.
template <class T>
class Grid3 {
 public:
  Grid3() = default;
  /// A grid of the given shape, every element value-initialised.
  Grid3(std::uint32_t levels, std::uint32_t rows, std::uint32_t cols)
      : levels_(levels), rows_(rows), cols_(cols), data_(static_cast<std::size_t>(levels) * rows * cols) {}

  std::uint32_t levels() const { return levels_; }
  std::uint32_t rows() const { return rows_; }
  std::uint32_t cols() const { return cols_; }

  /// The element at 0-based (level, row, column), all in range.
  const T& operator()(std::uint32_t level, std::uint32_t row, std::uint32_t col) const {
    return data_[index(level, row, col)];
  }
  T& operator()(std::uint32_t level, std::uint32_t row, std::uint32_t col) { return data_[index(level, row, col)]; }

  /// One level as rows by columns, row-major.
  std::span<const T> level(std::uint32_t level) const {
    std::size_t size = static_cast<std::size_t>(rows_) * cols_;
    return std::span<const T>(data_).subspan(level * size, size);
  }

  /// Every element, level by level, row by row.
  std::span<const T> data() const { return data_; }
  std::span<T> data() { return data_; }

 private:
  std::size_t index(std::uint32_t level, std::uint32_t row, std::uint32_t col) const {
    return (static_cast<std::size_t>(level) * rows_ + row) * cols_ + col;
  }

  std::uint32_t levels_ = 0;
  std::uint32_t rows_ = 0;
  std::uint32_t cols_ = 0;
  std::vector<T> data_;
};

/// A two-dimensional view of one level: rows by columns, row 0 the northernmost.
class LevelView {
 public:
  LevelView(std::span<const Key> keys, std::uint32_t rows, std::uint32_t cols)
      : keys_(keys), rows_(rows), cols_(cols) {}

  std::uint32_t rows() const { return rows_; }
  std::uint32_t cols() const { return cols_; }
  /// The key at 0-based (row, column).
  Key at(std::uint32_t row, std::uint32_t col) const { return keys_[static_cast<std::size_t>(row) * cols_ + col]; }

 private:
  std::span<const Key> keys_;
  std::uint32_t rows_;
  std::uint32_t cols_;
};

/// A loaded map, owned by the job that loaded it.
///
/// The grid's element [z-1][r-1][x-1] is the tile at column x, text row r and level z, all from 1.
/// Text rows count from the top of the map's text, so row 1 is the northernmost; the platform's y
/// coordinate (1 at the southern edge) is rows + 1 - r.
class Map {
 public:
  /// The letters of every key of the file; 0 until the first dictionary key is read.
  std::uint8_t key_length = 0;
  /// Key to its prefabs in file order; iterated in ascending key order.
  std::map<Key, std::vector<Prefab>> dictionary;
  /// The key of every tile.
  Grid3<Key> grid;

  /// Reads a whole map file: a regular file of at most MAX_MAP_FILE_BYTES. Running out of memory
  /// is this map's error, not the program's end.
  static std::expected<Map, Error> from_file(const std::filesystem::path& path);

  /// Columns, rows and levels.
  MapSize size() const { return MapSize{grid.cols(), grid.rows(), grid.levels()}; }
  /// The key at 0-based (level, text row, column), all in range.
  Key key_at(std::uint32_t level, std::uint32_t row, std::uint32_t col) const { return grid(level, row, col); }
  /// The 0-based level as rows by columns.
  LevelView level(std::uint32_t level) const { return LevelView(grid.level(level), grid.rows(), grid.cols()); }
  /// The prefabs of a key, or nothing when the dictionary does not define it.
  const std::vector<Prefab>* prefabs(Key key) const {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
  }
};

/// The largest coordinate a map may name on any axis, and the largest column or row a key of its
/// grid text may stand on: real maps stay below 1000, and the bound keeps every count of tiles and
/// every digit run from passing the 16 bits of a tile's place.
inline constexpr std::uint64_t MAX_COORDINATE = 65535;

/// The most tiles a map's grid may hold (about 30 times the largest real map): beyond it a
/// hostile file could ask for gigabytes from a few bytes.
inline constexpr std::uint64_t MAX_TILES = std::uint64_t{1} << 24;

/// The largest map file read: 256 MiB, some fifteen times the largest real map and room for the
/// grid of MAX_TILES tiles. It keeps a path that names something endless (a link to a device)
/// from taking all memory.
inline constexpr std::size_t MAX_MAP_FILE_BYTES = std::size_t{256} << 20;

/// The most letters a key may have: its letter count is kept in 8 bits.
inline constexpr std::size_t MAX_KEY_LETTERS = 255;

namespace read {

/// One letter more of a key: key x 52 + the letter's digit, or "Not a base-52 character: " with
/// the letter's character debug form, or "Key overflow, max is 'ymo'" when it does not fit 16 bits;
/// errors are located at `location`.
std::expected<Key, Error> advance_key(quillet::error::Location location, Key key, std::uint8_t letter);

/// Reads a map from the bytes of a file (a leading byte-order mark is skipped and not counted).
std::expected<Map, Error> parse_map(std::string_view bytes);

}  // namespace read

}  // namespace tessmap::dmm

/// A key shows as its letters.
template <>
struct fmt::formatter<tessmap::dmm::FormatKey> : fmt::formatter<std::string_view> {
  auto format(const tessmap::dmm::FormatKey& k, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(tessmap::dmm::key_text(k), ctx);
  }
};
