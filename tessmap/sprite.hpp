#pragma once

// A sprite is one drawable of a render: which icon file and state, tinted how, shifted by how many
// pixels, facing which way, and on which plane and layer. The renderer builds one per atom per
// tile; passes adjust it or add more; all are then sorted by plane and layer and drawn.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#include "quillet/constants.hpp"

namespace quillet::objtree {
class TypeRef;
}

namespace tessmap::render_passes {
struct Atom;
}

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

  /// The sprite of an atom's vars (its prefab's, then its type chain's) or of a type's own chain:
  /// icon, state, colour and alpha, offsets, direction, plane and layer. A plane or layer that is
  /// not a number is reported on standard error each time, and taken as 0 or 2.
  static Sprite from_vars(const render_passes::Atom& atom);
  static Sprite from_vars(const quillet::objtree::TypeRef& type);
  /// The sprite `from_vars` builds, when it would report nothing; else nothing, and no report.
  static std::optional<Sprite> quiet_from_vars(const render_passes::Atom& atom);
};

/// The values of the vars a sprite is built from, each found once: a type's up its parent chain,
/// then an atom's prefab's in place of those it sets. Many atoms share a type, and building their
/// sprites from its values saves walking its chain again for each.
class SpriteVars {
 public:
  /// How many vars a sprite is built from.
  static constexpr std::size_t COUNT = 13;

  /// The values of a type's chain.
  static SpriteVars of(const quillet::objtree::TypeRef& type);
  /// These values, with those the prefab sets in their place (none for null).
  SpriteVars with(const quillet::constants::PopVars* prefab) const;
  /// The sprite `Sprite::from_vars` builds of an atom with these values, when it would report
  /// nothing; else nothing, and no report.
  std::optional<Sprite> quiet_sprite() const;

 private:
  std::array<const quillet::constants::Constant*, COUNT> values_{};
};

/// A number as a layer: the whole part is its floor, saturated to 16 bits; the fraction is worked
/// out in 32-bit floats as the game does, so that tiny negative fractions round the same way.
/// NaN gives 0 for either part.
Layer layer_from_float(float value);

/// The `layer` var of an atom or a type as a layer; not a number: reported, and layer 2.
Layer layer_of(const render_passes::Atom& atom);
Layer layer_of(const quillet::objtree::TypeRef& type);

/// An 8-bit red, green and blue.
using Rgb = std::array<std::uint8_t, 3>;

/// The colour of one of the platform's colour names (exact, case-sensitive), or nothing.
std::optional<Rgb> html_color(std::string_view name);

}  // namespace tessmap::minimap
