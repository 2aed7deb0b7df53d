#include "tessmap/render_passes/overlays.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "quillet/constants/constants.hpp"
#include "support/numeric.hpp"
#include "tessmap/render_passes/common.hpp"

namespace tessmap::render_passes {

using quillet::constants::Constant;
using quillet::objtree::ObjectTree;

namespace {

constexpr std::string_view APC = "/obj/machinery/power/apc/";
constexpr std::string_view TERMINAL = "/obj/machinery/power/terminal";

// The APC's indicator lights, drawn over it in this order.
constexpr auto APC_LIGHTS = std::to_array<std::string_view>({"apcox-1", "apco3-2", "apco0-3", "apco1-3", "apco2-3"});

// `head` followed by `tail`, in the render's arena: sprites made during a render borrow from it
// until the render ends.
std::string_view concat_in(Arena& arena, std::string_view head, std::string_view tail) {
  const std::size_t size = head.size() + tail.size();
  auto* text = static_cast<char*>(arena.allocate(size, 1));
  std::copy(head.begin(), head.end(), text);
  std::copy(tail.begin(), tail.end(), text + head.size());
  return {text, size};
}

// The text of a string or a resource: how DM vars name icon files.
std::optional<std::string_view> icon_text(const Constant& c) {
  if (const auto* s = c.get_if<Constant::String>()) return s->text;
  if (const auto* r = c.get_if<Constant::Resource>()) return r->path;
  return std::nullopt;
}

void fake_glass(const Atom& atom, std::vector<Sprite>& underlays) {
  Sprite plating = atom.sprite;
  plating.icon = "icons/turf/floors.dmi";
  plating.icon_state = "plating";
  underlays.push_back(plating);
  Sprite grille = atom.sprite;
  grille.icon = "icons/obj/structures.dmi";
  grille.icon_state = "grille";
  underlays.push_back(grille);
}

void closet(const Atom& atom, std::vector<Sprite>& overlays, Arena& arena) {
  if (atom.get_var("opened").is_truthy()) {
    const Constant& base =
        atom.get_var("icon_door_override").is_truthy() ? atom.get_var("icon_door") : atom.get_var("icon_state");
    if (auto text = base.as_str()) add_to(overlays, atom, concat_in(arena, *text, "_open"));
    return;
  }
  // A closed closet's door is its own whenever one is set, even an empty or numeric one.
  const Constant& door = atom.get_var("icon_door");
  const Constant& base = door.is<Constant::Null>() ? atom.get_var("icon_state") : door;
  if (auto text = base.as_str()) add_to(overlays, atom, concat_in(arena, *text, "_door"));
  if (atom.get_var("welded").is_truthy()) add_to(overlays, atom, "welded");
  if (!atom.get_var("secure").is_truthy() || atom.get_var("broken").is_truthy()) return;
  add_to(overlays, atom, atom.get_var("locked").is_truthy() ? "locked" : "unlocked");
}

void console(const Atom& atom, std::vector<Sprite>& overlays) {
  if (auto screen = atom.get_var("icon_screen").as_str()) add_to(overlays, atom, *screen);
  if (auto keyboard = atom.get_var("icon_keyboard").as_str()) add_to(overlays, atom, *keyboard);
}

void airlock(const Atom& atom, std::vector<Sprite>& overlays) {
  if (!atom.get_var("glass").is_truthy()) {
    add_to(overlays, atom, "fill_closed");
    return;
  }
  // The glass panel is drawn from the airlock's overlay sheet; without one there is nothing to draw.
  if (auto file = icon_text(atom.get_var("overlays_file"))) {
    Sprite glass = atom.sprite;
    glass.icon = *file;
    glass.icon_state = "glass_closed";
    overlays.push_back(glass);
  }
}

void apc(const Atom& atom, const ObjectTree& objtree, std::vector<Sprite>& underlays, std::vector<Sprite>& overlays) {
  for (std::string_view light : APC_LIGHTS) add_to(overlays, atom, light);
  // An environment without terminals has none to draw under the APC.
  auto terminal_type = objtree.expect(TERMINAL);
  if (!terminal_type) return;
  Sprite terminal = atom::sprite_from_vars(*terminal_type);
  terminal.dir = atom.sprite.dir;
  // The terminal is layered as the game layers it whether or not the fancy-layers pass is chosen.
  apply_fancy_layer({}, TERMINAL, terminal);
  underlays.push_back(terminal);
}

}  // namespace

void Overlays::adjust_sprite(const Atom& atom, Sprite& sprite, const ObjectTree&, Arena&) const {
  if (!subpath(atom.type->path, APC)) return;
  std::optional<float> dir = atom.get_var("dir").to_float();
  if (!dir) return;
  // The offset that puts the APC on the wall it faces replaces the map's own.
  switch (support::saturating_cast<std::int32_t>(*dir)) {
    case 1: sprite.ofs_y = 23; break;
    case 2: sprite.ofs_y = -23; break;
    case 4: sprite.ofs_x = 24; break;
    case 8: sprite.ofs_x = -25; break;
    default: break;
  }
}

void Overlays::overlays(const Atom& atom, const ObjectTree& objtree, std::vector<Sprite>& underlays,
                        std::vector<Sprite>& overlays, Arena& arena) const {
  const std::string_view path = atom.type->path;
  if (subpath(path, "/turf/closed/indestructible/fakeglass/")) {
    fake_glass(atom, underlays);
  } else if (subpath(path, "/obj/structure/closet/")) {
    closet(atom, overlays, arena);
  } else if (subpath(path, "/obj/machinery/computer/") || subpath(path, "/obj/machinery/power/solar_control/")) {
    console(atom, overlays);
  } else if (subpath(path, "/obj/machinery/door/airlock/")) {
    airlock(atom, overlays);
  } else if (subpath(path, APC)) {
    apc(atom, objtree, underlays, overlays);
  }
}

}  // namespace tessmap::render_passes
