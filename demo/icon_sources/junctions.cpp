#include "demo/icon_sources/junctions.hpp"

#include <bit>
#include <string_view>

namespace marrowick_icons {

namespace {

namespace adj = adjacency;

// The body colour at (x, y) of a tile: patterns repeat every 8 or 16 pixels, so that the bodies of
// joined tiles run on without a seam.
Rgba textured(const JoinStyle& s, int x, int y) {
  switch (s.texture) {
    case Texture::Plain: return s.body;
    case Texture::Bricks: {
      const bool mortar = y % 8 == 7 || x % 16 == ((y / 8) % 2 == 0 ? 0 : 8);
      return mortar ? shade(s.body, 78) : s.body;
    }
    case Texture::Rivets:
      if (x % 8 == 3 && y % 8 == 3) return shade(s.body, 140);
      return x % 16 == 15 || y % 16 == 15 ? shade(s.body, 85) : s.body;
    case Texture::Rock: return shade(s.body, 88 + ((x * 7 + y * 13) ^ (x * y)) % 5 * 5);
    case Texture::Weave: return (x / 2 + y / 2) % 2 == 0 ? s.body : shade(s.body, 88);
    case Texture::Glass: return (x + y) % 11 == 0 ? with_alpha(shade(s.body, 125), s.body.a) : s.body;
    case Texture::Boards: return y % 8 == 7 ? shade(s.body, 78) : s.body;
    case Texture::Stone: {
      const bool joint = y % 8 == 7 || x % 16 == ((y / 8) % 2 == 0 ? 3 : 11);
      return joint ? shade(s.body, 70) : shade(s.body, 96 + (x / 16 + y / 8) % 3 * 4);
    }
  }
  return s.body;
}

enum class Corner { Northwest, Northeast, Southwest, Southeast };

bool is_north(Corner c) { return c == Corner::Northwest || c == Corner::Northeast; }
bool is_west(Corner c) { return c == Corner::Northwest || c == Corner::Southwest; }

// One quarter of a tile: its body, the rim of its outer sides that do not join, a notch in its
// outer corner when both sides join but the corner does not, and a rounded corner when neither
// side joins. `vertical` is the corner's north or south side, `horizontal` its west or east side.
void quarter(Canvas& c, const JoinStyle& s, Corner corner, bool vertical, bool horizontal, bool diagonal) {
  const int cx = c.w() / 2, cy = c.h() / 2;
  const int x0 = is_west(corner) ? 0 : cx, x1 = is_west(corner) ? cx : c.w();
  const int y0 = is_north(corner) ? 0 : cy, y1 = is_north(corner) ? cy : c.h();
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Distances from the quarter's outer sides.
      const int dv = is_north(corner) ? y : c.h() - 1 - y;
      const int dh = is_west(corner) ? x : c.w() - 1 - x;
      Rgba colour = textured(s, x, y);
      if (!vertical && dv < s.rim_width) colour = s.rim;
      if (!horizontal && dh < s.rim_width) colour = s.rim;
      if (vertical && horizontal && !diagonal && dv < s.rim_width && dh < s.rim_width) colour = s.rim;
      if (!vertical && !horizontal && dv + dh < 2) colour = Rgba{0, 0, 0, 0};
      c.set(x, y, colour);
    }
  }
}

// The bars from the centre toward each joined side and corner, and the knob where they meet;
// `only` limits them to one quarter (for a corner state) or lets them cover the whole tile.
struct Joins {
  bool n = false, s = false, e = false, w = false, ne = false, se = false, sw = false, nw = false;
};

Joins joins_of(int a) {
  return Joins{.n = (a & adj::N) != 0,
               .s = (a & adj::S) != 0,
               .e = (a & adj::E) != 0,
               .w = (a & adj::W) != 0,
               .ne = (a & adj::NE) != 0,
               .se = (a & adj::SE) != 0,
               .sw = (a & adj::SW) != 0,
               .nw = (a & adj::NW) != 0};
}

void bars(Canvas& c, const JoinStyle& s, const Joins& j, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = c.w();
  if (y1 < 0) y1 = c.h();
  Canvas layer(c.width(), c.height());
  const int cx = c.w() / 2, cy = c.h() / 2, half = s.bar_width / 2;
  if (j.n) layer.rect(cx - half, 0, cx + half, cy, s.bar);
  if (j.s) layer.rect(cx - half, cy, cx + half, c.h(), s.bar);
  if (j.w) layer.rect(0, cy - half, cx, cy + half, s.bar);
  if (j.e) layer.rect(cx, cy - half, c.w(), cy + half, s.bar);
  if (j.ne) layer.line(cx, cy - 2, c.w() - 2, 0, 2, s.bar);
  if (j.se) layer.line(cx, cy, c.w() - 2, c.h() - 2, 2, s.bar);
  if (j.sw) layer.line(cx - 2, cy, 0, c.h() - 2, 2, s.bar);
  if (j.nw) layer.line(cx - 2, cy - 2, 0, 0, 2, s.bar);
  layer.rect(cx - half - 1, cy - half - 1, cx + half + 1, cy + half + 1, s.bar);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (layer.get(x, y).a != 0) c.set(x, y, layer.get(x, y));
}

void whole_tile(Canvas& c, const JoinStyle& s, int a) {
  const Joins j = joins_of(a);
  quarter(c, s, Corner::Northwest, j.n, j.w, j.nw);
  quarter(c, s, Corner::Northeast, j.n, j.e, j.ne);
  quarter(c, s, Corner::Southwest, j.s, j.w, j.sw);
  quarter(c, s, Corner::Southeast, j.s, j.e, j.se);
}

// Where the open corner of a diagonal shape lies, in doubled coordinates about the centre (so
// that a tile of even size has its centre between pixels): the kept side is where the value is
// not negative, and it grows toward the joined corner.
int diagonal_side(const Canvas& c, int sides, int x, int y) {
  const int u = 2 * x + 1 - c.w(), v = 2 * y + 1 - c.h();  // east and south positive
  switch (sides) {
    case adj::N | adj::E: return u - v;
    case adj::S | adj::E: return u + v;
    case adj::S | adj::W: return v - u;
    case adj::N | adj::W: return -u - v;
    default: return 0;
  }
}

// Cuts a drawn tile along the diagonal of `sides`, with a rim along the cut.
void cut_diagonal(Canvas& c, const JoinStyle& s, int sides, bool rim) {
  for (int y = 0; y < c.h(); ++y) {
    for (int x = 0; x < c.w(); ++x) {
      const int d = diagonal_side(c, sides, x, y);
      if (d < 0) {
        c.set(x, y, Rgba{0, 0, 0, 0});
      } else if (rim && d < 3 * s.rim_width) {
        c.set(x, y, s.rim);
      }
    }
  }
}

// The outer corner square of the corner between two sides: a rim notch, or a diagonal bar.
void corner_detail(Canvas& c, const JoinStyle& s, int sides, bool joined) {
  const bool north = (sides & adj::N) != 0, west = (sides & adj::W) != 0;
  if (joined) {
    Joins j;
    j.ne = north && !west;
    j.nw = north && west;
    j.se = !north && !west;
    j.sw = !north && west;
    Canvas layer(c.width(), c.height());
    bars(layer, s, j);
    // Only the stroke toward the corner, not the knob: the piece under it has its own.
    const int cx = c.w() / 2, cy = c.h() / 2, r = s.bar_width / 2 + 2;
    for (int y = 0; y < c.h(); ++y)
      for (int x = 0; x < c.w(); ++x)
        if (layer.get(x, y).a != 0 && (x < cx - r || x >= cx + r || y < cy - r || y >= cy + r))
          c.set(x, y, layer.get(x, y));
    return;
  }
  const int x0 = west ? 0 : c.w() - s.rim_width, y0 = north ? 0 : c.h() - s.rim_width;
  c.rect(x0, y0, x0 + s.rim_width, y0 + s.rim_width, s.rim);
}

// The corner bit between two sides.
int corner_bit(int sides) {
  switch (sides) {
    case adj::N | adj::E: return adj::NE;
    case adj::S | adj::E: return adj::SE;
    case adj::S | adj::W: return adj::SW;
    case adj::N | adj::W: return adj::NW;
    default: return 0;
  }
}

// The two sides of a diagonal adjacency, without its corner bit.
int sides_of(int a) { return a & (adj::N | adj::S | adj::E | adj::W); }

bool is_single_side(int a) { return a == adj::N || a == adj::S || a == adj::E || a == adj::W; }

// A lone side's piece: the half toward the neighbour, and a round end opposite it.
void capped_end(Canvas& c, const JoinStyle& s, int side) {
  whole_tile(c, s, side);
  const int w = c.w(), h = c.h();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int u = 2 * x + 1 - w, v = 2 * y + 1 - h;
      const bool far = side == adj::N ? v > 0 : side == adj::S ? v < 0 : side == adj::E ? u < 0 : u > 0;
      if (!far) continue;
      const long d2 = static_cast<long>(u) * u + static_cast<long>(v) * v;
      const long outer = static_cast<long>(w) * w,
                 inner = static_cast<long>(w - 4 * s.rim_width) * (w - 4 * s.rim_width);
      if (d2 > outer) {
        c.set(x, y, Rgba{0, 0, 0, 0});
      } else if (d2 > inner) {
        c.set(x, y, s.rim);
      } else {
        c.set(x, y, textured(s, x, y));
      }
    }
  }
  bars(c, s, joins_of(side));
}

// The states of the four corners, in the order of their names.
struct CornerNaming {
  Corner corner;
  char name;
  char vertical;
  char horizontal;
};
constexpr std::array<CornerNaming, 4> CORNERS{{{Corner::Northwest, '1', 'n', 'w'},
                                               {Corner::Northeast, '2', 'n', 'e'},
                                               {Corner::Southwest, '3', 's', 'w'},
                                               {Corner::Southeast, '4', 's', 'e'}}};

Draw corner_piece(JoinStyle s, Corner corner, bool vertical, bool horizontal, bool diagonal) {
  return [=](Canvas& c, Facing) {
    quarter(c, s, corner, vertical, horizontal, diagonal);
    Joins j;
    const bool north = is_north(corner), west = is_west(corner);
    (north ? j.n : j.s) = vertical;
    (west ? j.w : j.e) = horizontal;
    if (vertical && horizontal && diagonal) (north ? (west ? j.nw : j.ne) : (west ? j.sw : j.se)) = true;
    const int cx = c.w() / 2, cy = c.h() / 2;
    bars(c, s, j, west ? 0 : cx, north ? 0 : cy, west ? cx : c.w(), north ? cy : c.h());
  };
}

// The sides of each diagonal corner state, by the corner it leaves open.
struct OpenCorner {
  std::string_view name;
  int sides;
};
constexpr std::array<OpenCorner, 4> OPEN_CORNERS{
    {{"sw", adj::N | adj::E}, {"nw", adj::S | adj::E}, {"se", adj::N | adj::W}, {"ne", adj::S | adj::W}}};

}  // namespace

std::vector<int> reachable_adjacencies() {
  std::vector<int> out;
  for (int a = 0; a < 256; ++a) {
    const bool ok = ((a & adj::NE) == 0 || (a & (adj::N | adj::E)) == (adj::N | adj::E)) &&
                    ((a & adj::SE) == 0 || (a & (adj::S | adj::E)) == (adj::S | adj::E)) &&
                    ((a & adj::SW) == 0 || (a & (adj::S | adj::W)) == (adj::S | adj::W)) &&
                    ((a & adj::NW) == 0 || (a & (adj::N | adj::W)) == (adj::N | adj::W));
    if (ok) out.push_back(a);
  }
  return out;
}

Draw bitmask_piece(JoinStyle style, int a) {
  return [=](Canvas& c, Facing) {
    whole_tile(c, style, a);
    bars(c, style, joins_of(a));
  };
}

Draw diagonal_bitmask_piece(JoinStyle style, int a) {
  return [=](Canvas& c, Facing) {
    if (is_single_side(a)) {
      capped_end(c, style, a);
      return;
    }
    const int sides = sides_of(a);
    whole_tile(c, style, a);
    cut_diagonal(c, style, sides, true);
    bars(c, style, joins_of(sides));
    corner_detail(c, style, sides, a != sides);
    cut_diagonal(c, style, sides, false);
  };
}

std::vector<StateSpec> bitmask_states(const std::string& base, const JoinStyle& style, bool diagonal_forms) {
  std::vector<StateSpec> out;
  for (int a : reachable_adjacencies())
    out.push_back({base + "-" + std::to_string(a), Dirs::One, bitmask_piece(style, a)});
  if (diagonal_forms) {
    for (int a : DIAGONAL_FORM_ADJACENCIES)
      out.push_back({base + "-" + std::to_string(a) + "-d", Dirs::One, diagonal_bitmask_piece(style, a)});
  }
  return out;
}

std::vector<StateSpec> corner_states(const JoinStyle& style) {
  std::vector<StateSpec> out;
  for (const CornerNaming& k : CORNERS) {
    const std::string n(1, k.name);
    out.push_back({n + "-i", Dirs::One, corner_piece(style, k.corner, false, false, false)});
    out.push_back({n + "-" + k.vertical, Dirs::One, corner_piece(style, k.corner, true, false, false)});
    out.push_back({n + "-" + k.horizontal, Dirs::One, corner_piece(style, k.corner, false, true, false)});
    out.push_back({n + "-" + k.vertical + k.horizontal, Dirs::One, corner_piece(style, k.corner, true, true, false)});
    out.push_back({n + "-f", Dirs::One, corner_piece(style, k.corner, true, true, true)});
  }
  return out;
}

std::vector<StateSpec> diagonal_corner_states(const JoinStyle& style) {
  std::vector<StateSpec> out;
  for (const OpenCorner& k : OPEN_CORNERS) {
    const int sides = k.sides;
    const std::string name = "d-" + std::string(k.name);
    out.push_back({name, Dirs::One, [=](Canvas& c, Facing) {
                     // The joined corner is drawn whole: "-0" marks it open, "-1" joined.
                     whole_tile(c, style, sides | corner_bit(sides));
                     cut_diagonal(c, style, sides, true);
                     bars(c, style, joins_of(sides));
                     cut_diagonal(c, style, sides, false);
                   }});
    out.push_back({name + "-0", Dirs::One, [=](Canvas& c, Facing) { corner_detail(c, style, sides, false); }});
    out.push_back({name + "-1", Dirs::One, [=](Canvas& c, Facing) { corner_detail(c, style, sides, true); }});
  }
  return out;
}

// --- Cables ---

namespace {

Draw cable_piece(CableLayer layer, int bits, bool node) {
  return [=](Canvas& c, Facing) {
    const int lo = 15 + layer.offset, hi = 18 + layer.offset;  // the run's three pixels
    const Rgba edge = shade(layer.colour, 45);
    auto run = [&](int x0, int y0, int x1, int y1) {
      c.rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, edge);
      c.rect(x0, y0, x1, y1, layer.colour);
    };
    if (bits == 0) {
      // A loose end: a short coil at the middle.
      c.ellipse(lo - 4, lo - 4, hi + 4, hi + 4, edge);
      c.ellipse(lo - 3, lo - 3, hi + 3, hi + 3, layer.colour);
      c.ellipse(lo - 1, lo - 1, hi + 1, hi + 1, edge);
      return;
    }
    // Outlines first, so that the runs meet without an edge between them.
    auto outline = [&](int x0, int y0, int x1, int y1) { c.rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, edge); };
    if ((bits & 1) != 0) outline(lo, 0, hi, hi);
    if ((bits & 2) != 0) outline(lo, lo, hi, 32);
    if ((bits & 4) != 0) outline(lo, lo, 32, hi);
    if ((bits & 8) != 0) outline(0, lo, hi, hi);
    if ((bits & 1) != 0) c.rect(lo, 0, hi, hi, layer.colour);
    if ((bits & 2) != 0) c.rect(lo, lo, hi, 32, layer.colour);
    if ((bits & 4) != 0) c.rect(lo, lo, 32, hi, layer.colour);
    if ((bits & 8) != 0) c.rect(0, lo, hi, hi, layer.colour);
    if (node) {
      run(lo - 2, lo - 2, hi + 2, hi + 2);
      c.rect(lo, lo, hi, hi, shade(layer.colour, 40));
    }
  };
}

}  // namespace

std::vector<StateSpec> cable_states(const CableLayer& layer) {
  std::vector<StateSpec> out;
  out.push_back({layer.name + "-noconnection", Dirs::One, cable_piece(layer, 0, false)});
  for (int bits = 1; bits < 16; ++bits) {
    std::string name = layer.name;
    for (int bit = 1; bit < 16; bit <<= 1)
      if ((bits & bit) != 0) name += "-" + std::to_string(bit);
    out.push_back({name, Dirs::One, cable_piece(layer, bits, false)});
    if (std::popcount(static_cast<unsigned>(bits)) >= 2)
      out.push_back({name + "-node", Dirs::One, cable_piece(layer, bits, true)});
  }
  return out;
}

// --- Post tubes ---

namespace {

// DM directions.
enum Dir : int { N = 1, S = 2, E = 4, W = 8, NE = 5, SE = 6, NW = 9, SW = 10 };

// The point on a tile's edge an opening runs to.
struct Point {
  int x, y;
};
Point edge_point(int dir) {
  switch (dir) {
    case N: return {16, 0};
    case S: return {16, 32};
    case E: return {32, 16};
    case W: return {0, 16};
    case NE: return {32, 0};
    case SE: return {32, 32};
    case NW: return {0, 0};
    case SW: return {0, 32};
    default: return {16, 16};
  }
}

// A kind of tube and its openings when it faces north, south, east and west.
struct TubeKind {
  std::string_view state;
  bool station;
  std::array<std::vector<int>, 4> openings;  // by facing: north, south, east, west
};

std::vector<TubeKind> tube_kinds() {
  return {
      {"straight", false, {{{N, S}, {N, S}, {E, W}, {E, W}}}},
      {"station", true, {{{E, W}, {E, W}, {N, S}, {N, S}}}},
      {"station_reverse", true, {{{E}, {W}, {S}, {N}}}},
      {"junction", false, {{{N, SE, SW}, {S, NW, NE}, {E, SW, NW}, {W, NE, SE}}}},
      {"junction_flipped", false, {{{N, SW, SE}, {S, NE, NW}, {E, NW, SW}, {W, SE, NE}}}},
      {"curved", false, {{{N, SW}, {S, NE}, {E, NW}, {SE, W}}}},
      {"curved_flipped", false, {{{N, SE}, {S, NW}, {E, SW}, {NE, W}}}},
      {"diagonal", false, {{{NE, SW}, {NE, SW}, {NW, SE}, {NW, SE}}}},
  };
}

constexpr Rgba TUBE_GLASS{150, 215, 235, 170};
constexpr Rgba TUBE_RIM{40, 95, 125};
constexpr Rgba TUBE_CONNECTOR{90, 180, 210, 220};

std::size_t facing_index(Facing f) {
  switch (f) {
    case Facing::North: return 0;
    case Facing::South: return 1;
    case Facing::East: return 2;
    default: return 3;
  }
}

Draw tube_piece(TubeKind kind) {
  return [=](Canvas& c, Facing f) {
    const std::vector<int>& openings = kind.openings[facing_index(f)];
    if (kind.station) {
      // The platform lies across the tube, where the carriers stop.
      const bool across = f == Facing::North || f == Facing::South;
      if (across) {
        c.rect(2, 6, 30, 26, Rgba{120, 120, 128});
        c.frame(2, 6, 30, 26, Rgba{70, 70, 76});
      } else {
        c.rect(6, 2, 26, 30, Rgba{120, 120, 128});
        c.frame(6, 2, 26, 30, Rgba{70, 70, 76});
      }
    }
    for (int dir : openings) {
      const Point p = edge_point(dir);
      c.line(16 - 4, 16 - 4, p.x - 4, p.y - 4, 8, TUBE_RIM);
    }
    for (int dir : openings) {
      const Point p = edge_point(dir);
      c.line(16 - 2, 16 - 2, p.x - 2, p.y - 2, 4, TUBE_GLASS);
    }
    c.ellipse(10, 10, 22, 22, TUBE_RIM);
    c.ellipse(12, 12, 20, 20, TUBE_GLASS);
    c.mark(f, MARK);
  };
}

// The connector toward one side: a collar from the middle to the edge.
Draw connector() {
  return [](Canvas& c, Facing f) {
    c.side_bar(f, 10, 14, TUBE_RIM);
    c.side_bar(f, 6, 14, TUBE_CONNECTOR);
  };
}

// The flank of a slanting tube in the corner the frame faces; the cardinal frames, which the tube
// post never asks for, a short stub on that side.
Draw diagonal_connector() {
  return [](Canvas& c, Facing f) {
    const bool diagonal =
        f == Facing::Northeast || f == Facing::Northwest || f == Facing::Southeast || f == Facing::Southwest;
    if (!diagonal) {
      c.side_bar(f, 8, 4, TUBE_CONNECTOR);
      return;
    }
    c.corner_triangle(f, 12, TUBE_RIM);
    c.corner_triangle(f, 10, TUBE_CONNECTOR);
  };
}

}  // namespace

std::vector<StateSpec> transit_tube_states() {
  std::vector<StateSpec> out;
  for (const TubeKind& kind : tube_kinds()) out.push_back({std::string(kind.state), Dirs::Four, tube_piece(kind)});
  out.push_back({"decorative", Dirs::Four, connector()});
  out.push_back({"decorative_diag", Dirs::Eight, diagonal_connector()});
  return out;
}

}  // namespace marrowick_icons
