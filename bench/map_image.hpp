#pragma once

// A generated image shaped like a rendered level, for the PNG benchmarks: 32 x 32 tiles of a
// station (rooms of textured floors behind walls, with furniture on a fifth of the floor and
// cables across it), set in starfield space, with transparent void beyond the map's edge. Tiles
// repeat a few dozen textures, as a real render repeats its icons, with noise inside each texture
// so that it is not trivially flat.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tessmap/dmi.hpp"

namespace bench_map {

inline constexpr std::uint32_t TILE = 32;

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// One 32 x 32 RGBA texture.
using Texture = std::array<std::uint8_t, TILE * TILE * 4>;

inline void put(Texture& t, std::uint32_t x, std::uint32_t y, std::uint32_t rgba) {
  std::uint8_t* p = t.data() + (y * TILE + x) * 4;
  p[0] = static_cast<std::uint8_t>(rgba >> 24);
  p[1] = static_cast<std::uint8_t>(rgba >> 16);
  p[2] = static_cast<std::uint8_t>(rgba >> 8);
  p[3] = static_cast<std::uint8_t>(rgba);
}

inline std::uint8_t clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A floor or wall: a base colour with per-pixel noise, a darker border and a few panel lines.
inline Texture surface(Rng& rng, int r, int g, int b, int noise, bool panels) {
  Texture t{};
  for (std::uint32_t y = 0; y < TILE; ++y) {
    for (std::uint32_t x = 0; x < TILE; ++x) {
      int n = static_cast<int>(rng.below(static_cast<std::uint32_t>(2 * noise + 1))) - noise;
      int shade = (x == 0 || y == 0 || x == TILE - 1 || y == TILE - 1) ? -30 : 0;
      if (panels && (x == 15 || y == 15)) shade -= 15;
      std::uint8_t* p = t.data() + (y * TILE + x) * 4;
      p[0] = clamp(r + n + shade);
      p[1] = clamp(g + n + shade);
      p[2] = clamp(b + n + shade);
      p[3] = 255;
    }
  }
  return t;
}

inline Texture starfield(Rng& rng) {
  Texture t{};
  for (std::uint32_t i = 0; i < TILE * TILE; ++i) put(t, i % TILE, i / TILE, 0x000008FF);
  for (int s = 0; s < 6; ++s) {
    std::uint8_t v = static_cast<std::uint8_t>(120 + rng.below(136));
    put(t, rng.below(TILE), rng.below(TILE),
        std::uint32_t{v} << 24 | std::uint32_t{v} << 16 | std::uint32_t{v} << 8 | 0xFF);
  }
  return t;
}

// Furniture: a shaded blob with an outline on a transparent ground.
inline Texture object(Rng& rng) {
  Texture t{};
  int cx = 8 + static_cast<int>(rng.below(16)), cy = 8 + static_cast<int>(rng.below(16));
  int rx = 5 + static_cast<int>(rng.below(9)), ry = 5 + static_cast<int>(rng.below(9));
  int r = static_cast<int>(rng.below(256)), g = static_cast<int>(rng.below(256)), b = static_cast<int>(rng.below(256));
  for (int y = 0; y < static_cast<int>(TILE); ++y) {
    for (int x = 0; x < static_cast<int>(TILE); ++x) {
      int dx = x - cx, dy = y - cy;
      int d = dx * dx * ry * ry + dy * dy * rx * rx, edge = rx * rx * ry * ry;
      if (d > edge) continue;
      std::uint8_t* p = t.data() + (y * TILE + x) * 4;
      bool outline = d > edge * 3 / 4;
      int shade = outline ? -80 : (dy * 4);
      p[0] = clamp(r - shade);
      p[1] = clamp(g - shade);
      p[2] = clamp(b - shade);
      p[3] = outline ? 255 : 230;
    }
  }
  return t;
}

inline void draw(tessmap::image::Image& image, std::uint32_t tx, std::uint32_t ty, const Texture& t, bool blend) {
  for (std::uint32_t y = 0; y < TILE; ++y) {
    std::uint8_t* row = image.row(ty * TILE + y).data() + std::size_t{tx} * TILE * 4;
    const std::uint8_t* src = t.data() + y * TILE * 4;
    if (!blend) {
      std::memcpy(row, src, TILE * 4);
      continue;
    }
    for (std::uint32_t x = 0; x < TILE; ++x) {
      const std::uint8_t* s = src + x * 4;
      if (s[3] == 0) continue;
      std::uint8_t* d = row + x * 4;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((s[c] * s[3] + d[c] * (255 - s[3])) / 255);
      d[3] = 255;
    }
  }
}

/// A level of `tiles` x `tiles` tiles (255 gives 8160 x 8160 pixels).
inline tessmap::image::Image map_image(std::uint32_t tiles = 255) {
  Rng rng(7);
  std::vector<Texture> floors, walls, space, objects;
  for (int i = 0; i < 10; ++i) {
    floors.push_back(surface(rng, 60 + static_cast<int>(rng.below(140)), 60 + static_cast<int>(rng.below(140)),
                             60 + static_cast<int>(rng.below(140)), 4, i % 2 == 0));
  }
  for (int i = 0; i < 16; ++i) walls.push_back(surface(rng, 70, 75, 85, 3, true));  // smoothing variants
  for (int i = 0; i < 4; ++i) space.push_back(starfield(rng));
  for (int i = 0; i < 80; ++i) objects.push_back(object(rng));
  Texture cable{};
  for (std::uint32_t x = 0; x < TILE; ++x) {
    put(cable, x, 15, 0xC01010FF);
    put(cable, x, 16, 0x801010FF);
  }

  tessmap::image::Image image(tiles * TILE, tiles * TILE);
  // The station fills a rough disc in the middle; the map edge leaves a margin of void.
  const int centre = static_cast<int>(tiles) / 2;
  const int station = static_cast<int>(tiles) * 3 / 10;
  const int margin = static_cast<int>(tiles) / 12;
  constexpr std::uint32_t ROOM = 11;
  for (std::uint32_t ty = 0; ty < tiles; ++ty) {
    for (std::uint32_t tx = 0; tx < tiles; ++tx) {
      const int x = static_cast<int>(tx), y = static_cast<int>(ty);
      if (x < margin || y < margin || x >= static_cast<int>(tiles) - margin || y >= static_cast<int>(tiles) - margin) {
        continue;  // void: transparent
      }
      const int dx = x - centre, dy = y - centre;
      if (dx * dx + dy * dy > station * station) {
        draw(image, tx, ty, space[rng.below(4)], false);
        continue;
      }
      const std::uint32_t room = (tx / ROOM) * 131 + (ty / ROOM) * 17;
      const bool wall = (tx % ROOM == 0 || ty % ROOM == 0) && !(tx % ROOM == 5 || ty % ROOM == 5);
      if (wall) {
        draw(image, tx, ty, walls[(tx + ty) % walls.size()], false);
        continue;
      }
      draw(image, tx, ty, floors[room % floors.size()], false);
      if (ty % ROOM == 3) draw(image, tx, ty, cable, true);
      if (rng.below(5) == 0) draw(image, tx, ty, objects[rng.below(static_cast<std::uint32_t>(objects.size()))], true);
    }
  }
  return image;
}

}  // namespace bench_map
