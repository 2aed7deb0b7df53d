#pragma once

// The pixel art of the station's icon files. Every file draws in a palette of 256 entries (clear,
// inks, translucent shadows, and fifteen colour ramps of twelve shades and four tints), as pixel
// art is drawn in a few ramps, which is why it compresses as it does; a file saved as RGBA
// recolours the ramps a little for each state, so that it holds more colours. Each art (floors,
// walls, machines, items, ...) has a few drawings of its own (textured surfaces, outlined and
// shaded shapes with small details, dithered gradients) that vary by state, turn or show another
// side by direction, and change a little from one animation frame to the next.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/station_icons.hpp"

namespace station {

/// The RGBA entries a frame's indices stand for.
using Palette = std::array<std::array<std::uint8_t, 4>, 256>;

/// An 8-bit colour, as ints for the arithmetic of shading.
struct Rgb {
  int r, g, b;
};

/// The colour ramps of a palette.
inline constexpr int RAMPS = 15;

/// How the frames of one icon file are drawn, from its seed.
class IconArt {
 public:
  explicit IconArt(const IconDesign& design);

  /// The file's palette: every frame of a palette file is drawn in it.
  const Palette& palette() const { return palette_; }

  /// The palette of state `index` in an RGBA file: the file's, recoloured for the state.
  Palette state_palette(std::size_t index) const;

  /// Animation frame `frame` of state `index` facing `dir` (the sheet's order of directions:
  /// south, north, east, west, then the diagonals), as palette indices row by row, of the file's
  /// frame size.
  std::vector<std::uint8_t> draw(std::size_t index, int dir, int frame) const;

 private:
  const IconDesign& design_;
  std::array<Rgb, RAMPS> ramps_{};
  // The drawings most of the file's states use: a file holds related things.
  std::array<int, 3> themes_{};
  Palette palette_{};
};

}  // namespace station
