#pragma once

// What several pass families share: a copy of an atom's sprite in another state, and the layering
// rules of the fancy-layers pass, which the overlays pass applies to the parts it adds too.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

/// Appends a copy of the atom's sprite in `icon_state`.
void add_to(std::vector<Sprite>& sprites, const Atom& atom, std::string_view icon_state);

/// A configured layering rule: atoms under the type path go to the layer.
using LayerRule = std::pair<std::string, Layer>;

/// Sets the sprite's plane to 0, then its layer from the first of the configured rules (in
/// order), else of the built-in ones, that `path` is under; none: the layer stays.
void apply_fancy_layer(std::span<const LayerRule> configured, std::string_view path, Sprite& sprite);

}  // namespace tessmap::render_passes
