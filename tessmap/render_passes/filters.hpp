#pragma once

// Space, areas, invisible objects and mapping helpers left out; the network-only and nanomap views.
// These passes only decide what is drawn: none changes a sprite.

#include <string>
#include <string_view>
#include <vector>

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

/// Leaves space tiles out, so that space is transparent: template tiles become space, space turfs
/// are skipped, and any sprite drawn from the space icon is removed.
class HideSpace final : public RenderPass {
 public:
  /// A template tile becomes a space turf; the template itself is not kept.
  bool expand(const Atom& atom, const quillet::objtree::ObjectTree& objtree, std::vector<Atom>& output) const override;
  /// Space turfs are skipped.
  bool late_filter(const Atom& atom, const quillet::objtree::ObjectTree& objtree) const override;
  /// Sprites from the space icon, whoever added them, are removed.
  bool sprite_filter(const Sprite& sprite) const override;
};

/// Leaves area icons out.
class HideAreas final : public RenderPass {
 public:
  /// Areas and everything under them are dropped.
  bool path_filter(std::string_view path) const override;
};

/// Leaves out invisible or ephemeral objects such as mapping helpers.
class HideInvisible final : public RenderPass {
 public:
  /// Takes the configured prefixes, longest first, each ending in '/'; a second call replaces them.
  void configure(const quillet::config::MapRenderer& config) override;
  /// Christmas-tree spawners are dropped before their type is looked up.
  bool path_filter(std::string_view path) const override;
  /// Configured prefixes, invisible atoms, mapping helpers and stray balloon sprites are dropped.
  bool early_filter(const Atom& atom, const quillet::objtree::ObjectTree& objtree) const override;

 private:
  /// Type-path prefixes from the configuration, each ending in '/'.
  std::vector<std::string> prefixes_;
};

/// Keeps only power cables.
class OnlyPowernet final : public RenderPass {
 public:
  /// Everything but cables, turfs and areas included, is skipped.
  bool late_filter(const Atom& atom, const quillet::objtree::ObjectTree& objtree) const override;
};

/// Keeps only atmospheric pipes.
class OnlyPipenet final : public RenderPass {
 public:
  /// Everything but pipes, turfs and areas included, is skipped.
  bool late_filter(const Atom& atom, const quillet::objtree::ObjectTree& objtree) const override;
};

/// Keeps only power cables and atmospheric pipes.
class OnlyWiresAndPipes final : public RenderPass {
 public:
  /// Everything but pipes and cables, turfs and areas included, is skipped.
  bool late_filter(const Atom& atom, const quillet::objtree::ObjectTree& objtree) const override;
};

/// Keeps only turfs, windows and grilles, for NanoMaps.
class NanoMaps final : public RenderPass {
 public:
  /// Objects other than window spawners and lattices are dropped, and so are mobs.
  bool path_filter(std::string_view path) const override;
};

}  // namespace tessmap::render_passes
