#pragma once

// Minor cosmetic overlays (books in bookcases, box illustrations, fire alarm lights, the tanks of
// tank dispensers), and the gravity generator drawn whole: a map places only its main piece.

#include <vector>

#include "tessmap/render_pass.hpp"
#include "tessmap/sprite.hpp"

namespace tessmap::render_passes {

/// Minor cosmetic overlays of various objects.
class Pretty final : public RenderPass {
 public:
  /// A bookcase shows books.
  void adjust_sprite(const Atom& atom, Sprite& sprite, const quillet::objtree::ObjectTree& objtree,
                     Arena& arena) const override;

  /// A box's illustration, a fire alarm's lights, a tank dispenser's tanks.
  void overlays(const Atom& atom, const quillet::objtree::ObjectTree& objtree, std::vector<Sprite>& underlays,
                std::vector<Sprite>& overlays, Arena& arena) const override;
};

/// Draws the gravity generator as its whole structure.
class GravityGen final : public RenderPass {
 public:
  /// The eight pieces around the main one, each built from the part type, north of and beside it.
  void overlays(const Atom& atom, const quillet::objtree::ObjectTree& objtree, std::vector<Sprite>& underlays,
                std::vector<Sprite>& overlays, Arena& arena) const override;
};
}  // namespace tessmap::render_passes
