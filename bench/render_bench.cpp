// A whole level rendered and written as PNG. The game is generated: DM code of a station's turfs,
// areas and objects, a dozen icon files of about three hundred states (partial alpha, 4- and
// 8-direction states, tall 32 x 64 machines) and a 255 x 255 map of realistic density (5 to 15
// sprites a tile, pixel offsets, colour tints, alpha) with one key per distinct tile, as a map
// editor saves it. The render runs with the default passes on a pool of 1 and of 8 workers and
// reports the time of each phase (dictionary, tiles, sort, frames, drawing, PNG), the sprites drawn
// and the process's peak resident memory.
//
//   cmake --preset bench && cmake --build --preset bench && build/bench/bench/render_bench
//   build/bench/bench/render_bench --write-game DIR   (the game and 8 such maps written to DIR, for
//                                                       bench/minimap_scaling.sh)

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/map_image.hpp"
#include "quillet/environment/environment.hpp"
#include "tessmap/dmm.hpp"
#include "tessmap/icon_cache.hpp"
#include "tessmap/minimap.hpp"
#include "tessmap/png.hpp"
#include "tessmap/render_pass.hpp"
#include "testing/icon_writer.hpp"
#include "testing/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using quillet::dmi::Dirs;
using tessmap::image::Image;
using test_support::StateImages;

// The side of a generated map in tiles, and the maps `--write-game` writes.
constexpr std::uint32_t MAP_TILES = 255;
constexpr int GAME_MAPS = 8;
// Rooms of this many tiles a side, walled, with a door in the middle of each wall.
constexpr std::uint32_t ROOM = 11;
// Distinct furnishings a floor tile draws from, skewed towards the first: real maps repeat a few
// arrangements everywhere and have a long tail of one-offs, about ten thousand keys a level.
constexpr std::uint32_t FURNISHINGS = 500;
// The arrangements one room uses.
constexpr std::uint32_t ROOM_ARRANGEMENTS = 6;

// ----- Icons -----------------------------------------------------------------------------------

std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

void set(Image& image, std::uint32_t x, std::uint32_t y, int r, int g, int b, int a) {
  std::uint8_t* p = image.row(y).data() + std::size_t{x} * 4;
  p[0] = clamp_byte(r);
  p[1] = clamp_byte(g);
  p[2] = clamp_byte(b);
  p[3] = clamp_byte(a);
}

struct Colour {
  int r, g, b;
};

Colour random_colour(bench_map::Rng& rng) {
  return {60 + static_cast<int>(rng.below(180)), 60 + static_cast<int>(rng.below(180)),
          60 + static_cast<int>(rng.below(180))};
}

// An opaque floor or wall, as pixel art draws one: a flat base colour, a darker border, panel
// lines on some, and a few lighter specks.
Image surface(bench_map::Rng& rng, Colour c, bool panels) {
  Image f(32, 32);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      int shade = (x == 0 || y == 0 || x == 31 || y == 31) ? -30 : 0;
      if (panels && (x == 15 || y == 15)) shade -= 15;
      if (rng.below(16) == 0) shade += 12;
      set(f, x, y, c.r + shade, c.g + shade, c.b + shade, 255);
    }
  }
  return f;
}

// A translucent wash of one colour with a small opaque sign in its corner, as area icons are drawn.
Image wash(Colour c) {
  Image f(32, 32);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const bool sign = x >= 2 && x < 8 && y >= 2 && y < 8;
      set(f, x, y, c.r, c.g, c.b, sign ? 255 : 90);
    }
  }
  return f;
}

// Splotches of partial alpha on a transparent ground, with a mark towards the direction `dir_index`.
Image decal(bench_map::Rng& rng, Colour c, int dir_index) {
  Image f(32, 32);
  for (int s = 0; s < 5; ++s) {
    const int cx = 4 + static_cast<int>(rng.below(24)), cy = 4 + static_cast<int>(rng.below(24));
    const int rad = 2 + static_cast<int>(rng.below(5));
    const int a = 60 + static_cast<int>(rng.below(140));
    for (int y = cy - rad; y <= cy + rad; ++y) {
      for (int x = cx - rad; x <= cx + rad; ++x) {
        if (x < 0 || y < 0 || x > 31 || y > 31 || (x - cx) * (x - cx) + (y - cy) * (y - cy) > rad * rad) continue;
        set(f, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), c.r, c.g, c.b, a);
      }
    }
  }
  for (std::uint32_t i = 0; i < 4; ++i)
    set(f, 2 + static_cast<std::uint32_t>(dir_index) * 6 + i, 2, 255, 255, 255, 200);
  return f;
}

// A line across the tile, north-south or east-west by direction, as cables and pipes are.
Image line(Colour c, int dir_index, std::uint32_t thickness) {
  Image f(32, 32);
  const bool vertical = dir_index < 2;
  for (std::uint32_t t = 0; t < thickness; ++t) {
    for (std::uint32_t i = 0; i < 32; ++i) {
      const std::uint32_t across = 16 - thickness / 2 + t;
      const int edge = t == 0 || t + 1 == thickness ? -50 : 0;
      if (vertical) {
        set(f, across, i, c.r + edge, c.g + edge, c.b + edge, 255);
      } else {
        set(f, i, across, c.r + edge, c.g + edge, c.b + edge, 255);
      }
    }
  }
  return f;
}

// A shaded blob with an opaque outline and a slightly translucent body, with a mark on the side it
// faces; `height` 64 makes a tall frame whose body fills most of it.
Image blob(bench_map::Rng& rng, Colour c, int dir_index, std::uint32_t height, int body_alpha, int size) {
  Image f(32, height);
  const int h = static_cast<int>(height);
  const int cx = 16, cy = h - 16 - (height > 32 ? 12 : 0);
  const int rx = size + static_cast<int>(rng.below(9)), ry = height > 32 ? 26 : size + static_cast<int>(rng.below(9));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int dx = x - cx, dy = y - cy;
      const long d = long{dx} * dx * ry * ry + long{dy} * dy * rx * rx, edge = long{rx} * rx * ry * ry;
      if (d > edge) continue;
      const bool outline = d > edge * 3 / 4;
      const int shade = outline ? -70 : dy * 2;
      set(f, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), c.r - shade, c.g - shade, c.b - shade,
          outline ? 255 : body_alpha);
    }
  }
  const int mx = cx + (dir_index == 2 ? rx / 2 : dir_index == 3 ? -rx / 2 : 0);
  const int my = cy + (dir_index == 0 ? ry / 2 : dir_index == 1 ? -ry / 2 : 0);
  for (int y = my - 1; y <= my + 1; ++y) {
    for (int x = mx - 1; x <= mx + 1; ++x)
      set(f, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 20, 20, 20, 255);
  }
  return f;
}

// A soft glow of low alpha fading from the middle.
Image glow(Colour c) {
  Image f(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int d2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
      if (d2 < 256)
        set(f, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), c.r, c.g, c.b, 110 - d2 * 110 / 256);
    }
  }
  return f;
}

// Deep space with a few stars.
Image stars(bench_map::Rng& rng) {
  Image f(32, 32);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) set(f, x, y, 0, 0, 8, 255);
  }
  for (int s = 0; s < 6; ++s) {
    const int v = 120 + static_cast<int>(rng.below(136));
    set(f, rng.below(32), rng.below(32), v, v, v, 255);
  }
  return f;
}

// One family of types and its icon file: the file's name, the prefix of its states' names
// (prefix_0, prefix_1, ...), how many states of how many directions and how tall; the base type
// with its layer, plane and other vars, one subtype per state.
struct Family {
  std::string file;
  std::string prefix;
  std::uint32_t count;
  Dirs dirs;
  std::uint32_t height;
  std::string base;
  std::string layer;
  int plane;
  std::string extra;
};

constexpr std::uint32_t dirs_of(Dirs d) { return static_cast<std::uint32_t>(d); }

const std::vector<Family>& families() {
  static const std::vector<Family> table = {
      {"floors", "floor", 36, Dirs::One, 32, "/turf/floor", "2", 0, ""},
      {"walls", "wall", 24, Dirs::One, 32, "/turf/wall", "2.05", 0, "\tdensity = 1\n\topacity = 1\n"},
      {"areas", "zone", 25, Dirs::One, 32, "/area/station", "AREA_LAYER", 0, ""},
      {"decals", "mark", 30, Dirs::Four, 32, "/obj/effect/decal", "TURF_DECAL_LAYER", 0, "\tanchored = 1\n"},
      {"cables", "cable", 16, Dirs::Four, 32, "/obj/power/cable", "WIRE_LAYER", 0,
       "\tanchored = 1\n\tcolor = \"#ff2020\"\n"},
      {"pipes", "pipe", 16, Dirs::Four, 32, "/obj/atmos/pipe", "PIPE_LAYER", 0, "\tanchored = 1\n"},
      {"furniture", "piece", 30, Dirs::Four, 32, "/obj/structure/furniture", "3", 0, "\tdensity = 1\n"},
      {"machines", "machine", 20, Dirs::Four, 64, "/obj/machinery/tall", "MACHINE_LAYER", 0,
       "\tdensity = 1\n\tanchored = 1\n"},
      {"items", "item", 48, Dirs::One, 32, "/obj/item/thing", "ITEM_LAYER", 0, "\tw_class = 2\n"},
      {"mobs", "critter", 12, Dirs::Eight, 32, "/mob/living/critter", "4", 0, "\tvar/health = 20\n"},
      {"effects", "glow", 20, Dirs::One, 32, "/obj/effect/light", "LIGHT_LAYER", 1, "\talpha = 200\n"},
      {"structures", "frame", 24, Dirs::Four, 32, "/obj/structure/fixture", "3.1", 0, "\tanchored = 1\n"},
      {"space", "space", 8, Dirs::One, 32, "/turf/open/space", "1.9", 0, ""},
  };
  return table;
}

const Family& family(std::string_view file) {
  for (const Family& f : families()) {
    if (f.file == file) return f;
  }
  std::fprintf(stderr, "no family %.*s\n", static_cast<int>(file.size()), file.data());
  std::abort();
}

Image frame_of(const Family& spec, bench_map::Rng& rng, Colour c, int dir_index) {
  const std::string& f = spec.file;
  if (f == "floors") return surface(rng, c, rng.below(2) == 0);
  if (f == "walls") return surface(rng, Colour{c.r / 2 + 30, c.g / 2 + 30, c.b / 2 + 40}, true);
  if (f == "areas") return wash(c);
  if (f == "decals") return decal(rng, c, dir_index);
  if (f == "cables") return line(c, dir_index, 2);
  if (f == "pipes") return line(c, dir_index, 6);
  if (f == "effects") return glow(c);
  if (f == "space") return stars(rng);
  if (f == "items") return blob(rng, c, 0, 32, 255, 2);
  return blob(rng, c, dir_index, spec.height, 230, 6);
}

std::expected<void, std::string> write_icons(const fs::path& dir) {
  bench_map::Rng rng(11);
  for (const Family& spec : families()) {
    std::vector<StateImages> states;
    for (std::uint32_t i = 0; i < spec.count; ++i) {
      StateImages state{spec.prefix + "_" + std::to_string(i), spec.dirs, {}};
      const Colour c = random_colour(rng);
      for (std::uint32_t d = 0; d < dirs_of(spec.dirs); ++d)
        state.frames.push_back(frame_of(spec, rng, c, static_cast<int>(d % 4)));
      // The last area state is the clear one of space.
      if (spec.file == "areas" && i + 1 == spec.count) state.frames = {Image(32, 32)};
      states.push_back(std::move(state));
    }
    const fs::path path = dir / "icons" / (spec.file + ".dmi");
    fs::create_directories(path.parent_path());
    if (auto ok = test_support::write_icon(path, 32, spec.height, states); !ok) {
      return std::unexpected(fmt::format("cannot write {}: {}", path.string(), ok.error().text()));
    }
  }
  return {};
}

// ----- Code ------------------------------------------------------------------------------------

std::string game_code() {
  std::string out =
      "// A generated station: turfs, areas and objects of a dozen families.\n"
      "#define AREA_LAYER 10\n#define TURF_DECAL_LAYER 2.039\n#define WIRE_LAYER 2.44\n#define PIPE_LAYER 2.47\n"
      "#define MACHINE_LAYER 3.2\n#define ITEM_LAYER 3.5\n#define LIGHT_LAYER 15\n\n"
      "/obj/var/anchored = 0\n/obj/item/var/w_class = 3\n\n";
  out += "/area/space\n\ticon = 'icons/areas.dmi'\n\ticon_state = \"zone_24\"\n\tlayer = AREA_LAYER\n\n";
  for (const Family& fam : families()) {
    out += fmt::format("{}\n\ticon = 'icons/{}.dmi'\n\tlayer = {}\n", fam.base, fam.file, fam.layer);
    if (fam.plane != 0) out += fmt::format("\tplane = {}\n", fam.plane);
    out += fam.extra;
    out += "\n";
    for (std::uint32_t i = 0; i < fam.count; ++i) {
      out += fmt::format("{}/kind_{}\n\tname = \"{} {}\"\n\ticon_state = \"{}_{}\"\n", fam.base, i, fam.prefix, i,
                         fam.prefix, i);
      // A few kinds of object set their own offsets and layers, as real types do.
      if (fam.base.starts_with("/obj") && i % 7 == 3) out += "\tpixel_y = 4\n";
      if (fam.base.starts_with("/obj") && i % 11 == 5) out += fmt::format("\tlayer = 3.{}\n", i);
    }
    out += "\n";
  }
  return out;
}

// ----- Maps ------------------------------------------------------------------------------------

std::string key_text(std::uint32_t index) {
  constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string key(3, 'a');
  for (int i = 2; i >= 0; --i, index /= 52) key[static_cast<std::size_t>(i)] = LETTERS[index % 52];
  return key;
}

std::string kind(std::string_view file, std::uint32_t i) { return fmt::format("{}/kind_{}", family(file).base, i); }

constexpr std::array<int, 4> CARDINALS = {1, 2, 4, 8};
constexpr std::array<int, 8> ALL_DIRS = {1, 2, 4, 8, 5, 6, 9, 10};
constexpr std::array<std::string_view, 6> CABLE_COLOURS = {"#ff2020", "#ffff40", "#40ff40",
                                                           "#4080ff", "#ffffff", "#ff80ff"};

// One object on a floor, chosen as often as a real station has it, with its var overrides.
std::string furnishing_object(bench_map::Rng& rng) {
  const std::uint32_t roll = rng.below(100);
  auto dir = [&] { return CARDINALS[rng.below(4)]; };
  if (roll < 22) {
    std::string vars = fmt::format("dir = {}", dir());
    if (rng.below(3) == 0)
      vars += fmt::format("; color = \"#{:02x}{:02x}{:02x}\"", rng.below(256), rng.below(256), rng.below(256));
    return fmt::format("{}{{{}}}", kind("decals", rng.below(30)), vars);
  }
  if (roll < 42) {
    return fmt::format("{}{{dir = {}; color = \"{}\"}}", kind("cables", rng.below(16)), dir(),
                       CABLE_COLOURS[rng.below(6)]);
  }
  if (roll < 57) return fmt::format("{}{{dir = {}}}", kind("pipes", rng.below(16)), dir());
  if (roll < 65) {
    if (rng.below(4) == 0)
      return fmt::format("{}{{dir = {}; pixel_y = {}}}", kind("furniture", rng.below(30)), dir(), rng.below(12));
    return fmt::format("{}{{dir = {}}}", kind("furniture", rng.below(30)), dir());
  }
  if (roll < 69) return fmt::format("{}{{dir = {}}}", kind("machines", rng.below(20)), dir());
  if (roll < 81) {
    // A third of the items lie where they were dropped, off the tile's middle.
    std::string vars;
    if (rng.below(3) == 0) {
      vars = fmt::format("pixel_x = {}; pixel_y = {}", static_cast<int>(rng.below(21)) - 10,
                         static_cast<int>(rng.below(21)) - 10);
    }
    if (rng.below(5) == 0) {
      if (!vars.empty()) vars += "; ";
      vars += fmt::format("color = \"#{:02x}{:02x}{:02x}\"", rng.below(256), rng.below(256), rng.below(256));
    }
    if (vars.empty()) return kind("items", rng.below(48));
    return fmt::format("{}{{{}}}", kind("items", rng.below(48)), vars);
  }
  if (roll < 87) return fmt::format("{}{{dir = {}}}", kind("structures", rng.below(24)), dir());
  if (roll < 89) return fmt::format("{}{{dir = {}}}", kind("mobs", rng.below(12)), ALL_DIRS[rng.below(8)]);
  return fmt::format("{}{{alpha = {}}}", kind("effects", rng.below(20)), 120 + rng.below(136));
}

// The prefabs of one furnishing, `count` objects.
std::string furnishing(bench_map::Rng& rng, std::uint32_t count) {
  std::string out;
  for (std::uint32_t i = 0; i < count; ++i) out += furnishing_object(rng) + ",";
  return out;
}

// A map file: a station of walled rooms over most of the level, whose tiles have 5 to 15 sprites,
// in space, whose tiles have 2 or 3.
std::string map_text(std::uint64_t seed) {
  bench_map::Rng rng(seed);
  std::vector<std::string> floor_sets;
  for (std::uint32_t i = 0; i < FURNISHINGS; ++i) floor_sets.push_back(furnishing(rng, 3 + rng.below(10)));
  std::vector<std::string> wall_sets;
  for (std::uint32_t i = 0; i < 12; ++i) wall_sets.push_back(furnishing(rng, 3 + rng.below(3)));

  std::map<std::string, std::uint32_t> keys;
  std::vector<const std::string*> by_index;
  std::vector<std::uint32_t> grid(std::size_t{MAP_TILES} * MAP_TILES);
  for (std::uint32_t row = 0; row < MAP_TILES; ++row) {
    for (std::uint32_t col = 0; col < MAP_TILES; ++col) {
      const std::uint32_t room = (col / ROOM) * 131 + (row / ROOM) * 17;
      const bool wall = (col % ROOM == 0 || row % ROOM == 0) && !(col % ROOM == 5 || row % ROOM == 5);
      const int dx = std::abs(static_cast<int>(col) - static_cast<int>(MAP_TILES / 2));
      const int dy = std::abs(static_cast<int>(row) - static_cast<int>(MAP_TILES / 2));
      std::string tile;
      if (dx > 110 || dy > 96 || dx + dy > 175) {
        // A lattice here and there, as stations leave around them.
        tile = rng.below(12) == 0 ? kind("structures", 0) + "," : "";
        tile += kind("space", (col * 7 + row * 3) % 8) + ",/area/space";
      } else if (wall) {
        tile = wall_sets[rng.below(static_cast<std::uint32_t>(wall_sets.size()))] + kind("walls", room % 24);
      } else {
        // A room repeats a few arrangements of its own, drawn by the smaller of two picks so that
        // the first are common everywhere and the last rare; one tile in four has one more thing.
        bench_map::Rng room_rng(seed * 7919 + room);
        std::array<std::uint32_t, ROOM_ARRANGEMENTS> arrangements{};
        for (std::uint32_t& a : arrangements) a = std::min(room_rng.below(FURNISHINGS), room_rng.below(FURNISHINGS));
        tile = rng.below(4) == 0 ? furnishing_object(rng) + "," : "";
        tile += floor_sets[arrangements[rng.below(ROOM_ARRANGEMENTS)]] + kind("floors", room % 24 * 3 / 2);
      }
      if (!tile.ends_with("/area/space")) tile += "," + kind("areas", room % 24);
      auto [it, added] = keys.emplace(std::move(tile), static_cast<std::uint32_t>(keys.size()));
      if (added) by_index.push_back(&it->first);
      grid[std::size_t{row} * MAP_TILES + col] = it->second;
    }
  }
  std::string out = "// A generated station level\n";
  for (std::uint32_t k = 0; k < by_index.size(); ++k) out += fmt::format("\"{}\" = ({})\n", key_text(k), *by_index[k]);
  out += "\n(1,1,1) = {\"\n";
  for (std::uint32_t row = 0; row < MAP_TILES; ++row) {
    for (std::uint32_t col = 0; col < MAP_TILES; ++col) out += key_text(grid[std::size_t{row} * MAP_TILES + col]);
    out += "\n";
  }
  out += "\"}\n";
  return out;
}

std::expected<void, std::string> write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) return std::unexpected("cannot write " + path.string());
  return {};
}

// The game in `dir`: station.dme, its code and icons, and `maps` maps station_1.dmm, ...
std::expected<void, std::string> write_game(const fs::path& dir, int maps) {
  if (auto ok = write_icons(dir); !ok) return ok;
  if (auto ok = write_text(dir / "code" / "station.dm", game_code()); !ok) return ok;
  if (auto ok = write_text(dir / "station.dme", "// A generated station\n#include \"code\\station.dm\"\n"); !ok)
    return ok;
  for (int m = 1; m <= maps; ++m) {
    if (auto ok =
            write_text(dir / "maps" / fmt::format("station_{}.dmm", m), map_text(1000 + static_cast<std::uint64_t>(m)));
        !ok) {
      return ok;
    }
  }
  return {};
}

// ----- The benchmark ---------------------------------------------------------------------------

// The game of one map in a scratch directory (on a memory file system when there is one, so that
// the disk takes no part in the PNG's time), loaded as the tool loads it.
struct Game {
  test_support::ScratchDir scratch{test_support::ScratchDir::Where::Memory};
  fs::path dir = scratch.path();
  quillet::error::Context context;
  quillet::objtree::ObjectTree tree;
  tessmap::dmm::Map map;
  tessmap::icon_cache::IconCache icons;
  std::vector<std::unique_ptr<tessmap::render_passes::RenderPass>> passes;
  std::string error;

  Game() {
    if (auto ok = write_game(dir, 1); !ok) {
      error = ok.error();
      return;
    }
    auto loaded = quillet::load_environment(context, dir / "station.dme");
    if (!loaded) {
      error = loaded.error().to_string();
      return;
    }
    tree = std::move(*loaded);
    auto read = tessmap::dmm::Map::from_file(dir / "maps" / "station_1.dmm");
    if (!read) {
      error = read.error().text();
      return;
    }
    map = std::move(*read);
    icons.set_icons_root(dir);
    // Icons are decoded once a run; the benchmark times the renders after the first.
    for (const Family& f : families()) (void)icons.get_or_load("icons/" + f.file + ".dmi");
    for (const tessmap::render_passes::RenderPassEntry& entry : tessmap::render_passes::RENDER_PASS_TABLE) {
      if (!entry.default_on) continue;
      passes.push_back(entry.create());
      passes.back()->configure(context.config().map_renderer);
    }
  }
};

Game& game() {
  static Game g;
  return g;
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Resident memory: now, and the most the process has held.
double rss_mb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

double peak_rss_mb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
}

void BM_RenderLevel(benchmark::State& state) {
  Game& g = game();
  if (!g.error.empty()) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  const int workers = static_cast<int>(state.range(0));
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(workers));
  tbb::task_arena arena(workers);
  const fs::path png = g.dir / "level.png";
  tessmap::messages::RenderMessages messages;
  tessmap::minimap::RenderTimes total;
  std::chrono::steady_clock::duration encode{0};
  std::uintmax_t file_bytes = 0;
  const double base_rss = rss_mb();
  for (auto _ : state) {
    std::string failure;
    arena.execute([&] {
      tessmap::render_passes::Arena bump;
      tessmap::minimap::RenderContext ctx{
          .objtree = g.tree,
          .map = g.map,
          .level = g.map.level(0),
          .render_passes = g.passes,
          .messages = messages,
          .arena = bump,
          .min = {0, 0},
          .max = {MAP_TILES - 1, MAP_TILES - 1},
          .map_name = "station_1.dmm",
      };
      auto image = tessmap::minimap::generate(ctx, g.icons, total);
      if (!image) {
        failure = image.error().text();
        return;
      }
      const auto begin = std::chrono::steady_clock::now();
      if (auto saved = tessmap::png::write_file(*image, png); !saved) failure = saved.error().text();
      encode += std::chrono::steady_clock::now() - begin;
    });
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  std::error_code ec;
  file_bytes = fs::file_size(png, ec);
  fs::remove(png, ec);
  const auto n = static_cast<double>(state.iterations());
  state.counters["sprites"] = static_cast<double>(total.sprites);
  state.counters["keys"] = static_cast<double>(g.map.dictionary.size());
  state.counters["atoms_ms"] = ms(total.atoms) / n;
  state.counters["tiles_ms"] = ms(total.tiles) / n;
  state.counters["sort_ms"] = ms(total.sort) / n;
  state.counters["frames_ms"] = ms(total.frames) / n;
  state.counters["draw_ms"] = ms(total.draw) / n;
  state.counters["png_ms"] = ms(encode) / n;
  state.counters["png_MB"] = static_cast<double>(file_bytes) / 1e6;
  state.counters["base_rss_MB"] = base_rss;
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_RenderLevel)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--write-game") {
    if (argc != 3) {
      std::fprintf(stderr, "usage: %s --write-game DIR\n", argv[0]);
      return 2;
    }
    if (auto ok = write_game(argv[2], GAME_MAPS); !ok) {
      std::fprintf(stderr, "%s\n", ok.error().c_str());
      return 1;
    }
    std::printf("%s: station.dme and maps/station_1.dmm to station_%d.dmm\n", argv[2], GAME_MAPS);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
