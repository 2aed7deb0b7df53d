#pragma once

// The drawing kit of marrowick-icons: a frame being drawn, flat colours and simple shapes, and the
// description of an icon file as states drawn by functions. Integer arithmetic only, so that the
// icons are the same on every machine.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/dmi/dmi.hpp"
#include "tessmap/dmi.hpp"

namespace marrowick_icons {

using quillet::dmi::Dirs;
using tessmap::image::Image;

struct Rgba {
  std::uint8_t r, g, b, a = 255;

  friend bool operator==(const Rgba&, const Rgba&) = default;
};

/// The directions in the order a sheet holds them: south, north, east, west, then the diagonals.
enum class Facing { South, North, East, West, Southeast, Southwest, Northeast, Northwest, None };
inline constexpr std::array<Facing, 8> SHEET_ORDER{Facing::South,     Facing::North,     Facing::East,
                                                   Facing::West,      Facing::Southeast, Facing::Southwest,
                                                   Facing::Northeast, Facing::Northwest};

/// The dark mark of a facing side.
inline constexpr Rgba MARK{24, 20, 30};

/// A colour scaled by `percent`, each channel clamped; alpha kept.
Rgba shade(Rgba c, int percent);

/// A colour with another alpha.
Rgba with_alpha(Rgba c, std::uint8_t a);

/// A frame being drawn.
class Canvas {
 public:
  Canvas(std::uint32_t w, std::uint32_t h) : image_(w, h) {}

  std::uint32_t width() const { return image_.width; }
  std::uint32_t height() const { return image_.height; }
  /// The size as signed numbers, for the drawing's arithmetic (frames are at most 64 pixels).
  int w() const { return static_cast<int>(image_.width); }
  int h() const { return static_cast<int>(image_.height); }

  /// Sets one pixel; outside the frame nothing happens.
  void set(int x, int y, Rgba c);
  /// The pixel at (x, y); transparent black outside the frame.
  Rgba get(int x, int y) const;

  /// Fills [x0, x1) x [y0, y1).
  void rect(int x0, int y0, int x1, int y1, Rgba c);
  /// The one-pixel outline of [x0, x1) x [y0, y1).
  void frame(int x0, int y0, int x1, int y1, Rgba c);
  void fill(Rgba c) { rect(0, 0, w(), h(), c); }

  /// A filled ellipse in the box [x0, x1) x [y0, y1).
  void ellipse(int x0, int y0, int x1, int y1, Rgba c);

  /// A line of square dots of side `t` from (x0, y0) to (x1, y1).
  void line(int x0, int y0, int x1, int y1, int t, Rgba c);

  /// A bar `width` pixels wide, centred on the side `f` faces (a cardinal one) and reaching `depth`
  /// pixels in from it.
  void side_bar(Facing f, int width, int depth, Rgba c);

  /// The corner `f` faces (a diagonal one) filled where the distances from its two sides add up to
  /// less than `size`: a right triangle with legs of `size` pixels.
  void corner_triangle(Facing f, int size, Rgba c);

  /// The dark mark on the side a frame faces, 4 pixels deep, on the frame's lowest 32 rows.
  void mark(Facing f, Rgba c);

  /// Digits (and '?') in a 3 x 5 pixel font scaled by `scale`, their top left corner at (x, y).
  void text(int x, int y, std::string_view digits, int scale, Rgba c);

  /// Copies `source` with its top left corner at (x, y), pixel for pixel (no blending).
  void paste(const Canvas& source, int x, int y);

  /// The finished frame.
  Image take() { return std::move(image_); }

 private:
  Image image_;
};

/// The width in pixels of `digits` in the 3 x 5 font at `scale`.
int text_width(std::string_view digits, int scale);

/// Draws one frame; directional states get the frame's facing, one-direction states `None`.
using Draw = std::function<void(Canvas&, Facing)>;

struct StateSpec {
  std::string name;
  Dirs dirs;
  Draw draw;
};

/// How an icon file is written.
enum class Form {
  Dmi,            // an RGBA sheet with the Description that cuts it into states
  NoDescription,  // the sheet alone, as a plain picture
  Palette,        // an indexed-colour sheet (a palette and its transparency) with the Description
};

struct IconSpec {
  /// The path below the icons directory, with '/' between components.
  std::string file;
  std::uint32_t width = 32;
  std::uint32_t height = 32;
  std::vector<StateSpec> states;
  Form form = Form::Dmi;
};

}  // namespace marrowick_icons
