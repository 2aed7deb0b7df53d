#pragma once

// Transit tubes joined by overlays: each tube, by its kind and its dir, opens in one to three
// directions; a cardinal opening gets one connector piece, an opening to the north-east or
// north-west two corner pieces drawn over the two tiles beside the diagonal, and one to the
// south-east or south-west none: each diagonal joint is drawn once, by its southern tube.

#include <vector>

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

/// Connects transit tubes with overlays.
class TransitTube final : public RenderPass {
 public:
  void overlays(const Atom& atom, const quillet::objtree::ObjectTree& objtree, std::vector<Sprite>& underlays,
                std::vector<Sprite>& overlays, Arena& arena) const override;
};
}  // namespace tessmap::render_passes
