#pragma once

// A sprite is one drawable of a render: which icon file and state, tinted how, shifted by how many
// pixels, facing which way, and on which plane and layer. The renderer builds one per atom per
// tile from the atom's vars (tessmap/atom.hpp); passes adjust it or add more; all are then sorted
// by plane and layer and drawn.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessmap::sprite {

/// The pixels of one tile's side: a sprite's offsets and frames are in these pixels.
inline constexpr std::uint32_t TILE_SIZE = 32;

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

/// A number as a layer: the whole part is its floor, saturated to 16 bits; the fraction is worked
/// out in 32-bit floats as the game does, so that tiny negative fractions round the same way.
/// NaN gives 0 for either part.
Layer layer_from_float(float value);

/// An 8-bit red, green and blue.
using Rgb = std::array<std::uint8_t, 3>;

/// The colour of one of the platform's colour names (exact, case-sensitive), or nothing.
std::optional<Rgb> html_color(std::string_view name);

}  // namespace tessmap::sprite
