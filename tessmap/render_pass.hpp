#pragma once

// The render-pass interface. The renderer consults every chosen pass at nine fixed points while it
// turns one z-level into an image: passes filter (keep or drop a prefab, an atom or a sprite),
// replace (turn one atom into others) or decorate (change an atom's sprite, add sprites below or
// above it, redraw it from its neighbours). Every operation defaults to changing nothing.
//
// Passes are shared by every render job of a run, on many threads at once: every operation but
// `configure` is const, and no pass keeps mutable state across calls.

#include <array>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/config/config.hpp"
#include "quillet/constants/constants.hpp"
#include "quillet/objtree/objtree.hpp"
#include "tessmap/atom.hpp"
#include "tessmap/sprite.hpp"

namespace tessmap::render_passes {

/// The scratch arena of one render: strings that passes make live here until the render ends.
using Arena = std::pmr::monotonic_buffer_resource;

// What every pass speaks of: map objects, their neighbourhoods, their sprites. The passes use
// these names throughout, so the interface brings them into its own namespace.
using atom::Atom;
using atom::get_var;
using atom::Neighborhood;
using atom::subpath;
using sprite::Dir;
using sprite::Layer;
using sprite::Sprite;

/// One render pass. Every operation has a default that changes nothing.
class RenderPass {
 public:
  virtual ~RenderPass() = default;

  /// Once, right after creation and before any render: reads the configuration.
  virtual void configure(const quillet::config::MapRenderer& config);

  /// Per dictionary prefab, before its type is looked up; false drops the prefab.
  virtual bool path_filter(std::string_view path) const;

  /// Per prefab whose type was found; false drops the atom.
  virtual bool early_filter(const Atom& atom, const quillet::objtree::ObjectTree& objtree) const;

  /// May append atoms to the key's list; false means the atom itself is not kept.
  virtual bool expand(const Atom& atom, const quillet::objtree::ObjectTree& objtree, std::vector<Atom>& output) const;

  /// Per atom per rendered tile, right after its sprite was built from its vars.
  virtual void adjust_sprite(const Atom& atom, Sprite& sprite, const quillet::objtree::ObjectTree& objtree,
                             Arena& arena) const;

  /// Per atom per rendered tile whose sprite has an icon: sprites drawn below and above it.
  virtual void overlays(const Atom& atom, const quillet::objtree::ObjectTree& objtree, std::vector<Sprite>& underlays,
                        std::vector<Sprite>& overlays, Arena& arena) const;

  /// After `overlays`: may add sprites from the neighbours; false means the atom's own sprite is
  /// not drawn.
  virtual bool neighborhood_appearance(const Atom& atom, const quillet::objtree::ObjectTree& objtree,
                                       const Neighborhood& neighborhood, std::vector<Sprite>& underlays,
                                       Arena& arena) const;

  /// Per atom per rendered tile, before its sprite is built; false skips the atom on that tile.
  virtual bool late_filter(const Atom& atom, const quillet::objtree::ObjectTree& objtree) const;

  /// Per sprite of the finished list; false removes the sprite.
  virtual bool sprite_filter(const Sprite& sprite) const;
};

/// One row of the pass table.
struct RenderPassEntry {
  /// As typed on the command line and in the configuration, lower kebab case.
  std::string_view name;
  /// One line, shown by `list-passes`.
  std::string_view help;
  /// A new pass in its initial state.
  std::unique_ptr<RenderPass> (*create)();
  /// Whether the pass takes part when nothing says otherwise.
  bool default_on;
};

/// Every pass, in application order: each operation is called on the chosen passes in this order.
extern const std::span<const RenderPassEntry> RENDER_PASS_TABLE;

/// The passes of a run, in table order, each created and configured: a pass named in `enable` is
/// on; else one named in `disable` is off; else "all" in `enable` turns it on and "all" in
/// `disable` off; else the configuration's `render_passes` entry decides; else its default.
std::vector<std::unique_ptr<RenderPass>> select_render_passes(std::span<const std::string> enable,
                                                              std::span<const std::string> disable,
                                                              const quillet::config::MapRenderer& config);

/// The names of the table rows `select_render_passes` turns on, in table order.
std::vector<std::string_view> selected_pass_names(std::span<const std::string> enable,
                                                  std::span<const std::string> disable,
                                                  const quillet::config::MapRenderer& config);

}  // namespace tessmap::render_passes
