#include "tessmap/render_passes/smoothing_2020.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "quillet/constants/constants.hpp"

namespace tessmap::render_passes {

using quillet::constants::Constant;
using smoothing::DiagonalShape;

namespace {

// Smoothing flags of this generation (the border bit is shared).
constexpr std::int32_t CORNERS = 1;
constexpr std::int32_t BITMASK = 2;
constexpr std::int32_t DIAGONAL = 4;

// The diagonal shapes of corner smoothing: 5, 6, 9 and 10, and with their diagonals 21, 38, 137
// and 74.
constexpr std::array<DiagonalShape, 8> DIAGONALS = smoothing::diagonal_shapes(BITS_2020);
static_assert(DIAGONALS[0].adjacency == 5 && DIAGONALS[1].adjacency == 6 && DIAGONALS[2].adjacency == 9 &&
              DIAGONALS[3].adjacency == 10 && DIAGONALS[4].adjacency == 21 && DIAGONALS[5].adjacency == 38 &&
              DIAGONALS[6].adjacency == 137 && DIAGONALS[7].adjacency == 74);

// A closed turf joined on one side only shows the floor on the side away from its neighbour.
struct SingleSide {
  std::uint32_t adjacency;
  std::array<Dir, 3> cells;
};

constexpr auto SINGLE_SIDES = std::to_array<SingleSide>({
    {1, {Dir::South, Dir::Southeast, Dir::Southwest}},
    {2, {Dir::North, Dir::Northwest, Dir::Northeast}},
    {4, {Dir::West, Dir::Southwest, Dir::Northwest}},
    {8, {Dir::East, Dir::Northeast, Dir::Southeast}},
});

// The cells searched for the underlay of an adjacency; null when it takes none.
const std::array<Dir, 3>* underlay_cells(std::uint32_t adjacency) {
  if (const DiagonalShape* shape = smoothing::find_shape(DIAGONALS, adjacency)) return &shape->cells;
  auto it = std::ranges::find(SINGLE_SIDES, adjacency, &SingleSide::adjacency);
  return it == SINGLE_SIDES.end() ? nullptr : &it->cells;
}

// Whether a neighbour's `smoothing_groups` list shares a constant with the `canSmoothWith` list
// `wanted`. The lists hold a handful of constants, so comparing every pair costs less than
// building sets of them, and gives the same answers: constants compare as they hash.
bool shares_group(const Constant::List& wanted, const Atom& neighbour) {
  const auto* groups = neighbour.get_var("smoothing_groups").get_if<Constant::List>();
  if (groups == nullptr) return false;
  for (const quillet::constants::Element& group : groups->elements) {
    for (const quillet::constants::Element& want : wanted.elements) {
      if (group.key == want.key) return true;
    }
  }
  return false;
}

}  // namespace

std::uint32_t calculate_adjacencies(const Neighborhood& neighborhood, const Atom& atom, std::int32_t flags) {
  // A loose movable stands alone. The test is on the path's text: objects and mobs are movables
  // in DM, but their paths do not begin with /atom/movable.
  if (subpath(atom.type->path, "/atom/movable/") && atom.get_var("can_be_unanchored").is_truthy() &&
      !atom.get_var("anchored").is_truthy()) {
    return 0;
  }
  return smoothing::adjacency_from(neighborhood, atom, BITS_2020, flags, shares_group);
}

bool diagonal_underlay(std::vector<Sprite>& output, const quillet::objtree::ObjectTree& objtree,
                       const Neighborhood& neighborhood, const Atom& atom, std::uint32_t adjacency) {
  const std::array<Dir, 3>* cells = underlay_cells(adjacency);
  if (cells == nullptr) return false;
  smoothing::underlay_from_cells(output, objtree, neighborhood, atom, *cells);
  return true;
}

bool IconSmoothing2020::neighborhood_appearance(const Atom& atom, const quillet::objtree::ObjectTree& objtree,
                                                const Neighborhood& neighborhood, std::vector<Sprite>& underlays,
                                                Arena& arena) const {
  const std::int32_t flags = smoothing::int_var(atom, "smoothing_flags") & mask_;
  if ((flags & CORNERS) != 0) {
    const std::uint32_t adjacency = calculate_adjacencies(neighborhood, atom, flags);
    const std::span<const DiagonalShape> shapes =
        (flags & DIAGONAL) != 0 ? std::span(DIAGONALS) : std::span<const DiagonalShape>();
    smoothing::smooth_corners(underlays, objtree, neighborhood, atom, BITS_2020, shapes, adjacency);
    return false;
  }
  if ((flags & BITMASK) == 0) return true;

  const std::string& path = atom.type->path;
  // A damaged floor shows its damage, not its joins.
  if (subpath(path, "/turf/open/floor/") && (atom.get_var("broken").is_truthy() || atom.get_var("burnt").is_truthy())) {
    return true;
  }
  const std::uint32_t adjacency = calculate_adjacencies(neighborhood, atom, flags);
  std::string_view suffix;
  if (subpath(path, "/turf/closed/") && (flags & DIAGONAL) != 0 &&
      diagonal_underlay(underlays, objtree, neighborhood, atom, adjacency)) {
    suffix = "-d";
  }
  // An adjacency is at most 255: three digits.
  std::array<char, 3> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), adjacency);
  const std::string_view number(digits.data(), static_cast<std::size_t>(written.ptr - digits.data()));
  const std::string_view base = atom.get_var("base_icon_state").as_str().value_or("");
  const std::string_view state = smoothing::arena_concat(arena, {base, "-", number, suffix});
  underlays.push_back(smoothing::piece_of(atom, smoothing::smoothing_icon(atom), state));
  return false;
}

}  // namespace tessmap::render_passes
