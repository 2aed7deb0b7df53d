#pragma once

// The icon smoothing of 2020: walls, windows, tables, carpets and the like join up with their
// neighbours as the game draws them. An atom's `smoothing_flags` choose four corner pieces (bit 1),
// one whole-tile state named by the adjacency number (bit 2), the special diagonal shapes with
// the turf that shows through them (bit 4), and whether the map's edge joins (bit 8). A neighbour
// joins when one of its `smoothing_groups` is among the atom's `canSmoothWith`, or, without such a
// list, when it is of exactly the atom's type.

#include <cstdint>
#include <vector>

#include "tessmap/render_pass.hpp"
#include "tessmap/render_passes/smoothing.hpp"

namespace tessmap::render_passes {

/// Adjacency bits of this generation: the DM direction numbers for the cardinals, then one bit a
/// diagonal.
inline constexpr smoothing::JunctionBits BITS_2020{
    .north = 1, .south = 2, .east = 4, .west = 8, .northeast = 16, .southeast = 32, .southwest = 64, .northwest = 128};

/// The atom's adjacency from its neighbours; 0 for an unanchored movable that can come loose.
std::uint32_t calculate_adjacencies(const Neighborhood& neighborhood, const Atom& atom, std::int32_t flags);

/// Appends the turf that shows through an atom of a diagonal or single-neighbour adjacency, and
/// says whether the adjacency takes one; other adjacencies append nothing.
bool diagonal_underlay(std::vector<Sprite>& output, const quillet::objtree::ObjectTree& objtree,
                       const Neighborhood& neighborhood, const Atom& atom, std::uint32_t adjacency);

/// The icon smoothing of 2020.
class IconSmoothing2020 final : public smoothing::SmoothingPass {
 public:
  bool neighborhood_appearance(const Atom& atom, const quillet::objtree::ObjectTree& objtree,
                               const Neighborhood& neighborhood, std::vector<Sprite>& underlays,
                               Arena& arena) const override;
};

}  // namespace tessmap::render_passes
