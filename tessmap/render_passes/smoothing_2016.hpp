#pragma once

// The icon smoothing of 2016, for games that still use its vars: `smooth` instead of
// `smoothing_flags`, and a `canSmoothWith` of type paths written as text instead of smoothing
// groups. It knows only corner pieces and diagonal walls. Its adjacency sets one bit a DM
// direction number (1 << dir).

#include <cstdint>
#include <vector>

#include "tessmap/render_pass.hpp"
#include "tessmap/render_passes/smoothing.hpp"

namespace tessmap::render_passes {

/// Adjacency bits of this generation: 1 shifted left by the DM direction.
inline constexpr smoothing::JunctionBits BITS_2016{.north = 1u << 1,
                                                   .south = 1u << 2,
                                                   .east = 1u << 4,
                                                   .west = 1u << 8,
                                                   .northeast = 1u << 5,
                                                   .southeast = 1u << 6,
                                                   .southwest = 1u << 10,
                                                   .northwest = 1u << 9};

/// The icon smoothing of 2016.
class IconSmoothing2016 final : public smoothing::SmoothingPass {
 public:
  bool neighborhood_appearance(const Atom& atom, const quillet::objtree::ObjectTree& objtree,
                               const Neighborhood& neighborhood, std::vector<Sprite>& underlays,
                               Arena& arena) const override;
};

}  // namespace tessmap::render_passes
