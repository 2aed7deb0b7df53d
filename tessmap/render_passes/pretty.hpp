#pragma once

// Minor cosmetic overlays, and the gravity generator drawn whole.
// Until this family is written its passes keep the interface's default for every operation.

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

/// Minor cosmetic overlays of various objects.
class Pretty final : public RenderPass {};

namespace structures {
/// Draws the gravity generator as its whole structure.
class GravityGen final : public RenderPass {};
}  // namespace structures

}  // namespace tessmap::render_passes
