#pragma once

// The overlays and underlays of atoms that usually have them.
// Until this family is written its passes keep the interface's default for every operation.

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

/// The overlays and underlays of atoms that usually have them.
class Overlays final : public RenderPass {};

}  // namespace tessmap::render_passes
