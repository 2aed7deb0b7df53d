#pragma once

// Smart cables laid out by their connections.
// Until this family is written its passes keep the interface's default for every operation.

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

namespace smart_cables {
/// Lays out smart cables by their connections.
class SmartCables final : public RenderPass {};
}  // namespace smart_cables

}  // namespace tessmap::render_passes
