#include "tessmap/render_passes/smoothing_2020.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "quillet/constants.hpp"

namespace tessmap::render_passes::icon_smoothing_2020 {

using minimap::Dir;
using minimap::Sprite;
using quillet::constants::Constant;
using smoothing::DiagonalShape;

namespace {

// Smoothing flags of this generation (the border bit is shared).
constexpr std::int32_t CORNERS = 1;
constexpr std::int32_t BITMASK = 2;
constexpr std::int32_t DIAGONAL = 4;

// The diagonal shapes of corner smoothing, and the cells behind their open corner.
constexpr std::array<DiagonalShape, 8> DIAGONALS{{
    {5, "d-sw", "d-sw-0", {Dir::Southwest, Dir::South, Dir::West}},
    {6, "d-nw", "d-nw-0", {Dir::Northwest, Dir::West, Dir::North}},
    {9, "d-se", "d-se-0", {Dir::Southeast, Dir::East, Dir::South}},
    {10, "d-ne", "d-ne-0", {Dir::Northeast, Dir::North, Dir::East}},
    {21, "d-sw", "d-sw-1", {Dir::Southwest, Dir::South, Dir::West}},
    {38, "d-nw", "d-nw-1", {Dir::Northwest, Dir::West, Dir::North}},
    {74, "d-ne", "d-ne-1", {Dir::Northeast, Dir::North, Dir::East}},
    {137, "d-se", "d-se-1", {Dir::Southeast, Dir::East, Dir::South}},
}};

// A closed turf joined on one side only shows the floor on the side away from its neighbour.
struct SingleSide {
  std::uint32_t adjacency;
  std::array<Dir, 3> cells;
};

constexpr std::array<SingleSide, 4> SINGLE_SIDES{{
    {1, {Dir::South, Dir::Southeast, Dir::Southwest}},
    {2, {Dir::North, Dir::Northwest, Dir::Northeast}},
    {4, {Dir::West, Dir::Southwest, Dir::Northwest}},
    {8, {Dir::East, Dir::Northeast, Dir::Southeast}},
}};

// The cells searched for the underlay of an adjacency; null when it takes none.
const std::array<Dir, 3>* underlay_cells(std::uint32_t adjacency) {
  if (const DiagonalShape* shape = smoothing::find_shape(DIAGONALS, adjacency)) return &shape->cells;
  auto it = std::ranges::find(SINGLE_SIDES, adjacency, &SingleSide::adjacency);
  return it == SINGLE_SIDES.end() ? nullptr : &it->cells;
}

// The atom's side of every match, read once per atom rather than once per neighbour cell.
struct Smoother {
  const Atom& atom;
  // Null when `canSmoothWith` is not a list: then only the atom's exact type joins.
  const Constant::List* can_smooth_with;
};

// Whether a neighbour's `smoothing_groups` list shares a constant with `wanted`. The lists hold a
// handful of constants, so comparing every pair costs less than building sets of them.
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

bool joins(const Neighborhood& neighborhood, const Smoother& smoother, Dir dir, std::int32_t flags) {
  const std::vector<Atom>& cell = smoothing::cell_in(neighborhood, dir);
  if (cell.empty()) return (flags & smoothing::BORDER) != 0;
  if (const Constant::List* wanted = smoother.can_smooth_with) {
    if (wanted->elements.empty()) return false;
    return std::ranges::any_of(cell, [&](const Atom& neighbour) { return shares_group(*wanted, neighbour); });
  }
  return std::ranges::any_of(cell, [&](const Atom& neighbour) { return neighbour.type == smoother.atom.type; });
}

Smoother smoother_of(const Atom& atom) {
  return Smoother{atom, atom.get_var("canSmoothWith").get_if<Constant::List>()};
}

}  // namespace

bool find_type_in_direction(const Neighborhood& neighborhood, const Atom& atom, Dir dir, std::int32_t flags) {
  return joins(neighborhood, smoother_of(atom), dir, flags);
}

std::uint32_t calculate_adjacencies(const Neighborhood& neighborhood, const Atom& atom, std::int32_t flags) {
  // A loose movable stands alone. The test is on the path's text: objects and mobs are movables
  // in DM, but their paths do not begin with /atom/movable.
  if (subpath(atom.type->path, "/atom/movable/") && atom.get_var("can_be_unanchored").is_truthy() &&
      !atom.get_var("anchored").is_truthy()) {
    return 0;
  }
  const Smoother smoother = smoother_of(atom);
  return smoothing::adjacency_of(BITS, [&](Dir dir) { return joins(neighborhood, smoother, dir, flags); });
}

void diagonal_underlay(std::vector<Sprite>& output, const quillet::objtree::ObjectTree& objtree,
                       const Neighborhood& neighborhood, const Atom& atom, std::uint32_t adjacency) {
  if (const std::array<Dir, 3>* cells = underlay_cells(adjacency)) {
    smoothing::underlay_from_cells(output, objtree, neighborhood, atom, *cells);
  }
}

void cardinal_smooth(std::vector<Sprite>& output, const Atom& atom, std::uint32_t adjacency) {
  smoothing::cardinal_smooth(output, atom, smoothing::smoothing_icon(atom), BITS, adjacency);
}

void IconSmoothing::adjust_sprite(const Atom& atom, Sprite& sprite, const quillet::objtree::ObjectTree&, Arena&) const {
  smoothing::offset_mineral(atom, sprite);
}

bool IconSmoothing::neighborhood_appearance(const Atom& atom, const quillet::objtree::ObjectTree& objtree,
                                            const Neighborhood& neighborhood, std::vector<Sprite>& underlays,
                                            Arena& arena) const {
  const std::int32_t flags = smoothing::int_var(atom, "smoothing_flags") & mask_;
  if ((flags & CORNERS) != 0) {
    const std::uint32_t adjacency = calculate_adjacencies(neighborhood, atom, flags);
    const std::string_view icon = smoothing::smoothing_icon(atom);
    const DiagonalShape* shape = (flags & DIAGONAL) != 0 ? smoothing::find_shape(DIAGONALS, adjacency) : nullptr;
    if (shape != nullptr) {
      smoothing::smooth_diagonal(underlays, objtree, neighborhood, atom, icon, *shape);
    } else {
      smoothing::cardinal_smooth(underlays, atom, icon, BITS, adjacency);
    }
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
  if (subpath(path, "/turf/closed/") && (flags & DIAGONAL) != 0) {
    if (const std::array<Dir, 3>* cells = underlay_cells(adjacency)) {
      smoothing::underlay_from_cells(underlays, objtree, neighborhood, atom, *cells);
      suffix = "-d";
    }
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

}  // namespace tessmap::render_passes::icon_smoothing_2020
