#pragma once

// Icon metadata: the "Description" text of a `.dmi` icon file, which says how its sheet (a PNG
// image holding every frame side by side) is cut: the size of one frame and, per icon state, its
// name, direction count, frame count and animation settings. The renderer looks a state up by name
// and a frame's pixel rectangle up by its index in the sheet.
//
// Sheet layout: frame images are numbered from 0 left to right, then top to bottom, as many to a
// row as whole frame widths fit in the sheet's width. A state's images are grouped by animation
// frame (frame 0 in all its directions, then frame 1, ...); within a group the directions come as
// south, north, east, west, then south-east, south-west, north-east, north-west.
//
// Indices and offsets are 64-bit and saturate: a frame count beyond any real sheet then gives a
// rectangle that leaves the sheet (which the caller skips) instead of wrapping onto a wrong frame.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/io_error.hpp"

namespace quillet::dmi {

/// How many directions a state has: metadata values 1, 4 and 8.
enum class Dirs : std::uint8_t { One = 1, Four = 4, Eight = 8 };

/// The number of directions of `dirs`.
constexpr std::uint64_t dir_count(Dirs dirs) { return static_cast<std::uint64_t>(dirs); }

/// The frames of a state: `One` when no count was given, `Count` n, or one delay per frame.
struct Frames {
  struct One {
    friend bool operator==(One, One) = default;
  };
  struct Count {
    std::uint64_t n;
    friend bool operator==(Count, Count) = default;
  };
  struct Delays {
    std::vector<float> delays;
    friend bool operator==(const Delays&, const Delays&) = default;
  };

  std::variant<One, Count, Delays> value;

  /// 1, n or the number of delays.
  std::uint64_t count() const;

  friend bool operator==(const Frames&, const Frames&) = default;
};

/// One icon state of a sheet.
struct State {
  /// The name without its quotes (may be empty).
  std::string name;
  Frames frames;
  /// The sheet index of the state's first frame image: the images of all earlier states.
  std::uint64_t offset = 0;
  std::uint32_t loop = 0;
  /// The number of earlier states of the same name.
  std::uint32_t occurrence = 0;
  bool movement = false;
  bool rewind = false;
  Dirs dirs = Dirs::One;

  /// The number of frame images: frame count times direction count (saturating).
  std::uint64_t image_count() const;

  /// The sheet index of the first animation frame facing `dir` (a DM direction flag: north 1,
  /// south 2, east 4, west 8, diagonals as sums). Directions a state does not have face south.
  std::uint64_t index_of_dir(std::uint8_t dir) const;
};

/// A frame's pixel rectangle in a sheet. The position is 64-bit: a frame beyond the last row, or
/// one that no row holds, lies outside any sheet a 32-bit size can describe.
struct Rect {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  /// True when the rectangle lies wholly inside a sheet of the given size.
  bool inside(std::uint32_t sheet_width, std::uint32_t sheet_height) const {
    return width <= sheet_width && x <= sheet_width - width && height <= sheet_height && y <= sheet_height - height;
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

/// Orders (name, occurrence) keys, and lets a name be looked up as a view without a copy.
struct StateKeyLess {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const std::pair<A, std::uint32_t>& a, const std::pair<B, std::uint32_t>& b) const {
    return std::pair<std::string_view, std::uint32_t>(a.first, a.second) <
           std::pair<std::string_view, std::uint32_t>(b.first, b.second);
  }
};

/// The parsed Description of an icon file.
struct Metadata {
  /// The size of one frame in pixels.
  std::uint32_t width = 32;
  std::uint32_t height = 32;
  /// The states in file order.
  std::vector<State> states;
  /// (name, occurrence) to the state's position in `states`.
  std::map<std::pair<std::string, std::uint32_t>, std::size_t, StateKeyLess> state_names;

  /// The first state named `name`, or null.
  const State* state_by_name(std::string_view name) const;

  /// The rectangle of frame image `index` in a sheet `sheet_width` pixels wide. When no frame fits
  /// in a row (a frame width of 0 or wider than the sheet) the rectangle lies at x = UINT64_MAX,
  /// outside every sheet.
  Rect frame_rect(std::uint64_t index, std::uint32_t sheet_width) const;
};

/// Parses a Description text. An empty text gives the default metadata (32 by 32, no states).
/// Fails on a wrong header and on every malformed line, with a message naming the line.
[[nodiscard]] std::expected<Metadata, support::IoError> parse_metadata(std::string_view text);

}  // namespace quillet::dmi
