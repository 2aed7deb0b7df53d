#pragma once

// The pieces of things that join their neighbours: smoothing walls, windows, carpets and rock,
// cables and post tubes. Every piece draws a bar from its centre toward each side it joins, so
// that in a render a wrong join shows as a bar that runs into nothing or a gap in a line.

#include <array>
#include <string>
#include <vector>

#include "demo/icon_sources/canvas.hpp"

namespace marrowick_icons {

/// The surface a smoothing family is made of, drawn under its rims and bars.
enum class Texture { Plain, Bricks, Rivets, Rock, Weave, Glass, Boards, Stone };

/// How a smoothing family looks: its body, the rim along each side that does not join, and the
/// bar toward each side that does.
struct JoinStyle {
  Rgba body;
  Rgba rim;
  Rgba bar;
  Texture texture = Texture::Plain;
  int rim_width = 3;
  int bar_width = 4;
};

/// Neighbour bits of the current smoothing code: N 1, S 2, E 4, W 8, NE 16, SE 32, SW 64, NW 128.
namespace adjacency {
inline constexpr int N = 1, S = 2, E = 4, W = 8, NE = 16, SE = 32, SW = 64, NW = 128;
}

/// The 47 adjacencies a bitmask atom can have: a diagonal bit only with both of its sides.
std::vector<int> reachable_adjacencies();

/// The adjacencies that take a "-d" form on a closed turf with diagonal corners: one side alone,
/// or two sides meeting at a corner (with or without that corner).
inline constexpr std::array<int, 12> DIAGONAL_FORM_ADJACENCIES{1, 2, 4, 5, 6, 8, 9, 10, 21, 38, 74, 137};

/// The whole-tile piece of a bitmask adjacency.
Draw bitmask_piece(JoinStyle style, int adjacency);

/// The "-d" form of one of DIAGONAL_FORM_ADJACENCIES: cut along the diagonal where two sides meet,
/// or rounded off opposite a lone side, so that the underlay shows through.
Draw diagonal_bitmask_piece(JoinStyle style, int adjacency);

/// "BASE-N" for the 47 adjacencies, then "BASE-N-d" for the 12 when `diagonal_forms`.
std::vector<StateSpec> bitmask_states(const std::string& base, const JoinStyle& style, bool diagonal_forms);

/// The 20 corner states "1-i" ... "4-f": corner 1 north-west, 2 north-east, 3 south-west, 4 south-east;
/// each draws its quarter of the tile.
std::vector<StateSpec> corner_states(const JoinStyle& style);

/// The 12 states of a wall cut along a diagonal, named by the open corner: "d-sw" (joining north
/// and east) with "d-sw-0" (the north-east corner not joined) or "d-sw-1" (joined), and the same
/// for "d-nw", "d-se" and "d-ne".
std::vector<StateSpec> diagonal_corner_states(const JoinStyle& style);

/// A cable layer's look: its colour and how far its run lies from the tile's middle line, so that
/// cables of different layers on one tile lie side by side.
struct CableLayer {
  std::string name;
  Rgba colour;
  int offset;
};

/// Every state of one cable layer: "L-noconnection", "L-" with the joined bits in the order 1, 2,
/// 4, 8 (15 of them), and the 11 of two or more bits again with "-node".
std::vector<StateSpec> cable_states(const CableLayer& layer);

/// The post tubes: each kind's own state ("straight", "station", "station_reverse", "junction",
/// "junction_flipped", "curved", "curved_flipped", "diagonal") in four directions, showing its
/// openings; "decorative", the connector toward one side; and "decorative_diag" in eight
/// directions, the flank of a slanting tube in the corner it faces.
std::vector<StateSpec> transit_tube_states();

}  // namespace marrowick_icons
