// marrowick-icons: draws the icons of Marrowick, the demo game, and writes them as .dmi files.
//
//   marrowick-icons OUT_DIR          writes every icon file into OUT_DIR
//   marrowick-icons --check DIR      compares the icon files in DIR with what it would write
//                                    (decoded pixels and Description), exit status 1 on a difference
//
// Every state is drawn from a few flat colours and simple shapes, and a state with directions gets
// a dark mark on the side it faces, so that a wrong state, frame or direction shows at a glance in
// a render. The drawing is integer arithmetic only: the same icons on every machine.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/dmi.hpp"
#include "tessmap/icon_writer.hpp"
#include "tessmap/png.hpp"

namespace {

using quillet::dmi::Dirs;
using tessmap::dmi::Image;
using tessmap::dmi::StateImages;

struct Rgba {
  std::uint8_t r, g, b, a = 255;
};

// The directions in the order a sheet holds them: south, north, east, west, then the diagonals.
enum class Facing { South, North, East, West, Southeast, Southwest, Northeast, Northwest, None };
constexpr std::array<Facing, 8> SHEET_ORDER{Facing::South,     Facing::North,     Facing::East,
                                             Facing::West,      Facing::Southeast, Facing::Southwest,
                                             Facing::Northeast, Facing::Northwest};

// A frame being drawn.
class Canvas {
 public:
  Canvas(std::uint32_t w, std::uint32_t h) : image_(w, h) {}

  std::uint32_t width() const { return image_.width; }
  std::uint32_t height() const { return image_.height; }

  void set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= static_cast<int>(image_.width) || y >= static_cast<int>(image_.height)) return;
    std::uint8_t* p = image_.row(static_cast<std::uint32_t>(y)).data() + static_cast<std::size_t>(x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }

  void rect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  }

  void fill(Rgba c) { rect(0, 0, static_cast<int>(width()), static_cast<int>(height()), c); }

  // A filled ellipse in the box [x0, x1) x [y0, y1).
  void ellipse(int x0, int y0, int x1, int y1, Rgba c) {
    const int cx2 = x0 + x1 - 1, cy2 = y0 + y1 - 1;  // twice the centre
    const int rx = x1 - x0, ry = y1 - y0;            // twice the radii
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const long dx = 2L * x - cx2, dy = 2L * y - cy2;
        if (dx * dx * ry * ry + dy * dy * rx * rx <= static_cast<long>(rx) * rx * ry * ry) set(x, y, c);
      }
    }
  }

  // A line of square dots of side `t` from (x0, y0) to (x1, y1).
  void line(int x0, int y0, int x1, int y1, int t, Rgba c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      const int x = steps == 0 ? x0 : x0 + (x1 - x0) * i / steps;
      const int y = steps == 0 ? y0 : y0 + (y1 - y0) * i / steps;
      rect(x, y, x + t, y + t, c);
    }
  }

  // The dark mark on the side a frame faces, 4 pixels deep, on the frame's lowest 32 rows.
  void mark(Facing f, Rgba c) {
    const int w = static_cast<int>(width());
    const int bottom = static_cast<int>(height());
    const int top = bottom - 32;
    switch (f) {
      case Facing::South: rect(12, bottom - 4, 20, bottom, c); break;
      case Facing::North: rect(12, top, 20, top + 4, c); break;
      case Facing::East: rect(w - 4, top + 12, w, top + 20, c); break;
      case Facing::West: rect(0, top + 12, 4, top + 20, c); break;
      case Facing::Southeast: rect(w - 6, bottom - 6, w, bottom, c); break;
      case Facing::Southwest: rect(0, bottom - 6, 6, bottom, c); break;
      case Facing::Northeast: rect(w - 6, top, w, top + 6, c); break;
      case Facing::Northwest: rect(0, top, 6, top + 6, c); break;
      case Facing::None: break;
    }
  }

  Image take() { return std::move(image_); }

 private:
  Image image_;
};

using Draw = std::function<void(Canvas&, Facing)>;

struct StateSpec {
  std::string name;
  Dirs dirs;
  Draw draw;
};

struct IconSpec {
  std::string file;
  std::uint32_t width = 32;
  std::uint32_t height = 32;
  std::vector<StateSpec> states;
};

constexpr Rgba MARK{24, 20, 30};

Rgba shade(Rgba c, int percent) {
  auto f = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v * percent / 100, 0, 255)); };
  return Rgba{f(c.r), f(c.g), f(c.b), c.a};
}

// --- Turfs: whole tiles ---

Draw planks(Rgba wood) {
  return [=](Canvas& c, Facing) {
    c.fill(wood);
    for (int y = 7; y < 32; y += 8) c.rect(0, y, 32, y + 1, shade(wood, 70));
    for (int row = 0; row < 4; ++row) c.rect((row * 11 + 5) % 32, row * 8, (row * 11 + 5) % 32 + 1, row * 8 + 7, shade(wood, 75));
  };
}

Draw cobbles(Rgba stone) {
  return [=](Canvas& c, Facing) {
    c.fill(shade(stone, 70));
    for (int row = 0; row < 4; ++row) {
      const int shift = row % 2 == 0 ? 0 : 4;
      for (int x = -shift; x < 32; x += 8) c.rect(x + 1, row * 8 + 1, x + 7, row * 8 + 7, shade(stone, 95 + (x + row * 3) % 10));
    }
  };
}

Draw sand(Rgba grain) {
  return [=](Canvas& c, Facing) {
    c.fill(grain);
    for (int i = 0; i < 24; ++i) c.set((i * 13 + 3) % 32, (i * 7 + 5) % 32, shade(grain, 80));
  };
}

Draw wall(Rgba stone) {
  return [=](Canvas& c, Facing) {
    c.fill(stone);
    c.rect(0, 0, 32, 3, shade(stone, 140));
    c.rect(0, 29, 32, 32, shade(stone, 60));
    for (int row = 0; row < 4; ++row) c.rect(0, 3 + row * 7, 32, 4 + row * 7, shade(stone, 75));
  };
}

Draw bricks(Rgba clay) {
  return [=](Canvas& c, Facing) {
    c.fill(shade(clay, 55));
    for (int row = 0; row < 5; ++row) {
      const int shift = row % 2 == 0 ? 0 : 6;
      for (int x = -shift; x < 32; x += 12) c.rect(x + 1, row * 7 - 2, x + 11, row * 7 + 4, clay);
    }
  };
}

Draw water(Rgba sea) {
  return [=](Canvas& c, Facing) {
    c.fill(sea);
    for (int row = 0; row < 4; ++row) {
      const int x0 = (row * 9) % 16;
      c.line(x0, row * 8 + 4, x0 + 6, row * 8 + 2, 1, shade(sea, 115));
      c.line(x0 + 6, row * 8 + 2, x0 + 12, row * 8 + 4, 1, shade(sea, 115));
    }
  };
}

// --- Areas: a faint wash with a dotted edge, as a map editor shows them ---

Draw area_wash(Rgba tint) {
  return [=](Canvas& c, Facing) {
    c.fill(Rgba{tint.r, tint.g, tint.b, 48});
    for (int i = 0; i < 32; i += 4) {
      c.set(i, 0, tint);
      c.set(0, i, tint);
    }
  };
}

// --- Objects ---

Draw crate(Rgba wood, Rgba label) {
  return [=](Canvas& c, Facing) {
    c.rect(4, 6, 28, 30, shade(wood, 70));
    c.rect(6, 8, 26, 28, wood);
    c.line(6, 8, 25, 27, 1, shade(wood, 60));
    c.line(25, 8, 6, 27, 1, shade(wood, 60));
    c.rect(12, 14, 20, 22, label);
  };
}

Draw barrel(Rgba wood) {
  return [=](Canvas& c, Facing) {
    c.ellipse(8, 6, 24, 30, shade(wood, 80));
    c.ellipse(10, 8, 22, 28, wood);
    c.rect(8, 12, 24, 13, shade(wood, 50));
    c.rect(8, 23, 24, 24, shade(wood, 50));
  };
}

Draw disc(int size, Rgba colour, Rgba rim) {
  return [=](Canvas& c, Facing) {
    const int lo = 16 - size / 2, hi = lo + size;
    c.ellipse(lo, lo + 4, hi, hi + 4, rim);
    c.ellipse(lo + 1, lo + 5, hi - 1, hi + 3, colour);
  };
}

Draw lantern(bool lit) {
  return [=](Canvas& c, Facing) {
    if (lit) c.ellipse(4, 6, 28, 30, Rgba{255, 220, 120, 90});
    c.rect(13, 12, 19, 24, Rgba{120, 90, 40});
    c.rect(14, 14, 18, 22, lit ? Rgba{255, 230, 140} : Rgba{90, 80, 60});
    c.rect(15, 10, 17, 12, Rgba{60, 50, 30});
  };
}

// Tall: a pole from the foot of the tile to a lamp head over the tile to the north.
Draw lamp_post() {
  return [](Canvas& c, Facing) {
    c.ellipse(0, 0, 32, 30, Rgba{255, 214, 110, 70});
    c.rect(15, 8, 17, 62, Rgba{40, 40, 46});
    c.rect(11, 60, 21, 64, Rgba{40, 40, 46});
    c.rect(11, 4, 21, 12, Rgba{40, 40, 46});
    c.rect(12, 5, 20, 11, Rgba{255, 226, 140});
  };
}

Draw puddle() {
  return [](Canvas& c, Facing) {
    c.ellipse(5, 14, 27, 26, Rgba{70, 100, 130, 200});
    c.ellipse(9, 16, 19, 21, Rgba{150, 180, 210, 200});
  };
}

Draw landmark() {
  return [](Canvas& c, Facing) {
    c.line(6, 6, 25, 25, 2, Rgba{220, 30, 30});
    c.line(25, 6, 6, 25, 2, Rgba{220, 30, 30});
  };
}

// --- Mobs and boats: a body that faces its direction ---

Draw person(Rgba coat, Rgba hat) {
  return [=](Canvas& c, Facing f) {
    c.ellipse(9, 14, 23, 31, coat);
    c.ellipse(11, 4, 21, 14, Rgba{236, 200, 170});
    c.rect(11, 3, 21, 6, hat);
    c.mark(f, MARK);
  };
}

Draw gull() {
  return [](Canvas& c, Facing f) {
    c.ellipse(8, 12, 24, 26, Rgba{245, 245, 240});
    c.line(2, 16, 9, 19, 2, Rgba{150, 150, 160});
    c.line(23, 19, 29, 16, 2, Rgba{150, 150, 160});
    c.ellipse(13, 10, 19, 16, Rgba{250, 250, 250});
    c.mark(f, Rgba{240, 170, 40});
  };
}

Draw boat(Rgba hull, bool sail) {
  return [=](Canvas& c, Facing f) {
    const bool across = f == Facing::East || f == Facing::West;
    if (across) {
      c.ellipse(2, 10, 30, 26, shade(hull, 70));
      c.ellipse(4, 12, 28, 24, hull);
    } else {
      c.ellipse(8, 2, 24, 30, shade(hull, 70));
      c.ellipse(10, 4, 22, 28, hull);
    }
    if (sail) c.rect(14, 6, 18, 20, Rgba{240, 236, 220});
    c.mark(f, MARK);
  };
}

Draw stall(Rgba stripe) {
  return [=](Canvas& c, Facing) {
    c.rect(3, 14, 29, 30, Rgba{130, 95, 60});
    c.rect(5, 16, 27, 22, Rgba{200, 170, 120});
    for (int x = 1; x < 31; x += 6) {
      c.rect(x, 4, x + 3, 13, stripe);
      c.rect(x + 3, 4, x + 6, 13, Rgba{245, 240, 230});
    }
  };
}

std::vector<IconSpec> marrowick_icons() {
  return {
      {"areas.dmi", 32, 32,
       {{"town", Dirs::One, area_wash(Rgba{220, 180, 60})},
        {"streets", Dirs::One, area_wash(Rgba{180, 180, 180})},
        {"harbour", Dirs::One, area_wash(Rgba{40, 120, 220})},
        {"market", Dirs::One, area_wash(Rgba{220, 90, 60})},
        {"lighthouse", Dirs::One, area_wash(Rgba{250, 250, 250})}}},
      {"turfs.dmi", 32, 32,
       {{"planks", Dirs::One, planks(Rgba{158, 112, 66})},
        {"cobble", Dirs::One, cobbles(Rgba{150, 148, 140})},
        {"sand", Dirs::One, sand(Rgba{226, 206, 150})},
        {"wall", Dirs::One, wall(Rgba{100, 100, 108})},
        {"brick", Dirs::One, bricks(Rgba{250, 230, 220})},
        // Pale, because the game tints its water with its harbour blue.
        {"water", Dirs::One, water(Rgba{190, 220, 250})},
        {"deep", Dirs::One, water(Rgba{130, 160, 210})}}},
      {"objects.dmi", 32, 32,
       {{"crate", Dirs::One, crate(Rgba{176, 130, 80}, Rgba{230, 225, 210})},
        {"crate_fish", Dirs::One, crate(Rgba{176, 130, 80}, Rgba{70, 130, 200})},
        {"barrel", Dirs::One, barrel(Rgba{150, 100, 56})},
        {"bollard", Dirs::One, disc(10, Rgba{60, 60, 66}, Rgba{30, 30, 34})},
        {"lantern", Dirs::One, lantern(false)},
        {"lantern_lit", Dirs::One, lantern(true)},
        {"coin", Dirs::One, disc(8, Rgba{230, 190, 60}, Rgba{160, 120, 30})}}},
      {"lamp.dmi", 32, 64, {{"lamp", Dirs::One, lamp_post()}}},
      {"effects.dmi", 32, 32, {{"puddle", Dirs::One, puddle()}, {"x", Dirs::One, landmark()}}},
      {"mobs.dmi", 32, 32,
       {{"villager", Dirs::Four, person(Rgba{90, 110, 160}, Rgba{60, 50, 40})},
        {"fishmonger", Dirs::Four, person(Rgba{60, 140, 120}, Rgba{220, 220, 220})},
        {"keeper", Dirs::Four, person(Rgba{40, 50, 80}, Rgba{200, 40, 40})},
        {"gull", Dirs::Eight, gull()}}},
      {"boats.dmi", 32, 32,
       {{"rowboat", Dirs::Four, boat(Rgba{140, 80, 40}, false)}, {"skiff", Dirs::Four, boat(Rgba{200, 200, 190}, true)}}},
      {"market.dmi", 32, 32, {{"stall", Dirs::One, stall(Rgba{200, 50, 50})}, {"stall_fish", Dirs::One, stall(Rgba{50, 90, 200})}}},
  };
}

std::vector<StateImages> draw_states(const IconSpec& icon) {
  std::vector<StateImages> states;
  for (const StateSpec& s : icon.states) {
    StateImages images{s.name, s.dirs, {}};
    const std::size_t count = quillet::dmi::dir_count(s.dirs);
    for (std::size_t i = 0; i < count; ++i) {
      Canvas canvas(icon.width, icon.height);
      s.draw(canvas, s.dirs == Dirs::One ? Facing::None : SHEET_ORDER[i]);
      images.frames.push_back(canvas.take());
    }
    states.push_back(std::move(images));
  }
  return states;
}

int write_all(const std::filesystem::path& out) {
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (const IconSpec& icon : marrowick_icons()) {
    auto written = tessmap::dmi::write_icon(out / icon.file, icon.width, icon.height, draw_states(icon));
    if (!written) {
      std::fprintf(stderr, "marrowick-icons: cannot write %s: %s\n", (out / icon.file).c_str(),
                   written.error().text().c_str());
      return 1;
    }
  }
  return 0;
}

// The committed icons must be what this program draws: the same pixels and the same Description.
int check_all(const std::filesystem::path& dir) {
  int differences = 0;
  for (const IconSpec& icon : marrowick_icons()) {
    const std::filesystem::path path = dir / icon.file;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto decoded = tessmap::png::decode(bytes.str(), tessmap::dmi::MAX_ICON_SHEET_BYTES);
    const std::vector<StateImages> states = draw_states(icon);
    const std::string description = tessmap::dmi::describe_states(icon.width, icon.height, states);
    const bool same = decoded && decoded->image == tessmap::dmi::sheet_of(icon.width, icon.height, states) &&
                      decoded->texts.size() == 1 && decoded->texts[0].keyword == "Description" &&
                      decoded->texts[0].text == description;
    if (!same) {
      std::fprintf(stderr, "%s differs from what marrowick-icons draws\n", path.c_str());
      ++differences;
    }
  }
  return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && !args[0].starts_with("-")) return write_all(args[0]);
  if (args.size() == 2 && args[0] == "--check") return check_all(args[1]);
  std::fputs("usage: marrowick-icons OUT_DIR\n       marrowick-icons --check DIR\n", stderr);
  return 2;
}
