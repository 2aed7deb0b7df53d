/*
 * Turns an atom's adjacency into the sprites that replace it, and holds the small lookups that the
 * smoothing rules build on. Control enters at smooth_corners, which looks the adjacency up in the
 * shapes it is given. A match gives two diagonal states, with a turf underneath for walls;
 * otherwise cardinal_smooth gives four corner pieces. Nothing is kept between calls: results are
 * appended to the caller's vector, so the order of the pushes is the order of the pieces.
 */
#include "tessmap/render_passes/smoothing.hpp"

#include <algorithm>
#include <cstddef>

#include "quillet/constants/constants.hpp"
#include "support/numeric.hpp"

namespace tessmap::render_passes::smoothing {

using quillet::constants::Constant;

// The neighbourhood is addressed row first, with row 0 to the north and column 0 to the west, so
// Southeast is at(2, 2).
const std::vector<Atom>& cell_in(const Neighborhood& neighborhood, Dir dir) {
  switch (dir) {
    case Dir::North: return neighborhood.at(0, 1);
    case Dir::South: return neighborhood.at(2, 1);
    case Dir::East: return neighborhood.at(1, 2);
    case Dir::West: return neighborhood.at(1, 0);
    case Dir::Northeast: return neighborhood.at(0, 2);
    case Dir::Southeast: return neighborhood.at(2, 2);
    case Dir::Northwest: return neighborhood.at(0, 0);
    case Dir::Southwest: return neighborhood.at(2, 0);
  }
  // Reached only by a value outside the eight directions, which gets the centre cell.
  return neighborhood.at(1, 1);
}

std::int32_t int_var(const Atom& atom, std::string_view name) {
  std::optional<float> number = atom.get_var(name).to_float();
  return number ? support::saturating_cast<std::int32_t>(*number) : 0;
}

// The optional matters to callers that compare the result with a path: an absent text equals no
// path, so a number or null key cannot match by accident.
std::optional<std::string_view> text_or_resource(const Constant& value) {
  if (const auto* s = value.get_if<Constant::String>()) return s->text;
  if (const auto* r = value.get_if<Constant::Resource>()) return r->path;
  return std::nullopt;
}

std::string_view arena_concat(Arena& arena, std::initializer_list<std::string_view> parts) {
  // The sizes are summed first so that one allocation holds the whole text: "ab" and "cde" take 5
  // bytes, with no terminator. When there is nothing to join, the arena is left untouched.
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  if (size == 0) return {};
  char* text = static_cast<char*>(arena.allocate(size, 1));
  char* at = text;
  // std::copy returns the end of what it wrote, which is where the next part starts.
  for (std::string_view part : parts) at = std::copy(part.begin(), part.end(), at);
  return {text, size};
}

// The subtraction goes through unsigned because signed overflow is undefined: an offset of
// -2147483648 becomes 2147483644.
void SmoothingPass::adjust_sprite(const Atom& atom, Sprite& sprite, const quillet::objtree::ObjectTree&, Arena&) const {
  if (!subpath(atom.type->path, "/turf/closed/mineral/")) return;
  // Offsets wrap in 32 bits, like every offset sum of a sprite.
  sprite.ofs_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(sprite.ofs_x) - 4u);
  sprite.ofs_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(sprite.ofs_y) - 4u);
}

std::string_view smoothing_icon(const Atom& atom) {
  return text_or_resource(atom.get_var("smooth_icon")).value_or(atom.sprite.icon);
}

Sprite piece_of(const Atom& atom, std::string_view icon, std::string_view state) {
  // Copying the whole sprite carries its offsets and other fields into the piece, so the shift
  // from adjust_sprite applies to pieces too.
  Sprite piece = atom.sprite;
  piece.icon = icon;
  piece.icon_state = state;
  return piece;
}

namespace {

// One corner of a tile: its two sides and its diagonal, and its states by what joined.
struct Corner {
  // Pointers to members instead of bit values let one table serve any numbering of the directions;
  // the caller's JunctionBits supplies the bits.
  std::uint32_t JunctionBits::*vertical;
  std::uint32_t JunctionBits::*horizontal;
  std::uint32_t JunctionBits::*diagonal;
  // Nothing joined; the vertical side only; the horizontal only; both sides; both and the diagonal.
  std::array<std::string_view, 5> states;
};

// The five states of a row are indexed by `form` in cardinal_smooth, so their order must match the
// numbers assigned there.
constexpr auto CORNERS = std::to_array<Corner>({
    {&JunctionBits::north, &JunctionBits::west, &JunctionBits::northwest, {"1-i", "1-n", "1-w", "1-nw", "1-f"}},
    {&JunctionBits::north, &JunctionBits::east, &JunctionBits::northeast, {"2-i", "2-n", "2-e", "2-ne", "2-f"}},
    {&JunctionBits::south, &JunctionBits::west, &JunctionBits::southwest, {"3-i", "3-s", "3-w", "3-sw", "3-f"}},
    {&JunctionBits::south, &JunctionBits::east, &JunctionBits::southeast, {"4-i", "4-s", "4-e", "4-se", "4-f"}},
});

}  // namespace

// With the 2016 bits, adjacency 50 is north, east and northeast, which gives "1-n", "2-f", "3-i"
// and "4-e". Without the diagonal it is 18, and the second piece becomes "2-ne".
void cardinal_smooth(std::vector<Sprite>& output, const Atom& atom, std::string_view icon, const JunctionBits& bits,
                     std::uint32_t adjacency) {
  for (const Corner& corner : CORNERS) {
    const bool vertical = (adjacency & bits.*corner.vertical) != 0;
    const bool horizontal = (adjacency & bits.*corner.horizontal) != 0;
    const bool diagonal = (adjacency & bits.*corner.diagonal) != 0;
    std::size_t form = 0;
    if (vertical && horizontal) {
      // The diagonal counts only here; a diagonal bit without both of its sides changes nothing.
      form = diagonal ? 4 : 3;
    } else if (vertical) {
      form = 1;
    } else if (horizontal) {
      form = 2;
    }
    output.push_back(piece_of(atom, icon, corner.states[form]));
  }
}

const DiagonalShape* find_shape(std::span<const DiagonalShape> shapes, std::uint32_t adjacency) {
  // The whole adjacency must be equal, not merely contain the shape's bits: in the 2016 bits 18
  // matches, but 22, which adds south, does not.
  auto it = std::ranges::find(shapes, adjacency, &DiagonalShape::adjacency);
  // The pointer refers to an element of the caller's table and is valid only as long as that
  // table.
  return it == shapes.end() ? nullptr : &*it;
}

namespace {

// Whether the atom's `fixed_underlay` asks for space: its first element whose key is "space"
// decides, and only an associated value asks.
bool fixed_space(const Atom& atom) {
  const auto* list = atom.get_var("fixed_underlay").get_if<Constant::List>();
  if (list == nullptr) return false;
  for (const quillet::constants::Element& element : list->elements) {
    if (element.key.as_str() == "space") return element.value.has_value();
  }
  return false;
}

// The sprite of a fixed turf type from its own vars, when the environment defines the type.
void push_type_sprite(std::vector<Sprite>& output, const quillet::objtree::ObjectTree& objtree, std::string_view path) {
  if (auto type = objtree.find_type(path)) output.push_back(atom::sprite_from_vars(*type));
}

}  // namespace

void underlay_from_cells(std::vector<Sprite>& output, const quillet::objtree::ObjectTree& objtree,
                         const Neighborhood& neighborhood, const Atom& atom, std::span<const Dir, 3> cells) {
  // A request for space wins over the neighbours, and the cells are then not searched at all.
  if (fixed_space(atom)) {
    push_type_sprite(output, objtree, "/turf/open/space/basic");
    return;
  }
  for (Dir dir : cells) {
    // Within a cell the first open turf in stored order wins. An empty cell, such as one beyond
    // the map's edge, simply passes the search to the next.
    for (const Atom& neighbour : cell_in(neighborhood, dir)) {
      if (subpath(neighbour.type->path, "/turf/open/")) {
        output.push_back(atom::sprite_from_vars(neighbour));
        // Leaves both loops, so at most one underlay is added.
        return;
      }
    }
  }
  push_type_sprite(output, objtree, "/turf/open/floor/plating");
}

void smooth_corners(std::vector<Sprite>& output, const quillet::objtree::ObjectTree& objtree,
                    const Neighborhood& neighborhood, const Atom& atom, const JunctionBits& bits,
                    std::span<const DiagonalShape> shapes, std::uint32_t adjacency) {
  const std::string_view icon = smoothing_icon(atom);
  // An empty span never matches, which is how an atom without diagonals always ends up with the
  // four corners.
  const DiagonalShape* shape = find_shape(shapes, adjacency);
  if (shape == nullptr) {
    cardinal_smooth(output, atom, icon, bits, adjacency);
    return;
  }
  // Other atoms than walls show their own background through the open corner.
  if (subpath(atom.type->path, "/turf/closed/wall/")) {
    // Must come before the two states so that the turf precedes the wall's pieces in the output.
    // The cells come from the matched shape: one joined to the north and east looks southwest,
    // then south, then west.
    underlay_from_cells(output, objtree, neighborhood, atom, shape->cells);
  }
  output.push_back(piece_of(atom, icon, shape->first));
  output.push_back(piece_of(atom, icon, shape->second));
}

}  // namespace tessmap::render_passes::smoothing
