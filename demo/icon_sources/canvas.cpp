/*
 * Draws flat-coloured integer shapes, digits and pasted frames into an RGBA image. Shapes reduce
 * to rect or to per-pixel loops, and both end in set, which drops whatever falls outside the
 * frame, so callers may pass coordinates that overhang it. Pixels are replaced rather than
 * blended, so later calls cover earlier ones. Methods that take a Facing pick an edge or corner
 * from it, and the text functions share one glyph cell size.
 */
#include "demo/icon_sources/canvas.hpp"

#include <algorithm>
#include <cstdlib>

namespace marrowick_icons {

Rgba shade(Rgba c, int percent) {
  // The product is an int, so it is clamped before narrowing: 200 at 150 percent gives 300 and is
  // stored as 255 instead of wrapping to 44.
  auto f = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v * percent / 100, 0, 255)); };
  return Rgba{f(c.r), f(c.g), f(c.b), c.a};
}

Rgba with_alpha(Rgba c, std::uint8_t a) { return Rgba{c.r, c.g, c.b, a}; }

void Canvas::set(int x, int y, Rgba c) {
  // Negative values must be rejected before the unsigned casts below, which would turn them into
  // huge offsets.
  if (x < 0 || y < 0 || x >= w() || y >= h()) return;
  std::uint8_t* p = image_.row(static_cast<std::uint32_t>(y)).data() + static_cast<std::size_t>(x) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

Rgba Canvas::get(int x, int y) const {
  if (x < 0 || y < 0 || x >= w() || y >= h()) return Rgba{0, 0, 0, 0};
  const std::uint8_t* p = image_.row(static_cast<std::uint32_t>(y)).data() + static_cast<std::size_t>(x) * 4;
  return Rgba{p[0], p[1], p[2], p[3]};
}

void Canvas::rect(int x0, int y0, int x1, int y1, Rgba c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) set(x, y, c);
}

void Canvas::frame(int x0, int y0, int x1, int y1, Rgba c) {
  rect(x0, y0, x1, y0 + 1, c);
  rect(x0, y1 - 1, x1, y1, c);
  rect(x0, y0, x0 + 1, y1, c);
  rect(x1 - 1, y0, x1, y1, c);
}

void Canvas::ellipse(int x0, int y0, int x1, int y1, Rgba c) {
  // Doubling keeps a centre that lies between pixels whole: for x from 0 to 4, cx2 is 3 and dx
  // runs -3, -1, 1, 3, symmetric about it.
  const int cx2 = x0 + x1 - 1, cy2 = y0 + y1 - 1;  // twice the centre
  const int rx = x1 - x0, ry = y1 - y0;            // twice the radii
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const long dx = 2L * x - cx2, dy = 2L * y - cy2;
      // The ellipse equation multiplied through by both squared diameters, which avoids division
      // and its rounding.
      if (dx * dx * ry * ry + dy * dy * rx * rx <= static_cast<long>(rx) * rx * ry * ry) set(x, y, c);
    }
  }
}

void Canvas::line(int x0, int y0, int x1, int y1, int t, Rgba c) {
  // Stepping along the longer axis leaves no gaps. Zero steps means both ends coincide, and one
  // dot is drawn without dividing by zero.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const int x = steps == 0 ? x0 : x0 + (x1 - x0) * i / steps;
    const int y = steps == 0 ? y0 : y0 + (y1 - y0) * i / steps;
    rect(x, y, x + t, y + t, c);
  }
}

void Canvas::side_bar(Facing f, int width, int depth, Rgba c) {
  const int cx = w() / 2, cy = h() / 2, half = width / 2;
  switch (f) {
    case Facing::North: rect(cx - half, 0, cx + half, depth, c); break;
    case Facing::South: rect(cx - half, h() - depth, cx + half, h(), c); break;
    case Facing::East: rect(w() - depth, cy - half, w(), cy + half, c); break;
    case Facing::West: rect(0, cy - half, depth, cy + half, c); break;
    default: break;
  }
}

void Canvas::corner_triangle(Facing f, int size, Rgba c) {
  const bool east = f == Facing::Northeast || f == Facing::Southeast;
  const bool north = f == Facing::Northeast || f == Facing::Northwest;
  for (int y = 0; y < h(); ++y)
    for (int x = 0; x < w(); ++x) {
      // Distances count from 0 at the corner pixel, so size 3 fills rows of 3, 2 and 1 pixels.
      const int dx = east ? w() - 1 - x : x, dy = north ? y : h() - 1 - y;
      if (dx + dy < size) set(x, y, c);
    }
}

void Canvas::mark(Facing f, Rgba c) {
  const int bottom = h();
  // In a frame 48 high, top is 16, so the north mark sits there and not at row 0.
  const int top = bottom - 32;
  switch (f) {
    case Facing::South: rect(12, bottom - 4, 20, bottom, c); break;
    case Facing::North: rect(12, top, 20, top + 4, c); break;
    case Facing::East: rect(w() - 4, top + 12, w(), top + 20, c); break;
    case Facing::West: rect(0, top + 12, 4, top + 20, c); break;
    case Facing::Southeast: rect(w() - 6, bottom - 6, w(), bottom, c); break;
    case Facing::Southwest: rect(0, bottom - 6, 6, bottom, c); break;
    case Facing::Northeast: rect(w() - 6, top, w(), top + 6, c); break;
    case Facing::Northwest: rect(0, top, 6, top + 6, c); break;
    case Facing::None: break;
  }
}

namespace {

// Rows of 3 bits, the high bit on the left.
constexpr std::array<std::array<std::uint8_t, 5>, 11> GLYPHS{{
    {7, 5, 5, 5, 7},  // 0
    {2, 6, 2, 2, 7},  // 1
    {7, 1, 7, 4, 7},  // 2
    {7, 1, 3, 1, 7},  // 3
    {5, 5, 7, 1, 1},  // 4
    {7, 4, 7, 1, 7},  // 5
    {7, 4, 7, 5, 7},  // 6
    {7, 1, 1, 2, 2},  // 7
    {7, 5, 7, 5, 7},  // 8
    {7, 5, 7, 1, 7},  // 9
    {7, 1, 3, 0, 2},  // ?
}};

}  // namespace

int text_width(std::string_view digits, int scale) {
  // Each glyph takes 3 columns plus a gap, and the last gap is dropped: two digits at scale 2 give
  // 16 - 2 = 14.
  return digits.empty() ? 0 : static_cast<int>(digits.size()) * 4 * scale - scale;
}

void Canvas::text(int x, int y, std::string_view digits, int scale, Rgba c) {
  for (char ch : digits) {
    // A character below '0' wraps to a huge index and fails the bound check, so nothing is drawn
    // for it.
    const std::size_t glyph = ch == '?' ? 10 : static_cast<std::size_t>(ch - '0');
    if (glyph < GLYPHS.size()) {
      for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
          if ((GLYPHS[glyph][static_cast<std::size_t>(row)] >> (2 - col) & 1) != 0)
            rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, c);
        }
      }
    }
    // Undrawn characters advance too, which keeps the result in step with text_width.
    x += 4 * scale;
  }
}

// Transparent source pixels also overwrite, erasing what was beneath them.
void Canvas::paste(const Canvas& source, int x, int y) {
  for (int sy = 0; sy < source.h(); ++sy)
    for (int sx = 0; sx < source.w(); ++sx) set(x + sx, y + sy, source.get(sx, sy));
}

}  // namespace marrowick_icons
