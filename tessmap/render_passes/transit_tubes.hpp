#pragma once

// Transit tubes joined by overlays.
// Until this family is written its passes keep the interface's default for every operation.

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

namespace transit_tube {
/// Connects transit tubes with overlays.
class TransitTube final : public RenderPass {};
}  // namespace transit_tube

}  // namespace tessmap::render_passes
