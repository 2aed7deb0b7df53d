#include "tessmap/render_passes/transit_tubes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "tessmap/render_passes/smoothing.hpp"

namespace tessmap::render_passes {

namespace {

// The directions a tube opens in, in drawing order.
struct Openings {
  std::array<Dir, 3> dirs{};
  std::size_t count = 0;

  constexpr Openings(std::initializer_list<Dir> list) {
    for (Dir dir : list) dirs[count++] = dir;
  }
};

// A kind of tube and its openings when it faces north, south, east and west.
struct Kind {
  std::string_view path;
  std::array<Openings, 4> facing;
};

constexpr Dir N = Dir::North;
constexpr Dir S = Dir::South;
constexpr Dir E = Dir::East;
constexpr Dir W = Dir::West;
constexpr Dir NE = Dir::Northeast;
constexpr Dir SE = Dir::Southeast;
constexpr Dir NW = Dir::Northwest;
constexpr Dir SW = Dir::Southwest;

// The first kind a tube is under decides; subtypes come before the kinds they refine.
constexpr auto KINDS = std::to_array<Kind>({
    {"/obj/structure/transit_tube/station/reverse/", {{{E}, {W}, {S}, {N}}}},
    {"/obj/structure/transit_tube/station/", {{{E, W}, {E, W}, {N, S}, {N, S}}}},
    {"/obj/structure/transit_tube/junction/flipped/", {{{N, SW, SE}, {S, NE, NW}, {E, NW, SW}, {W, SE, NE}}}},
    {"/obj/structure/transit_tube/junction/", {{{N, SE, SW}, {S, NW, NE}, {E, SW, NW}, {W, NE, SE}}}},
    {"/obj/structure/transit_tube/curved/flipped/", {{{N, SE}, {S, NW}, {E, SW}, {NE, W}}}},
    {"/obj/structure/transit_tube/curved/", {{{N, SW}, {S, NE}, {E, NW}, {SE, W}}}},
    {"/obj/structure/transit_tube/diagonal/", {{{NE, SW}, {NE, SW}, {NW, SE}, {NW, SE}}}},
    {"/obj/structure/transit_tube/", {{{N, S}, {N, S}, {E, W}, {E, W}}}},
});

// The tube's dir: a number that is one of the eight directions, else south.
Dir dir_of(const Atom& atom) {
  switch (smoothing::int_var(atom, "dir")) {
    case 1: return N;
    case 4: return E;
    case 5: return NE;
    case 6: return SE;
    case 8: return W;
    case 9: return NW;
    case 10: return SW;
    default: return S;
  }
}

// A connector piece: the tube's icon and layer, untinted, on plane 0, at offsets of its own.
Sprite connector(const Atom& atom, std::string_view state, Dir dir, std::int32_t ofs_x, std::int32_t ofs_y) {
  return Sprite{.icon = atom.sprite.icon,
                .icon_state = state,
                .color = sprite::OPAQUE_WHITE,
                .ofs_x = ofs_x,
                .ofs_y = ofs_y,
                .plane = 0,
                .layer = atom.sprite.layer,
                .dir = dir};
}

// The connector pieces of one opening. A north-eastern or north-western opening draws the two
// corners over the tiles to the north and to that side; a south-eastern or south-western one
// draws nothing, as the tube at its other end draws that joint.
void connect(std::vector<Sprite>& overlays, const Atom& atom, Dir opening) {
  switch (opening) {
    case N:
    case S:
    case E:
    case W: overlays.push_back(connector(atom, "decorative", opening, 0, 0)); break;
    case NE:
      overlays.push_back(connector(atom, "decorative_diag", SE, 0, 32));
      overlays.push_back(connector(atom, "decorative_diag", NW, 32, 0));
      break;
    case NW:
      overlays.push_back(connector(atom, "decorative_diag", SW, 0, 32));
      overlays.push_back(connector(atom, "decorative_diag", NE, -32, 0));
      break;
    case SE:
    case SW: break;
  }
}

}  // namespace

void TransitTube::overlays(const Atom& atom, const quillet::objtree::ObjectTree&, std::vector<Sprite>&,
                           std::vector<Sprite>& overlays, Arena&) const {
  std::size_t facing = 0;
  switch (dir_of(atom)) {
    case N: facing = 0; break;
    case S: facing = 1; break;
    case E: facing = 2; break;
    case W: facing = 3; break;
    // A tube facing a diagonal opens nowhere.
    default: return;
  }
  for (const Kind& kind : KINDS) {
    if (!subpath(atom.type->path, kind.path)) continue;
    const Openings& openings = kind.facing[facing];
    for (std::size_t i = 0; i < openings.count; ++i) connect(overlays, atom, openings.dirs[i]);
    return;
  }
}

}  // namespace tessmap::render_passes
