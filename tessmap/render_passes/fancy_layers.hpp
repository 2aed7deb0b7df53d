#pragma once

// Atoms layered by in-game rules and the configured table.
// Until this family is written its passes keep the interface's default for every operation.

#include <string>
#include <utility>
#include <vector>

#include "tessmap/render_pass.hpp"
#include "tessmap/sprite.hpp"

namespace tessmap::render_passes {

/// Layers atoms by in-game rules and the configured table.
class FancyLayers final : public RenderPass {
 private:
  /// Type path to layer, from the configuration.
  std::vector<std::pair<std::string, minimap::Layer>> layers_;
};

}  // namespace tessmap::render_passes
