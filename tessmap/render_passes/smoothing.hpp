#pragma once

// What both generations of icon smoothing share: how a tile's neighbours become an adjacency (one
// bit a direction, diagonals only where both of their cardinals joined), the four corner pieces
// that stand in for a smoothed atom, the diagonal shapes with the turf that shows through their
// open corner, and the small var readings every smoothing rule makes. The two generations differ
// in which vars they read, in how a neighbour matches and in how they number the directions.
// Cables and transit tubes use the small readings and the neighbourhood's cells too.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quillet/constants/constants.hpp"
#include "quillet/objtree/objtree.hpp"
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
const std::vector<Atom>& cell_in(const Neighborhood& neighborhood, Dir dir);

/// The adjacency of a tile: `joins(dir)` is asked for north, south, east and west, then for each
/// diagonal whose two cardinals both joined (north-west, north-east, south-west, south-east).
template <class Joins>
std::uint32_t adjacency_of(const JunctionBits& bits, Joins&& joins) {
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

/// The adjacency of an atom from its neighbours. An empty cell joins when `flags` has the border
/// bit. Otherwise, when the atom's `canSmoothWith` is not a list, a neighbour of exactly the atom's
/// type joins (not a subtype, not a parent); when it is one, a neighbour for which
/// `listed(list, neighbour)` holds, and an empty list joins nothing. The list is read once per atom.
template <class Listed>
std::uint32_t adjacency_from(const Neighborhood& neighborhood, const Atom& atom, const JunctionBits& bits,
                             std::int32_t flags, Listed&& listed) {
  const auto* can_smooth_with = atom.get_var("canSmoothWith").get_if<quillet::constants::Constant::List>();
  return adjacency_of(bits, [&](Dir dir) {
    const std::vector<Atom>& cell = cell_in(neighborhood, dir);
    if (cell.empty()) return (flags & BORDER) != 0;
    if (can_smooth_with == nullptr) {
      return std::ranges::any_of(cell, [&](const Atom& neighbour) { return neighbour.type == atom.type; });
    }
    if (can_smooth_with->elements.empty()) return false;
    return std::ranges::any_of(cell, [&](const Atom& neighbour) { return listed(*can_smooth_with, neighbour); });
  });
}

/// A number var as a whole number (cut toward zero, saturating, NaN 0); anything else: 0.
std::int32_t int_var(const Atom& atom, std::string_view name);

/// The text of a string or resource constant; anything else gives nothing.
std::optional<std::string_view> text_or_resource(const quillet::constants::Constant& value);

/// The texts concatenated, placed in the render's arena.
std::string_view arena_concat(Arena& arena, std::initializer_list<std::string_view> parts);

/// The icon of the sprites smoothing adds: the atom's `smooth_icon` when it is a string or a
/// resource, else its own sprite's icon.
std::string_view smoothing_icon(const Atom& atom);

/// A copy of the atom's (adjusted) sprite drawing `state` of `icon`.
Sprite piece_of(const Atom& atom, std::string_view icon, std::string_view state);

/// Appends the four corner pieces of an adjacency (north-west, north-east, south-west, south-east):
/// each corner is "-f" when both of its sides and its diagonal joined, the two side letters when
/// only both sides did, one letter for one side, "-i" for none.
void cardinal_smooth(std::vector<Sprite>& output, const Atom& atom, std::string_view icon, const JunctionBits& bits,
                     std::uint32_t adjacency);

/// A diagonal shape: the adjacency that makes it, its two states, and the three neighbour cells
/// searched, in order, for the open turf that shows through its open corner.
struct DiagonalShape {
  std::uint32_t adjacency;
  std::string_view first;
  std::string_view second;
  std::array<Dir, 3> cells;
};

/// The eight diagonal shapes in a generation's bits: two sides that meet at a corner, without
/// and then with their diagonal. The turf behind a shape is looked for in the cell across its
/// open corner first, then the two cells beside that corner.
constexpr std::array<DiagonalShape, 8> diagonal_shapes(const JunctionBits& bits) {
  return {{
      {bits.north | bits.east, "d-sw", "d-sw-0", {Dir::Southwest, Dir::South, Dir::West}},
      {bits.south | bits.east, "d-nw", "d-nw-0", {Dir::Northwest, Dir::West, Dir::North}},
      {bits.north | bits.west, "d-se", "d-se-0", {Dir::Southeast, Dir::East, Dir::South}},
      {bits.south | bits.west, "d-ne", "d-ne-0", {Dir::Northeast, Dir::North, Dir::East}},
      {bits.north | bits.east | bits.northeast, "d-sw", "d-sw-1", {Dir::Southwest, Dir::South, Dir::West}},
      {bits.south | bits.east | bits.southeast, "d-nw", "d-nw-1", {Dir::Northwest, Dir::West, Dir::North}},
      {bits.north | bits.west | bits.northwest, "d-se", "d-se-1", {Dir::Southeast, Dir::East, Dir::South}},
      {bits.south | bits.west | bits.southwest, "d-ne", "d-ne-1", {Dir::Northeast, Dir::North, Dir::East}},
  }};
}

/// The shape of `adjacency` in a table, or null.
const DiagonalShape* find_shape(std::span<const DiagonalShape> shapes, std::uint32_t adjacency);

/// Appends the turf that shows through a diagonal wall's open corner, as its own vars draw it:
/// space when the atom's `fixed_underlay` holds "space" with a value; else the first open turf of
/// the cells, in order; else plating. A fixed turf type the environment does not define leaves
/// the underlay out.
void underlay_from_cells(std::vector<Sprite>& output, const quillet::objtree::ObjectTree& objtree,
                         const Neighborhood& neighborhood, const Atom& atom, std::span<const Dir, 3> cells);

/// Appends the pieces of a corner-smoothed atom: when `shapes` holds its adjacency, that diagonal
/// shape (a wall's underlay first, then the shape's two states), else the four corners. Pass no
/// shapes for an atom that does not ask for diagonals.
void smooth_corners(std::vector<Sprite>& output, const quillet::objtree::ObjectTree& objtree,
                    const Neighborhood& neighborhood, const Atom& atom, const JunctionBits& bits,
                    std::span<const DiagonalShape> shapes, std::uint32_t adjacency);

/// What the passes of both generations share: the mask of smoothing flags, and mineral turfs
/// drawn 4 pixels west and 4 south of their tile, so that their rock overhangs the neighbours the
/// way the game's larger mineral icons do.
class SmoothingPass : public RenderPass {
 public:
  /// Moves the sprites of turfs under /turf/closed/mineral 4 pixels west and 4 south.
  void adjust_sprite(const Atom& atom, Sprite& sprite, const quillet::objtree::ObjectTree& objtree,
                     Arena& arena) const final;

 protected:
  /// ANDed with every atom's smoothing flags; all bits, as nothing configures it.
  std::int32_t mask_ = -1;
};

}  // namespace tessmap::render_passes::smoothing
