#include "tessmap/render_passes/pretty.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "support/numeric.hpp"
#include "tessmap/render_passes/common.hpp"

namespace tessmap::render_passes {

using quillet::objtree::ObjectTree;

namespace {

// A dispenser shows at most four oxygen tanks but five plasma tanks, as the game draws them.
constexpr auto OXYGEN_TANKS = std::to_array<std::string_view>({"oxygen-1", "oxygen-2", "oxygen-3", "oxygen-4"});
constexpr auto PLASMA_TANKS =
    std::to_array<std::string_view>({"plasma-1", "plasma-2", "plasma-3", "plasma-4", "plasma-5"});

// The state of `count` tanks, the last one standing for any more; none for a count below one or
// a var that is not a number.
void add_tanks(std::vector<Sprite>& overlays, const Atom& atom, std::string_view var,
               std::span<const std::string_view> states) {
  std::optional<float> number = atom.get_var(var).to_float();
  if (!number) return;
  const std::int32_t count = support::saturating_cast<std::int32_t>(*number);
  if (count < 1) return;
  const auto index = std::min(static_cast<std::size_t>(count), states.size()) - 1;
  add_to(overlays, atom, states[index]);
}

struct GravityPiece {
  std::string_view state;
  // Tiles from the main piece, east and north positive.
  std::int32_t dx;
  std::int32_t dy;
  // The top row is drawn over mobs and machines; the rest keeps the part's own layer.
  std::optional<Layer> layer;
  // A second sprite of the same piece, drawn over it: the middle piece's activity light.
  std::string_view then = {};
};

constexpr Layer GRAVITY_TOP{4, 16384};  // 4.25

// Every piece but the main one (the bottom middle, "on_8"), in drawing order.
constexpr auto GRAVITY_PIECES = std::to_array<GravityPiece>({
    {"on_1", 1, 2, GRAVITY_TOP},
    {"on_2", 0, 2, GRAVITY_TOP},
    {"on_3", -1, 2, GRAVITY_TOP},
    {"on_4", 1, 1, std::nullopt},
    {"on_5", 0, 1, std::nullopt, "activated"},
    {"on_6", -1, 1, std::nullopt},
    {"on_7", 1, 0, std::nullopt},
    {"on_9", -1, 0, std::nullopt},
});

// An offset moved by whole tiles; the sum wraps in 32 bits as the game's arithmetic does.
std::int32_t shifted(std::int32_t ofs, std::int32_t tiles) {
  const std::uint32_t pixels = static_cast<std::uint32_t>(tiles) * sprite::TILE_SIZE;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ofs) + pixels);
}

}  // namespace

void Pretty::adjust_sprite(const Atom& atom, Sprite& sprite, const ObjectTree&, Arena&) const {
  if (subpath(atom.type->path, "/obj/structure/bookcase/")) sprite.icon_state = "book-0";
}

void Pretty::overlays(const Atom& atom, const ObjectTree&, std::vector<Sprite>&, std::vector<Sprite>& overlays,
                      Arena&) const {
  const std::string_view path = atom.type->path;
  // Paper sacks are boxes whose illustration is not drawn on them.
  if (subpath(path, "/obj/item/storage/box/") && !subpath(path, "/obj/item/storage/box/papersack/")) {
    if (auto illustration = atom.get_var("illustration").as_str()) add_to(overlays, atom, *illustration);
  } else if (subpath(path, "/obj/machinery/firealarm/")) {
    for (std::string_view light : {"fire_overlay", "fire_0", "fire_off"}) add_to(overlays, atom, light);
  } else if (subpath(path, "/obj/structure/tank_dispenser/")) {
    add_tanks(overlays, atom, "oxygentanks", OXYGEN_TANKS);
    add_tanks(overlays, atom, "plasmatanks", PLASMA_TANKS);
  }
}

void GravityGen::overlays(const Atom& atom, const ObjectTree& objtree, std::vector<Sprite>&,
                          std::vector<Sprite>& overlays, Arena&) const {
  if (!subpath(atom.type->path, "/obj/machinery/gravity_generator/main/")) return;
  // The pieces are drawn from the part type alone: none of the main piece's vars reach them. An
  // environment without the part type has no pieces to draw.
  auto part = objtree.expect("/obj/machinery/gravity_generator/part");
  if (!part) return;
  for (const GravityPiece& piece : GRAVITY_PIECES) {
    Sprite sprite = atom::sprite_from_vars(*part);
    sprite.ofs_x = shifted(sprite.ofs_x, piece.dx);
    sprite.ofs_y = shifted(sprite.ofs_y, piece.dy);
    sprite.icon_state = piece.state;
    sprite.plane = 0;
    if (piece.layer) sprite.layer = *piece.layer;
    overlays.push_back(sprite);
    if (!piece.then.empty()) {
      sprite.icon_state = piece.then;
      overlays.push_back(sprite);
    }
  }
}

}  // namespace tessmap::render_passes
