#include "tessmap/render_passes/smoothing_2016.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "quillet/constants/constants.hpp"

namespace tessmap::render_passes {

using quillet::constants::Constant;
using smoothing::DiagonalShape;

namespace {

// Smoothing flags of this generation (the border bit is shared). Either of the first two turns
// smoothing on.
constexpr std::int32_t SMOOTH = 1;
constexpr std::int32_t ANCESTORS = 2;
constexpr std::int32_t DIAGONAL = 4;

// The diagonal shapes in this generation's bits: 18, 20, 258 and 260, and with their diagonals 50,
// 84, 770 and 1284.
constexpr std::array<DiagonalShape, 8> DIAGONALS = smoothing::diagonal_shapes(BITS_2016);
static_assert(DIAGONALS[0].adjacency == 18 && DIAGONALS[1].adjacency == 20 && DIAGONALS[2].adjacency == 258 &&
              DIAGONALS[3].adjacency == 260 && DIAGONALS[4].adjacency == 50 && DIAGONALS[5].adjacency == 84 &&
              DIAGONALS[6].adjacency == 770 && DIAGONALS[7].adjacency == 1284);

// Whether a path is one of the texts of a `canSmoothWith` list; only string and resource keys
// name types here, so type-path constants never match.
bool listed(const Constant::List& can_smooth_with, std::string_view path) {
  return std::ranges::any_of(can_smooth_with.elements, [&](const quillet::constants::Element& element) {
    return smoothing::text_or_resource(element.key) == path;
  });
}

// Whether the path or, with `ancestors`, one of the paths it is cut to at a '/' is listed:
// /a/b/c, then /a/b, then /a.
bool listed_path(const Constant::List& can_smooth_with, std::string_view path, bool ancestors) {
  while (true) {
    if (listed(can_smooth_with, path)) return true;
    const std::size_t cut = path.rfind('/');
    if (!ancestors || cut == std::string_view::npos || cut == 0) return false;
    path = path.substr(0, cut);
  }
}

}  // namespace

bool IconSmoothing2016::neighborhood_appearance(const Atom& atom, const quillet::objtree::ObjectTree& objtree,
                                                const Neighborhood& neighborhood, std::vector<Sprite>& underlays,
                                                Arena&) const {
  const std::int32_t flags = smoothing::int_var(atom, "smooth") & mask_;
  if ((flags & (SMOOTH | ANCESTORS)) == 0) return true;
  const bool ancestors = (flags & ANCESTORS) != 0;
  const std::uint32_t adjacency = smoothing::adjacency_from(
      neighborhood, atom, BITS_2016, flags, [&](const Constant::List& can_smooth_with, const Atom& neighbour) {
        return listed_path(can_smooth_with, neighbour.type->path, ancestors);
      });
  const std::span<const DiagonalShape> shapes =
      (flags & DIAGONAL) != 0 ? std::span(DIAGONALS) : std::span<const DiagonalShape>();
  smoothing::smooth_corners(underlays, objtree, neighborhood, atom, BITS_2016, shapes, adjacency);
  return false;
}

}  // namespace tessmap::render_passes
