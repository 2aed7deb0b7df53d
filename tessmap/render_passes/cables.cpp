#include "tessmap/render_passes/cables.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tessmap/render_passes/smoothing.hpp"

namespace tessmap::render_passes {

namespace {

constexpr std::string_view CABLE = "/obj/structure/cable/";
constexpr std::string_view TERMINAL = "/obj/machinery/power/terminal/";
constexpr std::string_view SMES = "/obj/machinery/power/smes/";

// The layer of a cable that does not name one as text.
constexpr std::string_view DEFAULT_LAYER = "l2";

// The sides a cable joins, in the order their numbers appear in its state.
struct Side {
  Dir dir;
  std::string_view text;
};
constexpr auto SIDES =
    std::to_array<Side>({{Dir::North, "-1"}, {Dir::South, "-2"}, {Dir::East, "-4"}, {Dir::West, "-8"}});

// The longest suffix of a state: all four sides and a node, or no connection.
constexpr std::size_t MAX_SUFFIX = 16;
static_assert(MAX_SUFFIX >= 4 * 2 + std::string_view("-node").size() &&
              MAX_SUFFIX >= std::string_view("-noconnection").size());

std::string_view cable_layer(const Atom& atom) { return atom.get_var("cable_layer").as_str().value_or(DEFAULT_LAYER); }

bool holds(const std::vector<Atom>& cell, std::string_view parent) {
  return std::ranges::any_of(cell, [&](const Atom& atom) { return subpath(atom.type->path, parent); });
}

// Whether a cable can stand on a node on this tile.
bool node_place(const Atom& atom) {
  const std::string& path = atom.type->path;
  return subpath(path, "/obj/structure/grille/") || subpath(path, "/obj/structure/cable_bridge/") ||
         subpath(path, "/obj/machinery/power/");
}

}  // namespace

bool SmartCables::neighborhood_appearance(const Atom& atom, const quillet::objtree::ObjectTree&,
                                          const Neighborhood& neighborhood, std::vector<Sprite>& underlays,
                                          Arena& arena) const {
  if (!subpath(atom.type->path, CABLE)) return true;
  const std::string_view layer = cable_layer(atom);
  const std::vector<Atom>& centre = neighborhood.at(1, 1);
  bool terminal = false;
  bool smes = false;
  for (const Atom& here : centre) {
    if (subpath(here.type->path, TERMINAL)) {
      terminal = true;
    } else if (subpath(here.type->path, SMES)) {
      smes = true;
    }
  }

  std::array<char, MAX_SUFFIX> suffix{};
  std::size_t length = 0;
  auto append = [&](std::string_view text) {
    length = static_cast<std::size_t>(std::ranges::copy(text, suffix.begin() + length).out - suffix.begin());
  };
  int sides = 0;
  for (const Side& side : SIDES) {
    const std::vector<Atom>& cell = smoothing::cell_in(neighborhood, side.dir);
    // An SMES charges through its terminal, never straight into the next tile's: the SMES mark
    // decides when a tile holds both.
    if (smes ? holds(cell, TERMINAL) : (terminal && holds(cell, SMES))) continue;
    const bool joined = std::ranges::any_of(cell, [&](const Atom& neighbour) {
      return subpath(neighbour.type->path, CABLE) && cable_layer(neighbour) == layer;
    });
    if (!joined) continue;
    append(side.text);
    ++sides;
  }
  if (sides == 0) {
    append("-noconnection");
  } else if (sides >= 2 && std::ranges::any_of(centre, node_place)) {
    append("-node");
  }
  Sprite sprite = atom.sprite;
  sprite.icon_state = smoothing::arena_concat(arena, {layer, std::string_view(suffix.data(), length)});
  underlays.push_back(sprite);
  return false;
}

}  // namespace tessmap::render_passes
