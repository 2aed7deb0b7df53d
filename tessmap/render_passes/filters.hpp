#pragma once

// Space, areas, invisible objects and mapping helpers left out; the network-only and nanomap views.
// Until this family is written its passes keep the interface's default for every operation.

#include <string>
#include <vector>

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

/// Leaves space tiles out, so that space is transparent.
class HideSpace final : public RenderPass {};

/// Leaves area icons out.
class HideAreas final : public RenderPass {};

/// Leaves out invisible or ephemeral objects such as mapping helpers.
class HideInvisible final : public RenderPass {
 private:
  /// Type-path prefixes from the configuration, each ending in '/'.
  std::vector<std::string> prefixes_;
};

/// Keeps only power cables.
class Wires final : public RenderPass {};

/// Keeps only atmospheric pipes.
class Pipes final : public RenderPass {};

/// Keeps only power cables and atmospheric pipes.
class WiresAndPipes final : public RenderPass {};

/// Keeps only turfs, windows and grilles, for NanoMaps.
class NanoMaps final : public RenderPass {};

}  // namespace tessmap::render_passes
