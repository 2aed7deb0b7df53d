#include "tessmap/render_passes/filters.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "quillet/constants/constants.hpp"

namespace tessmap::render_passes {

using quillet::constants::Constant;
using quillet::objtree::ObjectTree;

namespace {

constexpr std::string_view SPACE_ICON = "icons/turf/space.dmi";
constexpr std::string_view CABLES = "/obj/structure/cable/";
constexpr std::string_view PIPES = "/obj/machinery/atmospherics/pipe/";
constexpr std::string_view BALLOON_ICON = "icons/obj/items_and_weapons.dmi";
constexpr std::string_view BALLOON_STATE = "syndballoon";
// Above this the game hides an object from ordinary sight.
constexpr float MAX_SEEN_INVISIBILITY = 60.0f;

// The text of a string or a resource; nothing for any other value.
std::optional<std::string_view> file_or_text(const Constant& c) {
  if (const auto* s = c.get_if<Constant::String>()) return s->text;
  if (const auto* r = c.get_if<Constant::Resource>()) return r->path;
  return std::nullopt;
}

bool under(const Atom& atom, std::string_view parent) { return subpath(atom.type->path, parent); }

}  // namespace

bool HideSpace::expand(const Atom& atom, const ObjectTree& objtree, std::vector<Atom>& output) const {
  if (!under(atom, "/turf/template_noop/")) return true;
  // A game without the space type still loses the template tile: nothing stands in for it.
  if (auto space = objtree.expect("/turf/open/space")) output.emplace_back(*space);
  return false;
}

bool HideSpace::late_filter(const Atom& atom, const ObjectTree&) const { return !under(atom, "/turf/open/space/"); }

bool HideSpace::sprite_filter(const Sprite& sprite) const { return sprite.icon != SPACE_ICON; }

bool HideAreas::path_filter(std::string_view path) const { return !subpath(path, "/area/"); }

void HideInvisible::configure(const quillet::config::MapRenderer& config) {
  prefixes_ = config.hide_invisible;
  // Longest first, and by text among equal lengths, so that the order never depends on the
  // configuration's; the slash goes on afterwards, as the lengths were measured without it.
  std::sort(prefixes_.begin(), prefixes_.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  for (std::string& prefix : prefixes_) {
    if (!prefix.ends_with('/')) prefix += '/';
  }
}

bool HideInvisible::path_filter(std::string_view path) const { return !subpath(path, "/obj/effect/spawner/xmastree/"); }

bool HideInvisible::early_filter(const Atom& atom, const ObjectTree&) const {
  if (std::any_of(prefixes_.begin(), prefixes_.end(), [&](const std::string& p) { return under(atom, p); }))
    return false;
  // NaN compares false, so it stays visible.
  if (std::optional<float> invisibility = atom.get_var("invisibility").to_float();
      invisibility && *invisibility > MAX_SEEN_INVISIBILITY)
    return false;
  if (under(atom, "/obj/effect/mapping_helpers/")) return false;
  // The balloon sprite is drawn for the real toy only; other types borrow it as a marker.
  if (file_or_text(atom.get_var("icon")) == BALLOON_ICON && file_or_text(atom.get_var("icon_state")) == BALLOON_STATE)
    return under(atom, "/obj/item/toy/syndicateballoon/");
  return true;
}

bool OnlyPowernet::late_filter(const Atom& atom, const ObjectTree&) const { return under(atom, CABLES); }

bool OnlyPipenet::late_filter(const Atom& atom, const ObjectTree&) const { return under(atom, PIPES); }

bool OnlyWiresAndPipes::late_filter(const Atom& atom, const ObjectTree&) const {
  return under(atom, PIPES) || under(atom, CABLES);
}

bool NanoMaps::path_filter(std::string_view path) const {
  if (subpath(path, "/obj/"))
    return subpath(path, "/obj/effect/spawner/window") || subpath(path, "/obj/structure/lattice");
  return !subpath(path, "/mob/");
}

}  // namespace tessmap::render_passes
