#pragma once

// The seventeen render passes, grouped by family. Until their families are written, each pass has
// the interface's default behaviour for every operation: a render with any choice of passes is the
// plain sprites of every atom.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tessmap/render_pass.hpp"
#include "tessmap/sprite.hpp"

namespace tessmap::render_passes {

// --- Filters ---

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

// --- Cosmetic overlays and layering ---

/// Minor cosmetic overlays of various objects.
class Pretty final : public RenderPass {};

/// The overlays and underlays of atoms that usually have them.
class Overlays final : public RenderPass {};

/// Layers atoms by in-game rules and the configured table.
class FancyLayers final : public RenderPass {
 private:
  /// Type path to layer, from the configuration.
  std::vector<std::pair<std::string, minimap::Layer>> layers_;
};

namespace random {
/// Replaces random spawners with one of their possibilities.
class Random final : public RenderPass {};
}  // namespace random

namespace structures {
/// Replaces object spawners with what they spawn.
class Spawners final : public RenderPass {};
/// Draws the gravity generator as its whole structure.
class GravityGen final : public RenderPass {};
}  // namespace structures

namespace transit_tube {
/// Connects transit tubes with overlays.
class TransitTube final : public RenderPass {};
}  // namespace transit_tube

// --- Neighbourhood appearance ---

namespace icon_smoothing {
/// The icon smoothing of 2016.
class IconSmoothing final : public RenderPass {
 private:
  std::int32_t mode_ = -1;
};
}  // namespace icon_smoothing

namespace icon_smoothing_2020 {
/// The icon smoothing of 2020.
class IconSmoothing final : public RenderPass {
 private:
  std::int32_t mode_ = -1;
};
}  // namespace icon_smoothing_2020

namespace smart_cables {
/// Lays out smart cables by their connections.
class SmartCables final : public RenderPass {};
}  // namespace smart_cables

}  // namespace tessmap::render_passes
