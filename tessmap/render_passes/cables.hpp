#pragma once

// Smart cables lay themselves out from their neighbours: each cable's state names the sides on
// which a cable of its layer lies (north 1, south 2, east 4, west 8), with a node where it joins
// two or more sides on a tile with a power machine, a grille or a cable bridge. An SMES and its
// terminal are never joined directly.

#include <vector>

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

/// Lays out smart cables by their connections.
class SmartCables final : public RenderPass {
 public:
  bool neighborhood_appearance(const Atom& atom, const quillet::objtree::ObjectTree& objtree,
                               const Neighborhood& neighborhood, std::vector<Sprite>& underlays,
                               Arena& arena) const override;
};
}  // namespace tessmap::render_passes
