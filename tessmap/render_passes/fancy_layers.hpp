#pragma once

// Atoms layered by in-game rules and the configured table: every sprite goes to plane 0, and the
// things the game draws in a fixed order whatever their declared layer (plating under floors,
// pipes and cables between them, decals on the floor) get that order's layer. Vents and scrubbers
// are split into an under-floor part and an above-ground overlay.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessmap/render_pass.hpp"
#include "tessmap/render_passes/common.hpp"

namespace tessmap::render_passes {

/// Layers atoms by in-game rules and the configured table.
class FancyLayers final : public RenderPass {
 public:
  /// Takes the configured rules, longest path first, so that a nested path wins over its parent.
  void configure(const quillet::config::MapRenderer& config) override;

  /// Plane 0 and the layer of the first rule the atom's type is under; a vent or scrubber with an
  /// above-ground part goes under the floor.
  void adjust_sprite(const Atom& atom, Sprite& sprite, const quillet::objtree::ObjectTree& objtree,
                     Arena& arena) const override;

  /// The above-ground part of a vent or scrubber, at the layer its `layer` var gives.
  void overlays(const Atom& atom, const quillet::objtree::ObjectTree& objtree, std::vector<Sprite>& underlays,
                std::vector<Sprite>& overlays, Arena& arena) const override;

  /// The state of a unary device's above-ground part, from its map icon state ("vent_map_on-2"
  /// gives "vent_out"); nothing for any other `icon_state`.
  static std::optional<std::string_view> unary_aboveground(const Atom& atom);

 private:
  /// The configured rules, longest path first.
  std::vector<LayerRule> layers_;
};

}  // namespace tessmap::render_passes
