#pragma once

// Random spawners replaced by one of their possibilities, and object spawners by what they spawn.
// Until this family is written its passes keep the interface's default for every operation.

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

namespace random {
/// Replaces random spawners with one of their possibilities.
class Random final : public RenderPass {};
}  // namespace random

namespace structures {
/// Replaces object spawners with what they spawn.
class Spawners final : public RenderPass {};
}  // namespace structures

}  // namespace tessmap::render_passes
