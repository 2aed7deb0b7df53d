/*
 * Draws the frames of icon sheets from a design's seed, as indices into a 256-entry palette.
 * IconArt picks the file's colour ramps and a few favoured variants when it is built. For a state,
 * look_of turns the seed and the state's index into a Look, draw_frame passes it with the
 * direction and frame to the drawing function for that art, and palette_of gives the indices their
 * colours. The Look is worked out afresh on each call, so frames can be drawn in any order and
 * still agree. Strokes replace the pixels under them and do not blend, so their order matters.
 */
#include "bench/station_art.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "bench/map_image.hpp"

namespace station {

namespace {

using bench_map::Rng;

// ----- Palettes --------------------------------------------------------------------------------

// Every file draws in 256 palette entries: entry 0 is clear; 1 to 7 are opaque inks from black to
// light grey; 8 to 15 translucent black shadows; then 15 colour ramps of 16 entries, 12 opaque
// shades from dark to light and 4 translucent tints. Pixel art is drawn in such ramps, which is
// why it compresses as it does.
constexpr std::uint8_t CLEAR = 0;
// The first ramps are metals, the station's greys; the others are colours.
constexpr int METALS = 4;

// The clamp keeps a level from spilling into its neighbours: 0 would be the clear entry and 8 the
// first shadow.
std::uint8_t ink(int level) { return static_cast<std::uint8_t>(std::clamp(level, 1, 7)); }
std::uint8_t shadow(int k) { return static_cast<std::uint8_t>(8 + std::clamp(k, 0, 7)); }
// Ramps count from 1, since entries 0 to 15 belong to clear, inks and shadows. The level stops at
// the ends of the opaque shades, so tone(3, 14) gives 3 * 16 + 11 = 59 and not a tint; callers add
// highlights without checking the range.
std::uint8_t tone(int ramp, int level) { return static_cast<std::uint8_t>(ramp * 16 + std::clamp(level, 0, 11)); }
// Tints sit behind the ramp's 12 opaque shades: tint(3, 1) is 48 + 13 = 61.
std::uint8_t tint(int ramp, int k) { return static_cast<std::uint8_t>(ramp * 16 + 12 + std::clamp(k, 0, 3)); }
// Inks, shadows and the clear entry lie below 16, and a remainder of 12 to 15 is a tint, so 59
// passes and 61 does not.
bool is_tone(std::uint8_t v) { return v >= 16 && v % 16 < 12; }
// A tone made lighter or darker by `d` shades; anything else as it is.
std::uint8_t shade_by(std::uint8_t v, int d) { return is_tone(v) ? tone(v / 16, v % 16 + d) : v; }

// Brings a colour channel back into range before it is narrowed to 8 bits, where it would
// otherwise wrap round.
int byte(int v) { return std::clamp(v, 0, 255); }

Palette palette_of(const std::array<Rgb, RAMPS>& ramps) {
  // The zeroed start matters for entry 0: no loop below writes it, so it keeps alpha 0 and stays
  // clear.
  Palette p{};
  for (int l = 1; l <= 7; ++l) {
    // Steps of 30 from 12 up to 192; the blue channel gets 6 more, which makes the greys slightly
    // cold.
    const int v = (l - 1) * 30 + 12;
    p[static_cast<std::size_t>(l)] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                                      static_cast<std::uint8_t>(byte(v + 6)), 255};
  }
  // Alpha climbs from 28 to 210 in steps of 26, so a higher shadow number is a denser shadow.
  for (int k = 0; k < 8; ++k) p[static_cast<std::size_t>(8 + k)] = {0, 0, 6, static_cast<std::uint8_t>(28 + k * 26)};
  for (int r = 1; r <= RAMPS; ++r) {
    const Rgb base = ramps[static_cast<std::size_t>(r - 1)];
    for (int l = 0; l < 16; ++l) {
      // Dark shades lean cold and light ones warm, as pixel artists shade.
      const int level = l < 12 ? l : 8;
      // The brightness as a percentage of the ramp's base colour: 28 at level 0, 100 at level 9,
      // 116 at level 11. The tints all take level 8, so they differ in alpha alone.
      const int f = 28 + level * 8;
      // The lean is -14 at level 0, nothing at level 7 and +40 at level 11. Red takes it whole and
      // green three quarters; blue takes it reversed in the dark shades and a third of it in the
      // light ones. A red base of 150 becomes 42 - 14 = 28 at the dark end and 174 + 40 = 214 at
      // the light end.
      const int warm = level > 7 ? (level - 7) * 10 : -(7 - level) * 2;
      auto& e = p[static_cast<std::size_t>(r * 16 + l)];
      e[0] = static_cast<std::uint8_t>(byte(base.r * f / 100 + warm));
      e[1] = static_cast<std::uint8_t>(byte(base.g * f / 100 + warm * 3 / 4));
      e[2] = static_cast<std::uint8_t>(byte(base.b * f / 100 + (level > 7 ? warm / 3 : -warm)));
      // The four tints have alpha 50, 100, 150 and 200.
      e[3] = l < 12 ? 255 : static_cast<std::uint8_t>(50 + (l - 12) * 50);
    }
  }
  return p;
}

std::array<Rgb, RAMPS> file_ramps(Rng& rng, Art art) {
  std::array<Rgb, RAMPS> out{};
  for (int i = 0; i < RAMPS; ++i) {
    if (i < METALS) {
      const int v = 110 + static_cast<int>(rng.below(70));
      // One offset of -12 to 12 moves red and blue opposite ways, so a metal leans warm or cold
      // but stays near grey: v = 150 and t = -10 give 140, 150, 168.
      const int t = static_cast<int>(rng.below(25)) - 12;
      out[static_cast<std::size_t>(i)] = {v + t, v, v - t + 8};
    } else {
      // Channels start at 60, so that even a dark colour leaves room for its darker shades. The
      // braces fix the order of the three draws.
      out[static_cast<std::size_t>(i)] = {60 + static_cast<int>(rng.below(190)), 60 + static_cast<int>(rng.below(190)),
                                          60 + static_cast<int>(rng.below(190))};
    }
  }
  // Slots 0 and 1 are ramps 1 and 2, which draw_space uses for the sky and the stars. They are
  // replaced after the loop, so the random draws for the other ramps do not shift.
  if (art == Art::Space) {
    out[0] = {18, 18, 48};
    out[1] = {230, 230, 250};
  }
  return out;
}

// An RGBA file's states each recolour the file's ramps a little, as such files hold more colours.
std::array<Rgb, RAMPS> state_ramps(const std::array<Rgb, RAMPS>& file, Rng& rng) {
  std::array<Rgb, RAMPS> out = file;
  for (int i = 0; i < RAMPS; ++i) {
    // Metals move by at most 8 a channel, so they still read as grey, and colours by at most 28.
    const int spread = i < METALS ? 8 : 28;
    Rgb& c = out[static_cast<std::size_t>(i)];
    // Drawing from 2 * spread + 1 values and taking spread off centres the change on zero: 0 to 16
    // becomes -8 to 8. A channel can pass 255 here, as 249 + 28 does; palette_of clamps it later.
    c.r += static_cast<int>(rng.below(static_cast<std::uint32_t>(2 * spread + 1))) - spread;
    c.g += static_cast<int>(rng.below(static_cast<std::uint32_t>(2 * spread + 1))) - spread;
    c.b += static_cast<int>(rng.below(static_cast<std::uint32_t>(2 * spread + 1))) - spread;
  }
  return out;
}

// ----- Drawing ---------------------------------------------------------------------------------

// One frame in palette indices.
struct Canvas {
  int w, h;
  std::vector<std::uint8_t> px;

  Canvas(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width * height), CLEAR) {}
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  // Reading outside the canvas gives the clear entry, so callers can test pixels near an edge
  // without a bounds check.
  std::uint8_t at(int x, int y) const { return inside(x, y) ? px[static_cast<std::size_t>(y * w + x)] : CLEAR; }
  void set(int x, int y, std::uint8_t v) {
    // Clipping here is what lets the drawing functions run strokes past the edge, such as a crack
    // that wanders off the tile.
    if (inside(x, y)) px[static_cast<std::size_t>(y * w + x)] = v;
  }
  // [x0, x1) x [y0, y1).
  void fill(int x0, int y0, int x1, int y1, std::uint8_t v) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) set(x, y, v);
    }
  }
  void mirror() {
    // Each row is reversed in place, so column x becomes w - 1 - x; this works for canvases of any
    // shape.
    for (int y = 0; y < h; ++y) std::reverse(px.begin() + y * w, px.begin() + (y + 1) * w);
  }
  // Turned clockwise by `quarters` quarter turns (square canvases only).
  void turn(int quarters) {
    // The double remainder brings negative counts into 0 to 3, so -1 turns three times.
    for (int q = 0; q < (quarters % 4 + 4) % 4; ++q) {
      std::vector<std::uint8_t> out(px.size());
      for (int y = 0; y < h; ++y) {
        // The pixel at (x, y) moves to column w - 1 - y, row x: on a 32-pixel tile (16, 0), the
        // middle of the north edge, lands at (31, 16), on the east edge. With w different from h
        // the index would be wrong.
        for (int x = 0; x < w; ++x)
          out[static_cast<std::size_t>(x * w + (w - 1 - y))] = px[static_cast<std::size_t>(y * w + x)];
      }
      px = std::move(out);
    }
  }
};

// A box with a dark outline, lit from the top left.
void box(Canvas& c, int x0, int y0, int x1, int y1, int ramp, int mid = 6) {
  // Smaller boxes are dropped whole, which draw_door counts on to make its panels vanish when
  // open.
  if (x1 - x0 < 2 || y1 - y0 < 2) return;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1) {
        c.set(x, y, ink(1));
        continue;
      }
      // The shade falls by half steps down the box, a half step drawn as a checker of the two
      // shades beside it, as pixel artists dither a gradient.
      const int half = (y - y0) * 7 / (y1 - y0);
      // With mid at 6 the level falls from 7 at the top to 4 at the bottom. In a box 14 rows high,
      // row 3 has half = 1, so its pixels alternate between 7 and 6.
      int level = mid + 1 - half / 2 - (half % 2 != 0 && (x + y) % 2 != 0 ? 1 : 0);
      // The bevel inside the outline: the top and left edges are raised and the right and bottom
      // ones lowered. These add up in the corners, and tone clamps what goes past the ramp.
      if (y == y0 + 1) level += 2;
      if (x == x0 + 1) level += 1;
      if (x == x1 - 2 || y == y1 - 2) level -= 2;
      c.set(x, y, tone(ramp, level));
    }
  }
}

// A filled ellipse, shaded from the top left, with an outline when asked.
void disc(Canvas& c, int cx, int cy, int rx, int ry, int ramp, bool outline = true, int mid = 6) {
  // A radius below 1 would divide by zero in the test and in the shading.
  rx = std::max(rx, 1);
  ry = std::max(ry, 1);
  auto in = [&](int x, int y) {
    const double dx = (x - cx) / static_cast<double>(rx), dy = (y - cy) / static_cast<double>(ry);
    return dx * dx + dy * dy <= 1.0;
  };
  for (int y = cy - ry; y <= cy + ry; ++y) {
    for (int x = cx - rx; x <= cx + rx; ++x) {
      if (!in(x, y)) continue;
      // A pixel belongs to the outline when one of its four direct neighbours falls outside the
      // ellipse, which gives a line one pixel thick that stays within the radii.
      if (outline && (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1))) {
        c.set(x, y, ink(1));
        continue;
      }
      // The value is negative towards the top left and positive towards the bottom right, with 0
      // at the centre. With mid at 6, the top of an unlined disc has half = -6 and level 10, the
      // centre 7 and the bottom 4. Odd values are tested with != 0 because a negative odd
      // remainder is -1.
      const int half = (x - cx) * 4 / rx + (y - cy) * 6 / ry;
      const int level = mid + 1 - half / 2 - (half % 2 != 0 && (x + y) % 2 != 0 ? 1 : 0);
      c.set(x, y, tone(ramp, level));
    }
  }
}

// A translucent ellipse of one index.
void blot(Canvas& c, int cx, int cy, int rx, int ry, std::uint8_t v) {
  for (int y = cy - ry; y <= cy + ry; ++y) {
    for (int x = cx - rx; x <= cx + rx; ++x) {
      const double dx = (x - cx) / static_cast<double>(std::max(rx, 1)),
                   dy = (y - cy) / static_cast<double>(std::max(ry, 1));
      // The index overwrites what was there, even an opaque pixel. Shadows must therefore be drawn
      // before the object above them, and nested glows from the largest ring inwards.
      if (dx * dx + dy * dy <= 1.0) c.set(x, y, v);
    }
  }
}

// Bresenham's line, with both end points drawn. One error term serves both axes and both tests can
// pass in one step, which makes a diagonal move; equal end points give a single pixel.
void line(Canvas& c, int x0, int y0, int x1, int y1, std::uint8_t v) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    c.set(x0, y0, v);
    if (x0 == x1 && y0 == y1) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// A few shades lighter or darker here and there: the grain of a surface.
void speckle(Canvas& c, Rng& rng, int count, int delta = 1) {
  for (int i = 0; i < count; ++i) {
    // Three draws are taken per pass even when the pixel is not a tone and stays unchanged, so
    // changing the count also moves whatever the caller draws from the same generator afterwards.
    // Clear, ink and translucent pixels are untouched, so speckling a whole canvas leaves its
    // background clear.
    const int x = static_cast<int>(rng.below(static_cast<std::uint32_t>(c.w)));
    const int y = static_cast<int>(rng.below(static_cast<std::uint32_t>(c.h)));
    c.set(x, y, shade_by(c.at(x, y), rng.below(2) == 0 ? delta : -delta));
  }
}

// A 5 x 7 glyph of the seed's bits, mirrored so that it reads as a letter or a symbol.
void glyph(Canvas& c, std::uint64_t bits, int x0, int y0, int scale, std::uint8_t v) {
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Only the low 21 bits are used, three a row. Bit 4 is row 1, column 1, and fills columns 1
      // and 3; column 2 is its own mirror image.
      if (((bits >> (y * 3 + x)) & 1) == 0) continue;
      for (int xx : {x, 4 - x}) c.fill(x0 + xx * scale, y0 + y * scale, x0 + (xx + 1) * scale, y0 + (y + 1) * scale, v);
    }
  }
}

// What one state looks like: drawn alike in each of its directions and frames.
struct Look {
  // The drawing functions start their generators from this, mostly without the frame number, so
  // that grain and damage stay still while a state animates.
  std::uint64_t seed;
  int variant;
  // Ramp numbers as tone and tint take them, from 1 to RAMPS. look_of picks b among the colours
  // only, while a and c may be metals.
  int a, b, c;
  // From 0 to 7; drawings use it as it is for dimensions or take its remainder to choose a detail.
  int size;
  // From 0 to 63 as a source of small choices, except for walls, where it is the mask of connected
  // sides.
  int extra;
  // Selects tints and shadows in place of opaque shades, following the design's translucent flag.
  bool glass;
  bool damaged;
};

// The faces of a direction in the sheet's order (south, north, east, west, south-east,
// south-west, north-east, north-west).
enum class Face { Front, Back, Side };
// Both northern diagonals (6 and 7) show the back, and both southern ones (4 and 5) the side.
Face face_of(int dir) { return dir == 0 ? Face::Front : dir == 1 || dir >= 6 ? Face::Back : Face::Side; }
// The western directions. Side views are drawn facing east, and the canvas is flipped for these as
// the last step, after all details are in place.
bool mirrored(int dir) { return dir == 3 || dir == 5 || dir == 7; }
// The quarter turns that take a drawing facing north to `dir`.
int quarters_from_north(int dir) {
  // A diagonal takes the turn of the direction four below it, so 6 is turned as 2 is.
  switch (dir % 4) {
    case 0: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return 0;
  }
}

void draw_floor(Canvas& c, const Look& k, int frame) {
  // Seeding from the look alone gives all frames of a state the same grain and the same hole.
  Rng noise(k.seed);
  const int a = k.a, b = k.b;
  const int cell = k.size % 2 != 0 ? 16 : 8;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int gx = x % cell, gy = y % cell;
      std::uint8_t v;
      switch (k.variant % 8) {
        case 0:
          v = gx == 0 || gy == 0                 ? tone(a, 3)
              : gx == 1 || gy == 1               ? tone(a, 8)
              : gx == cell - 1 || gy == cell - 1 ? tone(a, 5)
                                                 : tone(a, 6);
          break;
        case 1:
          v = x == 0 || y == 0     ? tone(a, 4)
              : x == 31 || y == 31 ? tone(a, 3)
              : x == 1 || y == 1   ? tone(a, 8)
                                   : tone(a, 6);
          if ((x == 3 || x == 28) && (y == 3 || y == 28)) v = tone(a, 9);
          if ((x == 4 || x == 29) && (y == 4 || y == 29)) v = tone(a, 3);
          break;
        case 2: v = x % 4 == 0 || y % 4 == 0 ? tone(a, 7) : x % 4 == 1 ? tone(a, 4) : ink(2); break;
        case 3: {
          // Adding 32 keeps x - y from going negative; division would otherwise round towards zero
          // and widen the diamond at the middle diagonal.
          const int d = ((x + y) / 4 + (x + 32 - y) / 4) % 2;
          v = tone(d != 0 ? a : b, 6 + (x + y) % 2);
          if (x < 2 || y < 2 || x > 29 || y > 29) v = tone(b, 4);
          break;
        }
        case 4: {
          const int plank = y / 8, py = y % 8;
          // Moves the joint by 13 pixels from one plank to the next so that joints do not line up:
          // with extra = 5 they fall at 5, 18, 31 and 12.
          const int joint = (plank * 13 + k.extra) % 32;
          v = py == 7 || x == joint                             ? tone(a, 3)
              : (x * 3 + plank * 7 + py * 11 + x / 5) % 13 == 0 ? tone(a, 5)
                                                                : tone(a, py == 0 ? 7 : 6);
          break;
        }
        case 5: {
          const int r = (x / 8 + y / 8) % 2 != 0 ? a : b;
          const int lx = x % 8, ly = y % 8;
          v = lx == 0 || ly == 0 ? tone(r, 8) : lx == 7 || ly == 7 ? tone(r, 4) : tone(r, 6);
          break;
        }
        case 6: v = x % 6 == 2 && y % 6 == 2 ? tone(a, 9) : x % 6 == 3 && y % 6 == 3 ? tone(a, 4) : tone(a, 6); break;
        default: {
          // Odd rows are shifted by half a brick, and sx / 8 then numbers the bricks so that one
          // brick keeps one shade.
          const int row = y / 8, sx = x + (row % 2) * 4;
          const int lx = sx % 8, ly = y % 8;
          // Mixing the brick's row and number with the seed gives a level of 5 to 7 that is
          // constant over the brick, with no draw from the noise.
          const int level = 5 + static_cast<int>((static_cast<std::uint32_t>(row * 31 + (sx / 8) * 17) ^ k.seed) % 3);
          v = lx == 0 || ly == 0 ? tone(a, 3) : lx == 1 || ly == 1 ? tone(a, level + 2) : tone(a, level);
          break;
        }
      }
      // Later frames light one diagonal in three of the 8-pixel squares: in frame 1 those whose
      // column and row add up to 2 or 5. The pattern repeats every three frames, and the dark
      // grooves are spared.
      if (frame > 0 && (x / 8 + y / 8 + frame) % 3 == 0 && v != tone(a, 3)) v = tone(b, 10);
      c.set(x, y, v);
    }
  }
  speckle(c, noise, 24);
  if (k.damaged) {
    const int cx = 6 + static_cast<int>(noise.below(20)), cy = 6 + static_cast<int>(noise.below(20));
    const int r = 4 + static_cast<int>(noise.below(6));
    for (int y = cy - r; y <= cy + r; ++y) {
      for (int x = cx - r; x <= cx + r; ++x) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        // About one pixel in five is left alone for a ragged edge. With r = 6, squared distances
        // below 12 go black and those up to 36 are darkened by three shades.
        if (d2 <= r * r && noise.below(5) != 0) c.set(x, y, d2 < r * r / 3 ? ink(1) : shade_by(c.at(x, y), -3));
      }
    }
  }
}

void draw_wall(Canvas& c, const Look& k, int frame) {
  Rng noise(k.seed);
  const int a = k.a;
  const int mask = k.extra;  // the connected sides: north 1, south 2, east 4, west 8
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // The first five rows are the lit top of the wall, the sixth its dark edge, and the rest the
      // face.
      int level = y < 5 ? 8 : y == 5 ? 3 : 6;
      if (y > 5 && x % 16 == 0) level = 4;
      if (y == 18) level = 4;
      if (y == 19) level = 7;
      // The 64 keeps x - y positive, so both sets of diagonals repeat evenly every 16 pixels.
      if (k.variant % 4 == 1 && y > 6 && ((x - y + 64) % 16 == 0 || (x + y) % 16 == 0)) level = 4;
      if (k.variant % 4 == 3 && y > 6 && x % 8 == 4 && y % 8 == 2) level = 9;
      c.set(x, y, tone(a, level));
    }
  }
  if (k.variant % 4 == 2) {
    for (int i = 0; i < 60; ++i) {
      c.set(static_cast<int>(noise.below(32)), 6 + static_cast<int>(noise.below(26)),
            tone(k.b, 3 + static_cast<int>(noise.below(4))));
    }
  }
  speckle(c, noise, 18);
  // A side without its bit gets a black edge and a connected side none, so joined walls run
  // together. Mask 5 (north and east) outlines the south and west. This comes after the speckle,
  // though ink would not be changed by it anyway.
  if ((mask & 1) == 0) c.fill(0, 0, 32, 1, ink(1));
  if ((mask & 2) == 0) c.fill(0, 31, 32, 32, ink(1));
  if ((mask & 4) == 0) c.fill(31, 0, 32, 32, ink(1));
  if ((mask & 8) == 0) c.fill(0, 0, 1, 32, ink(1));
  if (k.damaged) {
    int x = 8 + static_cast<int>(noise.below(16)), y = 8;
    for (int i = 0; i < 20; ++i) {
      c.set(x, y, ink(1));
      // The crack goes down one row a step from 8 to 27, drifting at most one column either way.
      y += 1;
      x += static_cast<int>(noise.below(3)) - 1;
    }
  }
  if (frame > 0) c.fill(14, 22, 18, 24, tone(k.b, 8 + frame % 4));
}

void draw_area(Canvas& c, const Look& k) {
  c.fill(0, 0, 32, 32, tint(k.a, 0));
  c.fill(1, 1, 11, 11, ink(1));
  c.fill(2, 2, 10, 10, tone(k.a, 8));
  // The 5 x 7 glyph covers columns 3 to 7 and rows 2 to 8, inside the badge filled above.
  glyph(c, k.seed, 3, 2, 1, tone(k.b, 2));
}

void draw_space(Canvas& c, const Look& k) {
  Rng noise(k.seed);
  // Ramps 1 and 2 are named directly because file_ramps sets those two for this art; the look's
  // own ramps are not used.
  c.fill(0, 0, 32, 32, tone(1, 1));
  for (int i = 0; i < 10; ++i) {
    const int x = static_cast<int>(noise.below(32)), y = static_cast<int>(noise.below(32));
    c.set(x, y, tone(2, 6 + static_cast<int>(noise.below(6))));
  }
  // The variant is the state's index here, so states 0, 3, 6 and so on get a bright star. Its
  // centre keeps 4 pixels from the edge and its arms are 2 long, so it is never cut off.
  if (k.variant % 3 == 0) {
    const int x = 4 + static_cast<int>(noise.below(24)), y = 4 + static_cast<int>(noise.below(24));
    for (int d = -2; d <= 2; ++d) {
      c.set(x + d, y, tone(2, 9 - std::abs(d)));
      c.set(x, y + d, tone(2, 9 - std::abs(d)));
    }
  }
}

void draw_decal(Canvas& c, const Look& k, int dir, int frame) {
  Rng noise(k.seed);
  // Opaque paint blinks between levels 8 and 9 with the frame, while translucent paint is the same
  // in all frames.
  const std::uint8_t paint = k.glass ? tint(k.a, 2 + k.size % 2) : tone(k.a, 8 + frame % 2);
  const std::uint8_t dark = k.glass ? shadow(4) : ink(1);
  // Drawn facing north, then turned.
  switch (k.variant % 6) {
    case 0:
      for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 32; ++x) c.set(x, y, (x + y) / 3 % 2 != 0 ? paint : dark);
      }
      break;
    case 1:
      c.fill(14, 11, 18, 27, paint);
      // The arrowhead widens by one pixel on both sides a row, from 2 pixels at row 4 to 16 at row
      // 11, where it meets the shaft.
      for (int y = 4; y < 12; ++y) c.fill(16 - (y - 4) - 1, y, 16 + (y - 4) + 1, y + 1, paint);
      break;
    case 2:
      c.fill(0, 1, 32, 3, paint);
      c.fill(2, 3, 4, 8, paint);
      c.fill(28, 3, 30, 8, paint);
      break;
    case 3:
      // The bound is drawn again before each pass, which also moves the noise on; the result is
      // three to seven blots.
      for (int i = 0; i < 3 + static_cast<int>(noise.below(5)); ++i) {
        const std::uint8_t v =
            k.glass ? shadow(1 + static_cast<int>(noise.below(4))) : ink(2 + static_cast<int>(noise.below(2)));
        const int cx = 4 + static_cast<int>(noise.below(24)), cy = 4 + static_cast<int>(noise.below(24));
        const int r = 2 + static_cast<int>(noise.below(5));
        for (int y = cy - r; y <= cy + r; ++y) {
          for (int x = cx - r; x <= cx + r; ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && noise.below(6) != 0) c.set(x, y, v);
          }
        }
      }
      break;
    case 4: glyph(c, k.seed, 11, 9, 2, paint); break;
    default:
      for (int i = 2; i < 30; ++i) {
        for (int t : {2, 3, 28, 29}) {
          c.set(i, t, paint);
          c.set(t, i, paint);
        }
      }
      // Each line joins the pixels whose x + y equals d, cut to the inside of the border: d = 40
      // runs from (13, 27) to (27, 13), and d = 8 is the single pixel (4, 4).
      for (int d = 8; d < 56; d += 8)
        line(c, std::max(4, d - 27), std::min(27, d - 4), std::min(27, d - 4), std::max(4, d - 27), paint);
      break;
  }
  c.turn(quarters_from_north(dir));
}

void draw_cable(Canvas& c, const Look& k, int dir) {
  const int t = 2 + k.size % 2;
  const int from = k.variant % 3 == 1 ? 16 - t / 2 : 0;  // a cable end runs from the middle
  // An end piece fills rows 0 to 16, from the north edge to just past the centre, so that it meets
  // pieces coming from other sides.
  for (int y = 0; y < 32 - from; ++y) {
    for (int i = 0; i < t; ++i) c.set(16 - t / 2 + i, y, tone(k.a, i == 0 ? 9 : i + 1 == t ? 4 : 7));
  }
  if (k.variant % 3 == 2) box(c, 12, 12, 20, 20, k.a, 7);
  c.turn(quarters_from_north(dir));
}

void draw_pipe(Canvas& c, const Look& k, int dir) {
  const int t = 4 + k.size % 4;
  const int x0 = 16 - t / 2;
  auto run = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      c.set(x0, y, ink(2));
      c.set(x0 + t - 1, y, ink(2));
      // The shade falls across the pipe, and two rows in sixteen are six levels darker as a joint.
      // With t = 6 the inner columns get 9, 8, 7, 7.
      for (int i = 1; i + 1 < t; ++i) c.set(x0 + i, y, tone(k.a, (y % 16 < 2 ? 3 : 9) - i * 4 / t));
    }
  };
  switch (k.variant % 4) {
    case 0: run(0, 32); break;
    case 1:
      run(0, 16 + t / 2);
      // The bend is one straight arm drawn twice: the turn moves the first from north to east,
      // then a new north arm is added. The arms run t / 2 past the middle so that they close the
      // corner.
      c.turn(1);
      run(0, 16 + t / 2);
      break;
    case 2:
      run(0, 32);
      box(c, x0 - 3, 12, x0 + t + 3, 20, k.b, 6);
      break;
    default:
      run(0, 32);
      disc(c, 16, 16, t, t, k.b, true, 7);
      break;
  }
  if (k.glass) blot(c, 16, 16, 3, 3, tint(k.b, 2));
  c.turn(quarters_from_north(dir));
}

void draw_structure(Canvas& c, const Look& k, int dir, int frame) {
  Rng noise(k.seed);
  const Face face = face_of(dir);
  const int a = k.a, b = k.b;
  const bool side = face == Face::Side;
  // The shadow comes first, since what is drawn later must cover it.
  if (k.glass) blot(c, 16, 28, 12, 3, shadow(2));
  switch (k.variant % 10) {
    case 0:
      for (int x : {4, 26}) c.fill(x, 18, x + 2, 30, tone(a, 3));
      if (k.glass) {
        c.fill(2, 10, 30, 18, tint(b, 1));
        for (int x = 2; x < 30; ++x) c.set(x, 10, ink(1));
        for (int x = 2; x < 30; ++x) c.set(x, 17, ink(2));
      } else {
        box(c, side ? 6 : 2, 10, side ? 26 : 30, 18, a, 7);
      }
      break;
    case 1:
      // The chair's back is drawn before the seat when seen from the front and after it from
      // behind, so that the nearer part covers the other. The default case does the same with its
      // two boxes.
      if (face == Face::Front) box(c, 10, 5, 22, 17, b);
      for (int x : {10, 20}) c.fill(x, 22, x + 2, 29, tone(a, 3));
      box(c, 9, 15, 23, 23, b, 7);
      if (face == Face::Back) box(c, 10, 8, 22, 22, b, 5);
      if (side) box(c, 9, 5, 13, 22, b, 5);
      break;
    case 2: {
      const int x0 = side ? 10 : 7, x1 = side ? 22 : 25;
      box(c, x0, 1, x1, 31, a);
      if (face == Face::Front) {
        for (int y = 3; y < 29; ++y) c.set(16, y, tone(a, 3));
        c.fill(18, 14, 20, 18, tone(b, 10));
        for (int y = 4; y < 10; y += 2) c.fill(x0 + 3, y, x1 - 3, y + 1, tone(a, 3));
      }
      break;
    }
    case 3:
      box(c, 3, 9, 29, 30, a);
      for (int y = 14; y < 29; y += 5) c.fill(4, y, 28, y + 1, tone(a, 4));
      line(c, 4, 28, 27, 10, tone(a, 4));
      if (k.extra % 2 != 0) c.fill(12, 16, 20, 22, tone(b, 9));
      break;
    case 4:
      for (int x : {4, 26}) c.fill(x, 2, x + 2, 31, tone(a, 3));
      for (int y : {10, 19, 28}) box(c, 3, y, 29, y + 3, a, 7);
      for (int i = 0; i < 9; ++i) {
        // Goods start at rows 5, 14 and 23 and are 5 high, so they end exactly where the shelves
        // at 10, 19 and 28 begin.
        const int x = 6 + static_cast<int>(noise.below(18)), y = (i % 3) * 9 + 5;
        box(c, x, y, x + 3 + static_cast<int>(noise.below(2)), y + 5, 5 + static_cast<int>(noise.below(RAMPS - 4)), 7);
      }
      break;
    case 5:
      box(c, 2, 12, 30, 29, a, 5);
      box(c, 3, 14, 29, 28, b, 7);
      if (face == Face::Front) box(c, 5, 14, 14, 20, 1, 10);
      if (face == Face::Back) box(c, 18, 21, 27, 27, 1, 10);
      if (side) box(c, 4, 15, 9, 27, 1, 10);
      break;
    case 6:
      disc(c, 16, 19, side ? 7 : 9, 11, a);
      for (int y : {12, 26}) {
        for (int x = 8; x < 25; ++x) {
          // Keeps the hoops off the clear background and the black outline, so they follow the
          // curve of the disc.
          if (c.at(x, y) != CLEAR && c.at(x, y) != ink(1)) c.set(x, y, tone(a, 3));
        }
      }
      break;
    case 7:
      for (int t = 0; t < 3; ++t) {
        for (int i = 2; i < 30; ++i) {
          c.set(i, 2 + t, tone(a, 6 - t));
          c.set(i, 27 + t, tone(a, 6 - t));
          c.set(2 + t, i, tone(a, 6 - t));
          c.set(27 + t, i, tone(a, 6 - t));
        }
      }
      line(c, 4, 4, 27, 27, tone(a, 5));
      line(c, 27, 4, 4, 27, tone(a, 5));
      break;
    case 8:
      box(c, 11, 22, 21, 31, b);
      disc(c, 16, 13, 9, 8, k.c, false, 5);
      speckle(c, noise, 60, 2);
      break;
    default:
      if (face == Face::Front) box(c, 3, 8, 29, 18, b, 5);
      box(c, 2, 14, 30, 26, b, 7);
      for (int x : {11, 21}) c.fill(x, 15, x + 1, 25, tone(b, 4));
      if (face == Face::Back) box(c, 3, 12, 29, 22, b, 5);
      break;
  }
  if (k.damaged) speckle(c, noise, 30, 3);
  if (frame > 0) c.set(16, 6, tone(k.c, frame % 2 != 0 ? 11 : 4));
  // The flip comes after the lamp and the damage, so these change sides together with the object.
  if (mirrored(dir)) c.mirror();
}

void draw_machine(Canvas& c, const Look& k, int dir, int frame) {
  Rng noise(k.seed);
  const int h = c.h;
  const bool tall = h > 32;
  const Face face = face_of(dir);
  const int a = k.a, b = k.b;
  // The body stands on the bottom of the canvas and grows upwards with size. At size 4 an ordinary
  // machine is 26 wide and 26 high, which puts its left edge at column 3 and its top at row 6;
  // size 7 fills the full 32 columns.
  const int body_h = tall ? 40 + k.size * 3 : 18 + k.size * 2;
  int w = 18 + k.size * 2;
  if (face == Face::Side) w = w * 2 / 3;
  const int x0 = (32 - w) / 2, top = h - body_h;
  if (k.glass) blot(c, 16, h - 3, w / 2 + 2, 3, shadow(2));
  box(c, x0, top, x0 + w, h - 1, a);
  if (face == Face::Front) {
    const int sx0 = x0 + 3, sy0 = top + 3, sx1 = x0 + w - 3, sy1 = top + 3 + body_h / 3;
    c.fill(sx0, sy0, sx1, sy1, ink(1));
    for (int y = sy0 + 1; y < sy1 - 1; ++y) {
      for (int x = sx0 + 1; x < sx1 - 1; ++x) {
        // Scan lines lie three rows apart and move up one row a frame, repeating every three
        // frames.
        const bool scan = (y - sy0 + frame) % 3 == 0;
        c.set(x, y, scan ? tone(b, 10) : k.glass ? tint(b, 3) : tone(b, 1));
      }
    }
    // The frame is part of the seed, so the bright dots jump from frame to frame yet come out the
    // same when a frame is drawn again.
    Rng screen(k.seed * 31 + static_cast<std::uint64_t>(frame));
    for (int i = 0; i < 6; ++i) {
      c.set(sx0 + 1 + static_cast<int>(screen.below(static_cast<std::uint32_t>(std::max(1, sx1 - sx0 - 2)))),
            sy0 + 1 + static_cast<int>(screen.below(static_cast<std::uint32_t>(std::max(1, sy1 - sy0 - 2)))),
            tone(b, 11));
    }
    const int buttons = 3 + k.extra % 3;
    for (int i = 0; i < buttons; ++i) {
      const int bx = sx0 + i * 4, by = sy1 + 2;
      // One button is lit at a time and the light moves on with the frame: with four buttons,
      // frame 5 lights button 1.
      c.fill(bx, by, bx + 2, by + 2, tone(i % 2 == 0 ? k.c : 5 + i, i == frame % buttons ? 11 : 5));
    }
    for (int y = h - 8; y < h - 3; y += 2) c.fill(x0 + 4, y, x0 + w - 4, y + 1, tone(a, 3));
  } else if (face == Face::Back) {
    for (int y = top + 4; y < h - 4; y += 3) c.fill(x0 + 3, y, x0 + w - 3, y + 1, tone(a, 3));
    c.fill(x0 + w / 2 - 2, h - 6, x0 + w / 2 + 2, h - 3, ink(2));
  } else {
    c.fill(x0 + 2, top + body_h / 2, x0 + w - 2, top + body_h / 2 + 1, tone(a, 3));
    // A three-row stub from the side of the body to the tile's edge; mirroring moves it to the
    // other edge for western directions.
    for (int y = h - 9; y < h - 6; ++y) c.fill(x0 + w, y, 32, y + 1, tone(k.c, 6 + (y - h + 9)));
  }
  if (tall) {
    // The globe is centred just above the body and drawn after it, so its lower half overlaps the
    // top. It swells or brightens over a cycle of three frames.
    const int cx = 16, cy = top - 1;
    if (k.glass) {
      blot(c, cx, cy, 9, 7, tint(b, 1));
      blot(c, cx, cy, 4 + frame % 3, 3, tint(b, 3));
    } else {
      disc(c, cx, cy, 9, 6, b, true, 7 + frame % 3);
    }
  }
  if (k.damaged) {
    speckle(c, noise, 40, 3);
    line(c, x0 + 2, top + 4, x0 + w / 2, top + body_h / 2, ink(1));
  }
  if (mirrored(dir)) c.mirror();
}

void draw_large(Canvas& c, const Look& k, int dir, int frame) {
  Rng noise(k.seed);
  const int w = c.w, h = c.h;
  box(c, 2, h - 14, w - 2, h - 2, k.a, 5);
  const int parts = 2 + static_cast<int>(noise.below(3));
  for (int i = 0; i < parts; ++i) {
    // Spreads the left edges evenly over the canvas less its margins: on a 96-pixel canvas with
    // three parts they are 24 wide and start at 4, 33 and 62.
    const int pw = w / (parts + 1), x = 4 + i * (w - 8) / parts;
    // The height is between h / 3 and just under twice that. The canvas must be at least 3 pixels
    // high, or the range drawn from would be empty.
    const int ph = h / 3 + static_cast<int>(noise.below(static_cast<std::uint32_t>(h / 3)));
    box(c, x, h - 12 - ph, x + pw, h - 10, i % 2 == 0 ? k.a : k.c);
    for (int y = h - 10 - ph + 4; y < h - 14; y += 4) c.fill(x + 2, y, x + pw - 2, y + 1, tone(k.a, 3));
  }
  for (int y = h / 2; y < h / 2 + 4; ++y) c.fill(6, y, w - 6, y + 1, tone(k.c, 5 + y - h / 2));
  const int r = w / 6 + frame % 3;
  if (k.glass) {
    // Rings go from the widest and faintest to the narrowest and densest; the other way round, the
    // last ring would wipe out the rest.
    for (int ring = 3; ring >= 0; --ring) blot(c, w / 2, h / 3, r + ring * 3, r + ring * 3, tint(k.b, 3 - ring));
  } else {
    disc(c, w / 2, h / 3, r, r, k.b, true, 8);
  }
  for (int i = 0; i < 6; ++i) c.fill(6 + i * 5, h - 8, 8 + i * 5, h - 6, tone(k.b, i == frame % 6 ? 11 : 4));
  if (mirrored(dir)) c.mirror();
}

void draw_item(Canvas& c, const Look& k, int dir, int frame) {
  Rng noise(k.seed);
  // The centre falls in columns 12 to 20 and rows 15 to 21, so items do not all sit in the same
  // place, as dropped things do not.
  const int ox = 16 + static_cast<int>(noise.below(9)) - 4, oy = 18 + static_cast<int>(noise.below(7)) - 3;
  const int s = 3 + k.size;
  const int a = k.a, b = k.b;
  switch (k.variant % 10) {
    case 0:
      if (k.glass) {
        blot(c, ox, oy, s / 2 + 1, s, tint(b, 1));
        c.fill(ox - s / 2, oy, ox + s / 2 + 1, oy + s, tone(k.c, 7));
      } else {
        box(c, ox - s / 2 - 1, oy - s, ox + s / 2 + 2, oy + s, b);
      }
      box(c, ox - 1, oy - s - 5, ox + 2, oy - s + 1, a, 7);
      break;
    case 1:
      line(c, ox - s, oy + s, ox + 1, oy - 1, tone(b, 6));
      line(c, ox - s + 1, oy + s, ox + 2, oy - 1, tone(b, 4));
      box(c, ox - 1, oy - s + 1, ox + s, oy + 2, a, 7);
      break;
    case 2:
      box(c, ox - s, oy - s / 2 - 1, ox + s, oy + s / 2 + 2, a);
      c.fill(ox - s + 1, oy - 1, ox + s - 1, oy + 1, tone(b, 9));
      break;
    case 3:
      c.fill(ox - s, oy - s, ox + s - 2, oy + s, ink(1));
      c.fill(ox - s + 1, oy - s + 1, ox + s - 3, oy + s - 1, ink(7));
      // Lines end at different columns according to y % 3, so they look like written text.
      for (int y = oy - s + 3; y < oy + s - 2; y += 2) c.fill(ox - s + 2, y, ox + s - 4 - (y % 3), y + 1, ink(4));
      break;
    case 4:
      disc(c, ox, oy, s, s * 3 / 4 + 1, a, true, 7);
      line(c, ox - s / 2, oy, ox, oy - s / 2, tone(a, 11));
      break;
    case 5:
      disc(c, ox, oy, s, s * 2 / 3 + 1, a, true, 7);
      speckle(c, noise, 14, 3);
      break;
    case 6:
      box(c, ox - s / 2 - 1, oy - s + 2, ox + s / 2 + 2, oy + s, a);
      blot(c, ox, oy - s + 2, s / 2 + 1, 1, tone(a, 10));
      c.fill(ox - s / 2, oy - 1, ox + s / 2 + 1, oy + 2, tone(b, 8));
      break;
    case 7:
      box(c, ox - s, oy - s / 2 - 1, ox + s, oy + s / 2 + 2, a);
      // The small display switches between level 2 on even frames and 10 on odd ones.
      c.fill(ox - s + 2, oy - s / 2 + 1, ox + 1, oy + 1, tone(b, 2 + frame % 2 * 8));
      break;
    case 8:
      box(c, ox - s - 1, oy - 3, ox + s + 1, oy + 1, a);
      box(c, ox - s - 1, oy - 1, ox - s + 3, oy + s, b, 5);
      break;
    default:
      box(c, ox - s, oy - 2 - s / 3, ox + s, oy + 3 + s / 3, b, 7);
      c.fill(ox - s + 1, oy, ox + s - 1, oy + 1, tone(a, 3));
      break;
  }
  if (frame > 0) c.set(ox + s - 1, oy - s / 2, tone(k.c, frame % 2 != 0 ? 11 : 3));
  // Direction 0 is the drawing as made, 1 is half a turn from it, and 2 and 3 are quarter turns to
  // either side. The whole item turns, highlights included, which needs a square canvas.
  if (dir > 0) c.turn(dir % 4 == 1 ? 2 : dir % 4 == 2 ? 1 : 3);
}

void draw_mob(Canvas& c, const Look& k, int dir, int frame) {
  const Face face = face_of(dir);
  const bool side = face == Face::Side;
  // Two poses alternate, so frames 0 and 2 are drawn alike.
  const int step = frame % 2 == 0 ? 0 : 1;
  const int lean = dir >= 4 ? 1 : 0;
  if (k.glass) blot(c, 16, 29, 7, 2, shadow(3));
  if (k.variant % 2 == 0) {
    // Someone on two legs: legs, body, arms, head.
    for (int i = 0; i < 2; ++i) {
      // Legs come before the body so that it covers their tops.
      const int lx = side ? 14 + i * 2 : 12 + i * 5;
      c.fill(lx, 22 - (i == 0 ? step : 0), lx + 3, 29, tone(k.c, 3 + i));
    }
    box(c, side ? 12 : 10, 12, side ? 20 : 22, 24, k.a);
    if (side) {
      c.fill(15, 13 + step, 17, 22 + step, tone(k.a, 4));
    } else {
      // The arms swing against each other: on even frames the left one starts at row 13 and the
      // right at 14, on odd frames the reverse.
      c.fill(8, 13 + step, 10, 21 + step, tone(k.a, 5));
      c.fill(22, 13 + 1 - step, 24, 21 + 1 - step, tone(k.a, 5));
    }
    disc(c, 16 + lean, 7, 5, 5, k.b, true, 7);
    for (int x = 12 + lean; x < 21 + lean; ++x) {
      for (int y = 2; y < (face == Face::Back ? 11 : 5); ++y) {
        // Hair recolours only pixels already filled by the head and leaves its outline. Seen from
        // behind it runs down to row 10, still above the body that starts at row 12.
        if (c.at(x, y) != CLEAR && c.at(x, y) != ink(1)) c.set(x, y, tone(k.c, 5 + (x + y) % 2));
      }
    }
    if (face == Face::Front) {
      c.set(14 + lean, 7, ink(1));
      c.set(18 + lean, 7, ink(1));
    } else if (side) {
      c.set(19, 7, ink(1));
    }
  } else {
    // A critter on four legs, seen from its side or its front.
    for (int i = 0; i < 4; ++i) {
      const int lx = side ? 8 + i * 5 : 11 + i * 3;
      c.fill(lx, 24 - ((i + step) % 2), lx + 2, 29, tone(k.a, 3));
    }
    disc(c, 16, 20, side ? 10 : 7, side ? 6 : 7, k.a);
    const int hx = side ? 25 : 16 + lean, hy = side ? 14 : 12;
    disc(c, hx, hy, 4, 4, k.a, true, 8);
    if (face != Face::Back) c.set(hx + (side ? 1 : -1), hy - 1, ink(1));
    if (face == Face::Front) c.set(hx + 1, hy - 1, ink(1));
    if (side) line(c, 6, 18, 3, 14 + step, tone(k.a, 4));
  }
  if (mirrored(dir)) c.mirror();
}

void draw_effect(Canvas& c, const Look& k, int dir, int frame) {
  const int a = k.a;
  switch (k.variant % 5) {
    case 0:
      if (k.glass) {
        for (int ring = 3; ring >= 0; --ring) {
          // The radius pulses over three frames, and the widest ring goes first because later
          // blots replace earlier ones.
          const int r = 4 + ring * 3 + frame % 3;
          blot(c, 16, 16, r, r, tint(a, 3 - ring));
        }
        blot(c, 16, 16, 2, 2, tone(a, 11));
      } else {
        for (int i = 0; i < 8; ++i) {
          // Eight steps of 0.785398 radians make a full turn. Half a step is added a frame, so the
          // rays point between the former ones in the next frame and along them again in the one
          // after, with their shades moved on.
          const double angle = (i + frame * 0.5) * 0.785398;
          line(c, 16, 16, 16 + static_cast<int>(12 * std::cos(angle)), 16 + static_cast<int>(12 * std::sin(angle)),
               tone(a, 8 + i % 3));
        }
      }
      break;
    case 1: {
      // Sparks are placed anew in each frame because the frame goes into the seed.
      Rng sparks(k.seed * 31 + static_cast<std::uint64_t>(frame));
      for (int i = 0; i < 6 + k.size; ++i) {
        const int x = 4 + static_cast<int>(sparks.below(24)), y = 4 + static_cast<int>(sparks.below(24));
        if (k.glass) {
          for (int d = -1; d <= 1; ++d) {
            c.set(x + d, y, tint(a, 2));
            c.set(x, y + d, tint(a, 2));
          }
        }
        c.set(x, y, tone(a, 11));
      }
      break;
    }
    case 2: {
      // Unlike the sparks, the puffs are seeded without the frame, so the same puffs rise two
      // pixels a frame.
      Rng puffs(k.seed);
      for (int i = 0; i < 3 + k.size % 3; ++i) {
        const int x = 6 + static_cast<int>(puffs.below(20)), y = 10 + static_cast<int>(puffs.below(16)) - frame * 2;
        const int r = 3 + static_cast<int>(puffs.below(5));
        blot(c, x, y, r, r, k.glass ? shadow(1 + i % 3) : ink(4 + i % 3));
      }
      break;
    }
    case 3:
      c.fill(4, 6, 28, 26, k.glass ? tint(a, 1) : tone(a, 3));
      for (int x = 4; x < 28; ++x) {
        c.set(x, 6, tone(a, 10));
        c.set(x, 25, tone(a, 10));
      }
      // The bright line steps down three rows a frame from row 7 and starts again after six
      // frames, so it stays between the border rows 6 and 25. The glyph is drawn over it.
      c.fill(4, 7 + (frame * 3) % 18, 28, 8 + (frame * 3) % 18, tone(a, 11));
      glyph(c, k.seed, 11, 9, 2, k.glass ? tint(a, 3) : tone(a, 9));
      break;
    default:
      for (int y = 0; y < 32; ++y) {
        // One row in four is a pixel wider on both sides, and those rows move up as the frame
        // advances.
        const int flicker = (y + frame) % 4 == 0 ? 1 : 0;
        c.fill(11 - flicker, y, 21 + flicker, y + 1, k.glass ? tint(a, 0) : tone(a, 5));
        c.fill(14, y, 18, y + 1, k.glass ? tint(a, 2) : tone(a, 8));
        c.fill(15, y, 17, y + 1, tone(a, 11));
      }
      c.turn(quarters_from_north(dir));
      break;
  }
}

void draw_fixture(Canvas& c, const Look& k, int dir, int frame) {
  // Drawn on the north edge, the wall it hangs on, then turned.
  const int a = k.a, b = k.b;
  switch (k.variant % 5) {
    case 0: {
      // The lamp is dark in the last of every three frames, and its cone of light goes with it.
      const bool on = frame % 3 != 2;
      box(c, 6, 0, 26, 6, a, 5);
      c.fill(8, 2, 24, 4, tone(b, on ? 11 : 6));
      if (k.glass && on) {
        // The cone widens and fades every second row: row 6 spans columns 8 to 23 in the densest
        // tint, row 12 columns 5 to 26 in the faintest.
        for (int y = 6; y < 13; ++y) c.fill(8 - (y - 6) / 2, y, 24 + (y - 6) / 2, y + 1, tint(b, 3 - (y - 6) / 2));
      }
      break;
    }
    case 1:
      box(c, 10, 0, 22, 11, a);
      c.fill(13, 7, 19, 8, ink(2));
      c.fill(19, 3, 21, 5, tone(k.c, frame % 2 == 0 ? 11 : 4));
      break;
    case 2:
      box(c, 13, 0, 19, 7, a);
      disc(c, 16, 8, 2, 2, b, true, 8);
      c.set(18, 2, tone(5, frame % 2 == 0 ? 11 : 3));
      break;
    case 3:
      box(c, 9, 0, 23, 13, a);
      c.fill(11, 2, 21, 11, k.glass ? tint(b, 1) : tone(b, 4));
      box(c, 14, 4, 18, 11, 5, 7);
      break;
    default:
      box(c, 12, 0, 20, 9, a);
      for (int y = 2; y < 7; y += 2) c.fill(14, y, 18, y + 1, ink(2));
      break;
  }
  c.turn(quarters_from_north(dir));
}

void draw_sign(Canvas& c, const Look& k, int frame) {
  // Sizes 0 to 7 give signs from 16 x 10 to 30 x 17, centred on the tile.
  const int w = 16 + k.size * 2, h = 10 + k.size;
  const int x0 = (32 - w) / 2, y0 = (32 - h) / 2;
  box(c, x0, y0, x0 + w, y0 + h, k.a, 7);
  switch (k.variant % 4) {
    case 0: glyph(c, k.seed, 14, y0 + (h - 7) / 2, 1, tone(k.b, frame % 2 == 0 ? 2 : 10)); break;
    case 1:
      for (int y = y0 + 2; y < y0 + h - 2; ++y) {
        for (int x = x0 + 2; x < x0 + w - 2; ++x) {
          if ((x + y) / 3 % 2 != 0) c.set(x, y, tone(k.b, 7));
        }
      }
      break;
    case 2:
      for (int y = y0 + 2; y < y0 + h - 2; ++y) c.fill(x0 + 2, y, x0 + w - 2, y + 1, tone(k.b, 3 + (y - y0) * 6 / h));
      disc(c, 16, y0 + h / 2, w / 5, h / 3, k.c, true, 7);
      break;
    default:
      c.fill(x0 + 4, y0 + h / 2 - 1, x0 + w - 6, y0 + h / 2 + 1, tone(k.b, 2));
      // The head's columns shrink towards the tip, 6, 4 and 2 pixels high; the last pass has no
      // height and draws nothing.
      for (int i = 0; i < 4; ++i)
        c.fill(x0 + w - 8 + i, y0 + h / 2 - 3 + i, x0 + w - 7 + i, y0 + h / 2 + 3 - i, tone(k.b, 2));
      break;
  }
}

void draw_door(Canvas& c, const Look& k, std::string_view state, int frame, int frames) {
  // How far the door is open, from 0 to 1. A state with another name than the three below, such as
  // a locked or welded one, is drawn closed.
  double open = 0;
  if (state == "open") open = 1;
  // The last frame reaches fully open, hence frames - 1. A single frame would divide by zero, so
  // it shows the end of the movement: open here, closed for "closing".
  if (state == "opening") open = frames > 1 ? static_cast<double>(frame) / (frames - 1) : 1;
  if (state == "closing") open = frames > 1 ? 1 - static_cast<double>(frame) / (frames - 1) : 0;
  const int a = k.a, b = k.b;
  // Each panel draws back by up to 12 pixels: frame 1 of 5 while opening is 0.25, a gap of 3,
  // which leaves the left panel on columns 3 to 12. Fully open, one column would remain, and the
  // panel is left out.
  const int gap = static_cast<int>(open * 12);
  auto panel = [&](int x0, int x1) {
    if (x1 - x0 < 2) return;
    box(c, x0, 3, x1, 31, a, 7);
    c.fill(x0 + 2, 7, x1 - 2, 13, k.glass ? tint(b, 1) : tone(b, 9));
    if (k.variant % 2 != 0) {
      for (int y = 24; y < 29; ++y) {
        for (int x = x0 + 1; x < x1 - 1; ++x) c.set(x, y, (x + y) / 2 % 2 != 0 ? tone(k.c, 8) : ink(2));
      }
    }
  };
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (x < 3 || x > 28 || y < 3) c.set(x, y, tone(a, x < 1 || x > 30 || y < 1 ? 3 : 5));
    }
  }
  panel(3, 16 - gap);
  panel(16 + gap, 29);
  // State marks go on last, over the frame and the panels.
  if (state == "locked" || state == "bolts") c.fill(6, 1, 10, 2, tone(5, 10));
  if (state == "deny" || state == "emergency") c.fill(22, 1, 26, 2, tone(6, frame % 2 == 0 ? 11 : 3));
  if (state == "welded") line(c, 16, 4, 16, 30, ink(3));
  if (state == "panel_open") c.fill(18, 16, 26, 22, ink(2));
}

void draw_window(Canvas& c, const Look& k, int dir) {
  const int a = k.a, b = k.b;
  if (k.variant % 3 == 2) {
    // A grille: bars with the floor between them.
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // On a bar, x + y leaves 2 only where two bars cross, as at (1, 1) or (7, 1), so the
        // crossings are the bright spots.
        if (x % 6 == 1 || y % 6 == 1) c.set(x, y, tone(b, (x + y) % 6 == 2 ? 8 : 5));
      }
    }
    return;
  }
  const bool edge = k.variant % 3 == 1;
  const int y0 = edge ? 0 : 2;
  const int y1 = edge ? 6 : 30;
  c.fill(2, y0, 30, y1, tint(a, 0));
  for (int x = 2; x < 30; ++x) {
    c.set(x, y0, tone(b, 6));
    c.set(x, y1 - 1, tone(b, 4));
  }
  for (int y = y0; y < y1; ++y) {
    c.set(2, y, tone(b, 6));
    c.set(29, y, tone(b, 4));
  }
  if (edge) {
    // Only the narrow pane at an edge has a direction; a full window looks the same from all
    // sides.
    c.turn(quarters_from_north(dir));
  } else {
    for (int i = 0; i < 2; ++i) line(c, 6 + i * 3, 25, 25, 6 + i * 3, tint(a, 3));
  }
}

void draw_interface(Canvas& c, const Look& k, int frame) {
  if (k.variant % 2 == 0) {
    box(c, 2, 2, 30, 30, k.a, 7);
    glyph(c, k.seed, 11, 9, 2, tone(k.b, frame % 2 == 0 ? 10 : 4));
  } else {
    // A two-pixel border with a clear middle, so that whatever it is laid over still shows.
    for (int i = 1; i < 31; ++i) {
      for (int t : {1, 2, 29, 30}) {
        c.set(i, t, ink(3));
        c.set(t, i, ink(3));
      }
    }
  }
}

void draw_worn(Canvas& c, const Look& k, int dir) {
  const Face face = face_of(dir);
  const bool side = face == Face::Side;
  // The same rectangle as the body of the two-legged figure in draw_mob, so the garment fits over
  // it. Move one and the other has to follow.
  box(c, side ? 12 : 10, 12, side ? 20 : 22, 24, k.a);
  if (!side) {
    box(c, 8, 12, 11, 21, k.a, 5);
    box(c, 21, 12, 24, 21, k.a, 5);
  }
  if (face == Face::Front) {
    for (int y = 14; y < 23; y += 3) c.set(16, y, tone(k.b, 10));
    c.fill(13, 12, 19, 13, tone(k.b, 8));
  }
  if (mirrored(dir)) c.mirror();
}

// ----- Looks -----------------------------------------------------------------------------------

// How many variants of a drawing each art has, and the size range of its looks.
int variants_of(Art art) {
  // The numbers match the remainders the drawing functions take of the variant: a smaller one
  // would leave drawings unused, and a larger one would wrap and favour the first few. The default
  // also serves art that ignores the variant.
  switch (art) {
    case Art::Floor: return 8;
    case Art::Wall: return 4;
    case Art::Decal: return 6;
    case Art::Cable: return 3;
    case Art::Pipe: return 4;
    case Art::Structure: return 10;
    case Art::Item: return 10;
    case Art::Mob: return 2;
    case Art::Effect: return 5;
    case Art::Fixture: return 5;
    case Art::Sign: return 4;
    case Art::Window: return 3;
    default: return 2;
  }
}

Look look_of(const IconDesign& design, std::span<const int> themes, std::size_t index) {
  // The state's index goes into the seed, so states differ within a file while one state gives the
  // same look at every call. The order of the draws below is part of the result: a draw added in
  // the middle changes all fields after it.
  Rng rng(design.seed * 0x100000001B3ull + index * 7919 + 1);
  Look k{};
  k.seed = rng.next();
  // A file holds related things: most of its states are drawn in one of its few themes.
  k.variant = rng.below(5) != 0 ? themes[rng.below(static_cast<std::uint32_t>(themes.size()))]
                                : static_cast<int>(rng.below(static_cast<std::uint32_t>(variants_of(design.art))));
  // Stations are built of metal: walls nearly always, floors and machines mostly.
  const std::uint32_t metals = design.art == Art::Wall                             ? 90
                               : design.art == Art::Item || design.art == Art::Mob ? 25
                               : design.art == Art::Floor                          ? 70
                                                                                   : 60;
  const bool metal = rng.below(100) < metals;
  // Ramps 1 to 4 are the metals and 5 up to RAMPS the colours.
  k.a = metal ? 1 + static_cast<int>(rng.below(METALS)) : METALS + 1 + static_cast<int>(rng.below(RAMPS - METALS));
  k.b = METALS + 1 + static_cast<int>(rng.below(RAMPS - METALS));
  k.c = 1 + static_cast<int>(rng.below(RAMPS));
  k.size = static_cast<int>(rng.below(8));
  k.extra = static_cast<int>(rng.below(64));
  k.glass = design.translucent;
  k.damaged = rng.below(12) == 0;
  // The first 16 states run through all combinations of connected sides; later ones are joined on
  // all four. The value drawn above is replaced, not skipped, so the damage draw stays in step.
  if (design.art == Art::Wall) k.extra = index < 16 ? static_cast<int>(index) : 15;
  if (design.art == Art::Space) k.variant = static_cast<int>(index);
  return k;
}

Canvas draw_frame(const IconDesign& design, const StateDesign& state, const Look& k, int dir, int frame) {
  // The canvas starts clear. The machine drawings measure it, while the others use fixed
  // coordinates for a tile of 32 x 32, and those that turn need it square.
  Canvas c(static_cast<int>(design.width), static_cast<int>(design.height));
  // Only doors need the frame count, to spread their movement over the whole animation.
  const int frames = static_cast<int>(state.frames());
  switch (design.art) {
    case Art::Floor: draw_floor(c, k, frame); break;
    case Art::Wall: draw_wall(c, k, frame); break;
    case Art::Area: draw_area(c, k); break;
    case Art::Space: draw_space(c, k); break;
    case Art::Decal: draw_decal(c, k, dir, frame); break;
    case Art::Cable: draw_cable(c, k, dir); break;
    case Art::Pipe: draw_pipe(c, k, dir); break;
    case Art::Structure: draw_structure(c, k, dir, frame); break;
    case Art::Machine:
    case Art::TallMachine: draw_machine(c, k, dir, frame); break;
    case Art::LargeMachine: draw_large(c, k, dir, frame); break;
    case Art::Item: draw_item(c, k, dir, frame); break;
    case Art::Mob: draw_mob(c, k, dir, frame); break;
    case Art::Effect: draw_effect(c, k, dir, frame); break;
    case Art::Fixture: draw_fixture(c, k, dir, frame); break;
    case Art::Sign: draw_sign(c, k, frame); break;
    case Art::Door: draw_door(c, k, state.name, frame, frames); break;
    case Art::Window: draw_window(c, k, dir); break;
    case Art::Interface: draw_interface(c, k, frame); break;
    case Art::Worn: draw_worn(c, k, dir); break;
  }
  return c;
}

}  // namespace

IconArt::IconArt(const IconDesign& design) : design_(design) {
  // The ramps are drawn first and the themes after them from one generator, so a change in how
  // many values file_ramps takes also changes the themes.
  Rng rng(design.seed ^ 0xC0FFEEull);
  ramps_ = file_ramps(rng, design.art);
  // Themes may repeat, which makes one variant still more common in the file.
  for (int& theme : themes_) theme = static_cast<int>(rng.below(static_cast<std::uint32_t>(variants_of(design.art))));
  palette_ = palette_of(ramps_);
}

Palette IconArt::state_palette(std::size_t index) const {
  // The look's seed is altered before use so that the recolouring does not follow the same
  // sequence as the state's grain. The palette fits what draw returns for the same index, as
  // indices mean the same ramp and shade in both.
  Rng recolour(look_of(design_, themes_, index).seed ^ 0xABCDull);
  return palette_of(state_ramps(ramps_, recolour));
}

std::vector<std::uint8_t> IconArt::draw(std::size_t index, int dir, int frame) const {
  // The index must name an existing state. The pixels come back row by row from the top, one
  // palette index each, width times height in all.
  return draw_frame(design_, design_.states[index], look_of(design_, themes_, index), dir, frame).px;
}

}  // namespace station
