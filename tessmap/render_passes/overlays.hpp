#pragma once

// The overlays and underlays of atoms that usually have them: the parts a map object always shows
// in the game but a map does not place as objects of their own. An APC is moved onto the wall it
// faces and gets its lights and the power terminal under it; a fake glass wall gets plating and a
// grille; closets their door, weld and lock; consoles their screen and keyboard; airlocks their
// fill or glass panel.

#include <string_view>
#include <vector>

#include "tessmap/render_pass.hpp"
#include "tessmap/sprite.hpp"

namespace tessmap::render_passes {

/// The overlays and underlays of atoms that usually have them.
class Overlays final : public RenderPass {
 public:
  /// An APC sits on the wall its `dir` faces.
  void adjust_sprite(const Atom& atom, Sprite& sprite, const quillet::objtree::ObjectTree& objtree,
                     Arena& arena) const override;

  /// The parts of fake glass, closets, consoles, airlocks and APCs, by the first kind the atom is.
  void overlays(const Atom& atom, const quillet::objtree::ObjectTree& objtree, std::vector<Sprite>& underlays,
                std::vector<Sprite>& overlays, Arena& arena) const override;
};

}  // namespace tessmap::render_passes
