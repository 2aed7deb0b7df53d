#pragma once

// Random spawners replaced by one of their possibilities, and object spawners by what they spawn,
// so that a render shows plausible objects instead of placeholder markers.
//
// Random draws come from a generator of each render thread's own, seeded from the operating
// system: two renders of one map differ in general. Expansion runs once per dictionary prefab, so
// within one render every tile of a prefab shows the same pick; sprite choices are made afresh for
// every atom on every tile.

#include <cstdint>
#include <vector>

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

/// At most this many loot draws per spawner. Real loot counts are single digits; the var comes
/// from the game or the map, and a huge one with doubles allowed would append that many atoms for
/// every tile of the prefab.
inline constexpr std::int32_t MAX_LOOT_DRAWS = 1000;

/// Replaces random spawners with one of their possibilities.
class Random final : public RenderPass {
 public:
  /// Random snack and cola machines and bed sheets become one of their kind; loot spawners become
  /// their drawn loot.
  bool expand(const Atom& atom, const quillet::objtree::ObjectTree& objtree, std::vector<Atom>& output) const override;
  /// Random posters, plants, bar signs, relics, lipsticks and tapes take one of their looks.
  void adjust_sprite(const Atom& atom, Sprite& sprite, const quillet::objtree::ObjectTree& objtree,
                     Arena& arena) const override;
};

/// Replaces object spawners with what they spawn.
class Spawners final : public RenderPass {
 public:
  /// A structure spawner with a spawn list becomes one atom of each type the list names.
  bool expand(const Atom& atom, const quillet::objtree::ObjectTree& objtree, std::vector<Atom>& output) const override;
};

}  // namespace tessmap::render_passes
