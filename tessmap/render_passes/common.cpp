#include "tessmap/render_passes/common.hpp"

#include <array>

namespace tessmap::render_passes {

namespace {

struct BuiltInRule {
  std::string_view parent;
  Layer layer;
  // Visible pipes sit above the floor at their own layer; only hidden ones go under it.
  bool unless_visible = false;
};

// In order of precedence: the specific turfs before the turf root, so plating and space go below
// floors, walls and rock.
constexpr auto BUILT_IN_RULES = std::to_array<BuiltInRule>({
    {.parent = "/turf/open/floor/plating/", .layer = {-10, 0}},
    {.parent = "/turf/open/space/", .layer = {-10, 0}},
    {.parent = "/turf/closed/mineral/", .layer = {-3, 0}},
    {.parent = "/turf/open/floor/", .layer = {-2, 0}},
    {.parent = "/turf/closed/", .layer = {-2, 0}},
    {.parent = "/turf/", .layer = {-10, 0}},
    {.parent = "/obj/effect/turf_decal/", .layer = {-1, 0}},
    {.parent = "/obj/structure/disposalpipe/", .layer = {-6, 0}},
    {.parent = "/obj/machinery/atmospherics/pipe/", .layer = {-5, 0}, .unless_visible = true},
    {.parent = "/obj/structure/cable/", .layer = {-4, 0}},
    {.parent = "/obj/machinery/power/terminal/", .layer = {-4, 32768}},  // -3.5
    {.parent = "/obj/structure/lattice/", .layer = {-8, 0}},
    {.parent = "/obj/machinery/navbeacon/", .layer = {-3, 0}},
});

}  // namespace

void add_to(std::vector<Sprite>& sprites, const Atom& atom, std::string_view icon_state) {
  Sprite copy = atom.sprite;
  copy.icon_state = icon_state;
  sprites.push_back(copy);
}

void apply_fancy_layer(std::span<const LayerRule> configured, std::string_view path, Sprite& sprite) {
  sprite.plane = 0;
  for (const LayerRule& rule : configured) {
    if (subpath(path, rule.first)) {
      sprite.layer = rule.second;
      return;
    }
  }
  for (const BuiltInRule& rule : BUILT_IN_RULES) {
    if (!subpath(path, rule.parent)) continue;
    if (rule.unless_visible && path.find("visible") != std::string_view::npos) continue;
    sprite.layer = rule.layer;
    return;
  }
}

}  // namespace tessmap::render_passes
