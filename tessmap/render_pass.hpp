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
#include <string_view>
#include <vector>

#include "quillet/config.hpp"
#include "quillet/constants.hpp"
#include "quillet/objtree.hpp"
#include "tessmap/sprite.hpp"

namespace tessmap::render_passes {

/// The scratch arena of one render: strings that passes make live here until the render ends.
using Arena = std::pmr::monotonic_buffer_resource;

/// One map object during a render. It owns nothing: it borrows from the map, the object tree and
/// the render's arena, and lives no longer than the render.
struct Atom {
  /// The var overrides of the map prefab it came from; null for atoms a pass made from a type.
  const quillet::constants::PopVars* prefab = nullptr;
  /// Its type in the render's object tree.
  quillet::objtree::TypeRef type;
  /// The default sprite while atoms are filtered and expanded; the renderer builds the real one
  /// per tile.
  minimap::Sprite sprite;

  /// An atom of a type alone, with no prefab vars.
  explicit Atom(quillet::objtree::TypeRef t) : type(t) {}
  /// An atom of a map prefab's vars and its type.
  Atom(const quillet::constants::PopVars* vars, quillet::objtree::TypeRef t) : prefab(vars), type(t) {}

  /// The value of a var: the prefab's when it sets the name, else that of the type chain (see the
  /// free `get_var`).
  const quillet::constants::Constant& get_var(std::string_view name) const;
};

/// The value of a var on a type: the first type up the parent chain whose own vars hold the name
/// decides, even when that var has no folded constant (the result is then null). Null when no
/// type holds the name.
const quillet::constants::Constant& get_var(const quillet::objtree::TypeRef& type, std::string_view name);

/// The 3 by 3 block of atom lists around a tile: row 0 north, column 0 west, the middle cell the
/// tile itself. Cells outside the level point at one shared empty list.
struct Neighborhood {
  std::array<std::array<const std::vector<Atom>*, 3>, 3> cells;

  /// The shared empty list of cells outside the level.
  static const std::vector<Atom>& empty_cell();

  /// A neighbourhood whose every cell is the empty list.
  Neighborhood();

  /// The atoms at (row, column) of the block.
  const std::vector<Atom>& at(std::size_t row, std::size_t col) const { return *cells[row][col]; }
};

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
  virtual void adjust_sprite(const Atom& atom, minimap::Sprite& sprite, const quillet::objtree::ObjectTree& objtree,
                             Arena& arena) const;

  /// Per atom per rendered tile whose sprite has an icon: sprites drawn below and above it.
  virtual void overlays(const Atom& atom, const quillet::objtree::ObjectTree& objtree,
                        std::vector<minimap::Sprite>& underlays, std::vector<minimap::Sprite>& overlays,
                        Arena& arena) const;

  /// After `overlays`: may add sprites from the neighbours; false means the atom's own sprite is
  /// not drawn.
  virtual bool neighborhood_appearance(const Atom& atom, const quillet::objtree::ObjectTree& objtree,
                                       const Neighborhood& neighborhood, std::vector<minimap::Sprite>& underlays,
                                       Arena& arena) const;

  /// Per atom per rendered tile, before its sprite is built; false skips the atom on that tile.
  virtual bool late_filter(const Atom& atom, const quillet::objtree::ObjectTree& objtree) const;

  /// Per sprite of the finished list; false removes the sprite.
  virtual bool sprite_filter(const minimap::Sprite& sprite) const;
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

/// The number of passes the system has.
inline constexpr std::size_t RENDER_PASS_COUNT = 17;

/// Every pass, in application order: each operation is called on the chosen passes in this order.
extern const std::array<RenderPassEntry, RENDER_PASS_COUNT> RENDER_PASS_TABLE;

/// True when `path` lies under `parent`: `parent` without its trailing '/'s is a prefix of `path`
/// followed by the end of the text or by '/'. So "/obj/cable/" holds for "/obj/cable" and
/// "/obj/cable/red" but not "/obj/cables".
bool subpath(std::string_view path, std::string_view parent);

}  // namespace tessmap::render_passes
