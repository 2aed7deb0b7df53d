#pragma once

// What both generations of icon smoothing share: how a tile's neighbours become an adjacency (one
// bit a direction, diagonals only where both of their cardinals joined), the four corner pieces
// that stand in for a smoothed atom, the diagonal shapes with the turf that shows through their
// open corner, and the small var readings every smoothing rule makes. The two generations differ
// in which vars they read, in how a neighbour matches and in how they number the directions.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quillet/objtree.hpp"
#include "tessmap/render_pass.hpp"
#include "tessmap/sprite.hpp"

namespace tessmap::render_passes::smoothing {

/// The bit each direction sets in an adjacency.
struct JunctionBits {
  std::uint32_t north;
  std::uint32_t south;
  std::uint32_t east;
  std::uint32_t west;
  std::uint32_t northeast;
  std::uint32_t southeast;
  std::uint32_t southwest;
  std::uint32_t northwest;
};

/// Smoothing flag: a neighbour cell without atoms (beyond the map's edge, or emptied by the
/// filters) counts as joined. The same bit in both generations.
inline constexpr std::int32_t BORDER = 8;

/// The atoms of the neighbourhood cell that lies in `dir` from the centre.
const std::vector<Atom>& cell_in(const Neighborhood& neighborhood, minimap::Dir dir);

/// The adjacency of a tile: `joins(dir)` is asked for north, south, east and west, then for each
/// diagonal whose two cardinals both joined (north-west, north-east, south-west, south-east).
template <class Joins>
std::uint32_t adjacency_of(const JunctionBits& bits, Joins&& joins) {
  using minimap::Dir;
  std::uint32_t adjacency = 0;
  if (joins(Dir::North)) adjacency |= bits.north;
  if (joins(Dir::South)) adjacency |= bits.south;
  if (joins(Dir::East)) adjacency |= bits.east;
  if (joins(Dir::West)) adjacency |= bits.west;
  const bool north = (adjacency & bits.north) != 0;
  const bool south = (adjacency & bits.south) != 0;
  const bool east = (adjacency & bits.east) != 0;
  const bool west = (adjacency & bits.west) != 0;
  if (north && west && joins(Dir::Northwest)) adjacency |= bits.northwest;
  if (north && east && joins(Dir::Northeast)) adjacency |= bits.northeast;
  if (south && west && joins(Dir::Southwest)) adjacency |= bits.southwest;
  if (south && east && joins(Dir::Southeast)) adjacency |= bits.southeast;
  return adjacency;
}

/// A number var as a whole number (cut toward zero, saturating, NaN 0); anything else: 0.
std::int32_t int_var(const Atom& atom, std::string_view name);

/// The text of a string or resource constant; anything else gives nothing.
std::optional<std::string_view> text_or_resource(const quillet::constants::Constant& value);

/// The texts concatenated, placed in the render's arena.
std::string_view arena_concat(Arena& arena, std::initializer_list<std::string_view> parts);

/// Mineral turfs are drawn 4 pixels west and 4 south of their tile, so that their rock overhangs
/// the neighbours the way the game's larger mineral icons do.
void offset_mineral(const Atom& atom, minimap::Sprite& sprite);

/// The icon of the sprites smoothing adds: the atom's `smooth_icon` when it is a string or a
/// resource, else its own sprite's icon.
std::string_view smoothing_icon(const Atom& atom);

/// A copy of the atom's (adjusted) sprite drawing `state` of `icon`.
minimap::Sprite piece_of(const Atom& atom, std::string_view icon, std::string_view state);

/// Appends the four corner pieces of an adjacency (north-west, north-east, south-west, south-east):
/// each corner is "-f" when both of its sides and its diagonal joined, the two side letters when
/// only both sides did, one letter for one side, "-i" for none.
void cardinal_smooth(std::vector<minimap::Sprite>& output, const Atom& atom, std::string_view icon,
                     const JunctionBits& bits, std::uint32_t adjacency);

/// A diagonal shape: the adjacency that makes it, its two states, and the three neighbour cells
/// searched, in order, for the open turf that shows through its open corner.
struct DiagonalShape {
  std::uint32_t adjacency;
  std::string_view first;
  std::string_view second;
  std::array<minimap::Dir, 3> cells;
};

/// The shape of `adjacency` in a table, or null.
const DiagonalShape* find_shape(std::span<const DiagonalShape> shapes, std::uint32_t adjacency);

/// Appends the turf that shows through a diagonal wall's open corner, as its own vars draw it:
/// space when the atom's `fixed_underlay` holds "space" with a value; else the first open turf of
/// the cells, in order; else plating. A fixed turf type the environment does not define leaves
/// the underlay out.
void underlay_from_cells(std::vector<minimap::Sprite>& output, const quillet::objtree::ObjectTree& objtree,
                         const Neighborhood& neighborhood, const Atom& atom, std::span<const minimap::Dir, 3> cells);

/// Appends a diagonal shape: a wall's underlay first (other atoms show their own background), then
/// the shape's two states.
void smooth_diagonal(std::vector<minimap::Sprite>& output, const quillet::objtree::ObjectTree& objtree,
                     const Neighborhood& neighborhood, const Atom& atom, std::string_view icon,
                     const DiagonalShape& shape);

}  // namespace tessmap::render_passes::smoothing
