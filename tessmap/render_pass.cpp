#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

using quillet::constants::Constant;
using quillet::objtree::ObjectTree;

namespace {

// What a lookup gives when no source holds the name: the untyped null, shown "Null(None)".
const Constant& null_constant() {
  static const Constant null;
  return null;
}

}  // namespace

const Constant& get_var(const quillet::objtree::TypeRef& type, std::string_view name) {
  // The parent chains of a finished tree hold no cycles, so the walk ends at a type without one.
  std::optional<quillet::objtree::TypeRef> current = type;
  while (current) {
    const auto& vars = (*current)->vars;
    if (auto it = vars.find(name); it != vars.end()) {
      const std::optional<Constant>& constant = it->second.value.constant;
      return constant ? *constant : null_constant();
    }
    current = current->parent_type();
  }
  return null_constant();
}

const Constant& Atom::get_var(std::string_view name) const {
  if (prefab != nullptr) {
    if (auto it = prefab->find(name); it != prefab->end()) return it->second;
  }
  return render_passes::get_var(type, name);
}

const std::vector<Atom>& Neighborhood::empty_cell() {
  static const std::vector<Atom> empty;
  return empty;
}

Neighborhood::Neighborhood() {
  for (auto& row : cells) row.fill(&empty_cell());
}

bool subpath(std::string_view path, std::string_view parent) {
  while (parent.ends_with('/')) parent.remove_suffix(1);
  return path.starts_with(parent) && (path.size() == parent.size() || path[parent.size()] == '/');
}

void RenderPass::configure(const quillet::config::MapRenderer&) {}

bool RenderPass::path_filter(std::string_view) const { return true; }

bool RenderPass::early_filter(const Atom&, const ObjectTree&) const { return true; }

bool RenderPass::expand(const Atom&, const ObjectTree&, std::vector<Atom>&) const { return true; }

void RenderPass::adjust_sprite(const Atom&, minimap::Sprite&, const ObjectTree&, Arena&) const {}

void RenderPass::overlays(const Atom&, const ObjectTree&, std::vector<minimap::Sprite>&, std::vector<minimap::Sprite>&,
                          Arena&) const {}

bool RenderPass::neighborhood_appearance(const Atom&, const ObjectTree&, const Neighborhood&,
                                         std::vector<minimap::Sprite>&, Arena&) const {
  return true;
}

bool RenderPass::late_filter(const Atom&, const ObjectTree&) const { return true; }

bool RenderPass::sprite_filter(const minimap::Sprite&) const { return true; }

}  // namespace tessmap::render_passes
