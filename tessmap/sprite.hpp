#pragma once

// A sprite is one drawable of a render: which icon file and state, tinted how, shifted by how many
// pixels, facing which way, and on which plane and layer. The renderer builds one per atom per
// tile; passes adjust it or add more; all are then sorted by plane and layer and drawn.

#include <compare>
#include <cstdint>
#include <string_view>

namespace tessmap::minimap {

/// A drawing layer as signed 16.16 fixed point: `whole` + `fraction` / 65536. Layers compare by
/// the whole part, then the fraction, which is their numeric order.
struct Layer {
  std::int16_t whole = 0;
  std::uint16_t fraction = 0;

  friend constexpr auto operator<=>(const Layer&, const Layer&) = default;
};

/// The eight DM directions with their DM values.
enum class Dir : std::uint8_t {
  North = 1,
  South = 2,
  East = 4,
  Northeast = 5,
  Southeast = 6,
  West = 8,
  Northwest = 9,
  Southwest = 10,
};

/// The colour of an untinted sprite: every channel, alpha included, at 255.
inline constexpr std::uint32_t OPAQUE_WHITE = 0xFFFFFFFFu;

/// One drawable. The texts borrow from the map's or the object tree's constants, from static texts
/// of the passes, or from the render's scratch arena: a sprite never outlives its render.
struct Sprite {
  /// The icon file's path as written in DM; empty means no icon.
  std::string_view icon;
  /// The icon state's name; may be empty (the state named "").
  std::string_view icon_state;
  /// RGBA multiplier: red in the low byte, then green, blue, and alpha in the high byte.
  std::uint32_t color = OPAQUE_WHITE;
  /// Pixel offset, east positive.
  std::int32_t ofs_x = 0;
  /// Pixel offset, north positive.
  std::int32_t ofs_y = 0;
  /// The first sort key.
  std::int32_t plane = 0;
  /// The second sort key.
  Layer layer;
  Dir dir = Dir::South;

  friend bool operator==(const Sprite&, const Sprite&) = default;
};

}  // namespace tessmap::minimap
