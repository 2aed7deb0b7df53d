#pragma once

// Map objects during a render, and what their vars say. An atom is one object of a map tile (or
// one a pass made from a type): its type in the object tree and the var overrides of the prefab
// it came from. Its vars are read with the prefab's values first, then up the type's parent
// chain; the sprite the renderer draws of it is built from those vars.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "quillet/constants/constants.hpp"
#include "quillet/objtree/objtree.hpp"
#include "tessmap/sprite.hpp"

namespace tessmap::atom {

/// One map object during a render. It owns nothing: it borrows from the map, the object tree and
/// the render's arena, and lives no longer than the render.
struct Atom {
  /// The var overrides of the map prefab it came from; null for atoms a pass made from a type.
  const quillet::constants::PopVars* prefab = nullptr;
  /// Its type in the render's object tree.
  quillet::objtree::TypeRef type;
  /// The default sprite while atoms are filtered and expanded; the renderer builds the real one
  /// per tile.
  sprite::Sprite sprite;

  /// An atom of a type alone, with no prefab vars.
  explicit Atom(quillet::objtree::TypeRef t) : type(t) {}
  /// An atom of a map prefab's vars and its type.
  Atom(const quillet::constants::PopVars* vars, quillet::objtree::TypeRef t) : prefab(vars), type(t) {}

  /// The value of a var: the prefab's when it sets the name, else that of the type chain (see the
  /// free `get_var`).
  const quillet::constants::Constant& get_var(std::string_view name) const;
};

/// The value of a var on a type: the first type up the parent chain whose own vars hold the name
/// decides, even when that var has no folded constant (the result is then null). Null when no
/// type holds the name.
const quillet::constants::Constant& get_var(const quillet::objtree::TypeRef& type, std::string_view name);

/// The 3 by 3 block of atom lists around a tile: row 0 north, column 0 west, the middle cell the
/// tile itself. Cells outside the level point at one shared empty list.
struct Neighborhood {
  std::array<std::array<const std::vector<Atom>*, 3>, 3> cells;

  /// The shared empty list of cells outside the level.
  static const std::vector<Atom>& empty_cell();

  /// A neighbourhood whose every cell is the empty list.
  Neighborhood();

  /// The atoms at (row, column) of the block.
  const std::vector<Atom>& at(std::size_t row, std::size_t col) const { return *cells[row][col]; }
};

/// True when `path` lies under `parent`: `parent` without its trailing '/'s is a prefix of `path`
/// followed by the end of the text or by '/'. So "/obj/cable/" holds for "/obj/cable" and
/// "/obj/cable/red" but not "/obj/cables".
bool subpath(std::string_view path, std::string_view parent);

/// The sprite of an atom's vars (its prefab's, then its type chain's) or of a type's own chain:
/// icon, state, colour and alpha, offsets, direction, plane and layer. A plane or layer that is
/// not a number is reported on standard error each time, and taken as 0 or 2.
sprite::Sprite sprite_from_vars(const Atom& atom);
sprite::Sprite sprite_from_vars(const quillet::objtree::TypeRef& type);

/// The sprite `sprite_from_vars` builds, when it would report nothing; else nothing, and no report.
std::optional<sprite::Sprite> quiet_sprite_from_vars(const Atom& atom);

/// The `layer` var of an atom or a type as a layer; not a number: reported, and layer 2.
sprite::Layer layer_of(const Atom& atom);
sprite::Layer layer_of(const quillet::objtree::TypeRef& type);

/// The vars a sprite is built from.
inline constexpr auto SPRITE_VAR_NAMES = std::to_array<std::string_view>({
    "pixel_x",
    "pixel_y",
    "pixel_w",
    "pixel_z",
    "step_x",
    "step_y",
    "icon",
    "icon_state",
    "dir",
    "alpha",
    "color",
    "plane",
    "layer",
});

/// The values of the vars a sprite is built from, each found once: a type's up its parent chain,
/// then an atom's prefab's in place of those it sets. Many atoms share a type, and building their
/// sprites from its values saves walking its chain again for each.
class SpriteVars {
 public:
  /// The values of a type's chain.
  static SpriteVars of(const quillet::objtree::TypeRef& type);
  /// These values, with those the prefab sets in their place (none for null).
  SpriteVars with(const quillet::constants::PopVars* prefab) const;
  /// The sprite `sprite_from_vars` builds of an atom with these values, when it would report
  /// nothing; else nothing, and no report.
  std::optional<sprite::Sprite> quiet_sprite() const;

 private:
  // One value per name of SPRITE_VAR_NAMES, in its order.
  std::array<const quillet::constants::Constant*, SPRITE_VAR_NAMES.size()> values_{};
};

}  // namespace tessmap::atom
