#include "bench/station_game.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/map_image.hpp"

namespace station {

namespace {

namespace fs = std::filesystem;
using bench_map::Rng;

// ----- Code ------------------------------------------------------------------------------------

// The vars every type under a base shares.
struct Base {
  std::string_view path;
  std::string_view vars;
};

constexpr Base BASES[] = {
    {"/turf/floor", "\tlayer = 2\n"},
    {"/turf/wall", "\tlayer = 2.05\n\tdensity = 1\n\topacity = 1\n"},
    {"/area/station", "\tlayer = AREA_LAYER\n"},
    {"/turf/open/space", "\tlayer = 1.9\n"},
    {"/obj/effect/decal", "\tlayer = TURF_DECAL_LAYER\n\tanchored = 1\n"},
    {"/obj/power/cable", "\tlayer = WIRE_LAYER\n\tanchored = 1\n\tcolor = \"#ff2020\"\n"},
    {"/obj/atmos/pipe", "\tlayer = PIPE_LAYER\n\tanchored = 1\n"},
    {"/obj/structure", "\tlayer = 3\n\tdensity = 1\n\tanchored = 1\n"},
    {"/obj/machinery", "\tlayer = MACHINE_LAYER\n\tdensity = 1\n\tanchored = 1\n"},
    {"/obj/item", "\tlayer = ITEM_LAYER\n\tw_class = 2\n"},
    {"/mob/living", "\tlayer = 4\n\tvar/health = 20\n"},
    {"/obj/effect/visual", "\tlayer = LIGHT_LAYER\n\tplane = 1\n\tanchored = 1\n"},
    {"/obj/machinery/wallmount", "\tlayer = 3.6\n\tdensity = 0\n"},
    {"/obj/structure/sign", "\tlayer = 3.4\n\tdensity = 0\n"},
    {"/obj/machinery/door", "\tlayer = 2.9\n\topacity = 1\n"},
    {"/obj/structure/window", "\tlayer = 3.2\n"},
};

std::string display_name(std::string_view id) {
  std::string out(id);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

}  // namespace

std::string game_code() {
  std::string out =
      "// A generated station: turfs, areas and objects drawn from three hundred icon files.\n"
      "#define AREA_LAYER 10\n#define TURF_DECAL_LAYER 2.039\n#define WIRE_LAYER 2.44\n#define PIPE_LAYER 2.47\n"
      "#define MACHINE_LAYER 3.2\n#define ITEM_LAYER 3.5\n#define LIGHT_LAYER 15\n\n"
      "/obj/var/anchored = 0\n/obj/item/var/w_class = 3\n\n";
  for (const Base& base : BASES) out += fmt::format("{}\n{}\n", base.path, base.vars);
  const std::vector<IconDesign>& files = catalogue();
  // Space's area, drawn from the first area file's last state.
  for (const IconDesign& f : files) {
    if (f.art != Art::Area) continue;
    out += fmt::format("/area/space\n\ticon = '{}'\n\ticon_state = \"{}\"\n\tlayer = AREA_LAYER\n\n", f.path,
                       f.states.back().name);
    break;
  }
  for (const IconDesign& f : files) {
    if (f.type.empty()) continue;
    out += fmt::format("{}\n\ticon = '{}'\n\ticon_state = \"{}\"\n\tname = \"{}\"\n", f.type, f.path,
                       f.states.front().name, display_name(f.type.substr(f.type.rfind('/') + 1)));
    if (f.width > 32) out += fmt::format("\tbound_width = {}\n\tbound_height = {}\n", f.width, f.height);
    out += "\n";
    const bool object = f.type.starts_with("/obj");
    for (std::size_t i = 0; i < f.kinds.size(); ++i) {
      out += fmt::format("{}/{}\n\ticon_state = \"{}\"\n\tname = \"{}\"\n", f.type, f.kinds[i], f.states[i].name,
                         display_name(f.kinds[i]));
      // Some kinds of object set their own offsets, layers and descriptions, as real types do.
      if (object && i % 7 == 3) out += "\tpixel_y = 4\n";
      if (object && i % 11 == 5) out += fmt::format("\tlayer = 3.{}\n", i % 10);
      if (i % 5 == 2) out += fmt::format("\tdesc = \"A {} of the station.\"\n", display_name(f.kinds[i]));
    }
    out += "\n";
  }
  return out;
}

namespace {

// ----- Rooms -----------------------------------------------------------------------------------

// The kinds of room. Kind 0 is the corridors; every kind has files of its own of each art, so that
// the station as a whole draws from nearly every file.
constexpr std::size_t ROOM_KINDS = 24;
constexpr std::size_t CORRIDOR = 0;
// Furnishings a room kind draws from, and those one room of it uses.
constexpr std::uint32_t ARRANGEMENTS = 48;
constexpr std::uint32_t ROOM_ARRANGEMENTS = 4;

struct RoomKind {
  // Catalogue indices by art.
  std::array<std::vector<std::size_t>, 20> files;
  std::vector<std::string> arrangements;
  // Percent of the floor tiles furnished.
  std::uint32_t density = 40;

  const std::vector<std::size_t>& of(Art art) const { return files[static_cast<std::size_t>(art)]; }
};

// A state index that favours the first ones (those with subtypes): real maps use a few kinds of
// each thing often and a long tail now and then.
std::size_t skewed(Rng& rng, std::size_t n) {
  const auto m = static_cast<std::uint32_t>(n);
  return std::min(rng.below(m), rng.below(m));
}

std::string colour(Rng& rng) {
  return fmt::format("\"#{:02x}{:02x}{:02x}\"", rng.below(256), rng.below(256), rng.below(256));
}

constexpr std::array<int, 4> CARDINALS = {2, 1, 4, 8};  // south, north, east, west
constexpr std::array<int, 8> ALL_DIRS = {2, 1, 4, 8, 6, 10, 5, 9};

// One prefab of state `state` of file `f`: its subtype when it has one, else the base type with
// an icon_state override; `vars` are further overrides. A direction is saved only when not south,
// as map editors save only what differs from the type.
std::string prefab(const IconDesign& f, std::size_t state, int dir, std::string vars) {
  std::string out;
  std::string all;
  if (state < f.kinds.size()) {
    out = f.type + "/" + f.kinds[state];
  } else {
    out = f.type;
    all = fmt::format("icon_state = \"{}\"", f.states[state].name);
  }
  if (dir != 2 && f.states[state].dirs != quillet::dmi::Dirs::One) {
    if (!all.empty()) all += "; ";
    all += fmt::format("dir = {}", dir);
  }
  if (!vars.empty()) {
    if (!all.empty()) all += "; ";
    all += vars;
  }
  return all.empty() ? out : out + "{" + all + "}";
}

const IconDesign& pick_file(Rng& rng, const std::vector<std::size_t>& files) {
  return catalogue()[files[rng.below(static_cast<std::uint32_t>(files.size()))]];
}

// Any direction a state faces.
int any_dir(Rng& rng, const IconDesign& f, std::size_t state) {
  return f.states[state].dirs == quillet::dmi::Dirs::Eight ? ALL_DIRS[rng.below(8)] : CARDINALS[rng.below(4)];
}

// An item lying about: a third where it was dropped, off the tile's middle; some recoloured.
std::string item(Rng& rng, const RoomKind& kind) {
  const IconDesign& f = pick_file(rng, kind.of(Art::Item));
  const std::size_t s = skewed(rng, f.states.size());
  std::string vars;
  if (rng.below(3) == 0) {
    vars = fmt::format("pixel_x = {}; pixel_y = {}", static_cast<int>(rng.below(21)) - 10,
                       static_cast<int>(rng.below(21)) - 10);
  }
  if (rng.below(8) == 0) vars += (vars.empty() ? "" : "; ") + std::string("color = ") + colour(rng);
  return prefab(f, s, any_dir(rng, f, s), vars);
}

// A furnishing: a structure or a machine, with things on or around it.
std::string arrangement(Rng& rng, const RoomKind& kind) {
  std::string out;
  const std::uint32_t roll = rng.below(100);
  auto piece = [&](Art art, std::string vars) {
    const IconDesign& f = pick_file(rng, kind.of(art));
    const std::size_t s = skewed(rng, f.states.size());
    out += prefab(f, s, any_dir(rng, f, s), std::move(vars)) + ",";
  };
  if (roll < 45) {
    piece(Art::Structure, rng.below(6) == 0 ? fmt::format("name = \"{} {}\"", "unit", rng.below(40)) : "");
    // Things on a table or a shelf sit a little up the tile.
    for (std::uint32_t i = rng.below(5); i > 0; --i) {
      const IconDesign& f = pick_file(rng, kind.of(Art::Item));
      const std::size_t s = skewed(rng, f.states.size());
      out += prefab(f, s, 2,
                    fmt::format("pixel_x = {}; pixel_y = {}", static_cast<int>(rng.below(13)) - 6, 2 + rng.below(8))) +
             ",";
    }
  } else if (roll < 75) {
    piece(Art::Machine, rng.below(10) == 0 ? "name = \"terminal\"" : "");
    if (rng.below(3) == 0) out += item(rng, kind) + ",";
  } else if (roll < 85) {
    piece(Art::TallMachine, "");
  } else {
    for (std::uint32_t i = 1 + rng.below(4); i > 0; --i) out += item(rng, kind) + ",";
  }
  if (rng.below(4) == 0) {
    const IconDesign& f = pick_file(rng, kind.of(Art::Decal));
    const std::size_t s = skewed(rng, f.states.size());
    out += prefab(f, s, any_dir(rng, f, s), rng.below(3) == 0 ? "color = " + colour(rng) : "") + ",";
  }
  return out;
}

std::vector<RoomKind> room_kinds() {
  std::vector<RoomKind> kinds(ROOM_KINDS);
  const std::vector<IconDesign>& files = catalogue();
  Rng rng(77);
  std::array<std::vector<std::size_t>, 20> by_art;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].type.empty()) by_art[static_cast<std::size_t>(files[i].art)].push_back(i);
  }
  for (std::size_t art = 0; art < by_art.size(); ++art) {
    const std::vector<std::size_t>& list = by_art[art];
    if (list.empty()) continue;
    // Every kind has one at least, and every file belongs to a kind.
    const std::size_t offset = rng.below(ROOM_KINDS);
    for (std::size_t i = 0; i < std::max(list.size(), ROOM_KINDS); ++i)
      kinds[(i + offset) % ROOM_KINDS].files[art].push_back(list[i % list.size()]);
  }
  for (RoomKind& kind : kinds) {
    kind.density = 55 + rng.below(40);
    for (std::uint32_t i = 0; i < ARRANGEMENTS; ++i) kind.arrangements.push_back(arrangement(rng, kind));
  }
  kinds[CORRIDOR].density = 4;
  return kinds;
}

// ----- The layout ------------------------------------------------------------------------------

enum class Cell : std::uint8_t { Space, Floor, Wall, Door, Window };

struct Room {
  int x0, y0, x1, y1;  // the walls' rectangle, inclusive
  std::size_t kind;
  std::size_t area;  // the area file and state
  std::size_t area_state;
  std::size_t floor, floor_state;  // the floor file and state
  std::size_t border_state;        // a second floor along the walls, or the same
  std::size_t wall;                // the wall file
  // The lines under the floor: a cable along a row and a column, a supply pipe along a column
  // and a scrubber pipe along a row, each of one file and state.
  int cable_row, cable_col, supply_col, scrubber_row;
  std::string cable, supply, scrubber;
  // A marking over every floor tile, in some rooms: a pattern laid on the floor.
  std::string overlay;
  // What lines the walls: a marking along them (in some rooms), the fixture hung every few tiles
  // (lights, alarms, cameras; in some rooms shifted onto the wall), the machines that stand
  // against the north wall.
  std::size_t edge_file = 0, edge_state = 0;
  bool edged = false;
  std::size_t fixture_file = 0, fixture_state = 0;
  int fixture_shift = 0;
  std::array<std::string, 2> wall_machines;
  std::array<std::uint32_t, ROOM_ARRANGEMENTS> picks;
  bool large = false;
};

struct Layout {
  std::vector<Cell> cells = std::vector<Cell>(std::size_t{MAP_TILES} * MAP_TILES, Cell::Space);
  std::vector<std::int32_t> room = std::vector<std::int32_t>(std::size_t{MAP_TILES} * MAP_TILES, -1);
  std::vector<Room> rooms;

  static bool inside(int x, int y) {
    return x >= 0 && y >= 0 && x < static_cast<int>(MAP_TILES) && y < static_cast<int>(MAP_TILES);
  }
  Cell cell(int x, int y) const { return inside(x, y) ? cells[index(x, y)] : Cell::Space; }
  static std::size_t index(int x, int y) {
    return static_cast<std::size_t>(y) * MAP_TILES + static_cast<std::size_t>(x);
  }
};

// The station's outline: an octagon in the middle of the level, with space around it.
bool in_station(int x, int y) {
  const int dx = std::abs(x - static_cast<int>(MAP_TILES / 2)), dy = std::abs(y - static_cast<int>(MAP_TILES / 2));
  return dx <= 110 && dy <= 96 && dx + dy <= 175;
}

void split(Rng& rng, int x0, int y0, int x1, int y1, std::vector<std::array<int, 4>>& out) {
  const int w = x1 - x0, h = y1 - y0;
  const bool must = w > 22 || h > 22;
  const bool may = (w > 12 || h > 12) && rng.below(5) < 2;
  if (!must && !may) {
    out.push_back({x0, y0, x1, y1});
    return;
  }
  if (w >= h && w > 9) {
    const int at = x0 + 5 + static_cast<int>(rng.below(static_cast<std::uint32_t>(w - 9)));
    split(rng, x0, y0, at, y1, out);
    split(rng, at, y0, x1, y1, out);
  } else if (h > 9) {
    const int at = y0 + 5 + static_cast<int>(rng.below(static_cast<std::uint32_t>(h - 9)));
    split(rng, x0, y0, x1, at, out);
    split(rng, x0, at, x1, y1, out);
  } else {
    out.push_back({x0, y0, x1, y1});
  }
}

// Blocks of rooms between corridors three tiles wide.
constexpr int CORRIDOR_COLS[] = {40, 90, 140, 190};
constexpr int CORRIDOR_ROWS[] = {50, 100, 150, 196};

Layout layout(Rng& rng, const std::vector<RoomKind>& kinds) {
  Layout l;
  const std::vector<IconDesign>& files = catalogue();
  std::vector<std::size_t> areas;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].art == Art::Area) areas.push_back(i);
  }
  auto add_room = [&](int x0, int y0, int x1, int y1, std::size_t kind) {
    Room r{};
    r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
    r.kind = kind;
    const RoomKind& k = kinds[kind];
    r.area = areas[rng.below(static_cast<std::uint32_t>(areas.size()))];
    r.area_state = rng.below(static_cast<std::uint32_t>(files[r.area].states.size() - 1));
    r.floor = k.of(Art::Floor)[rng.below(static_cast<std::uint32_t>(k.of(Art::Floor).size()))];
    r.floor_state = skewed(rng, files[r.floor].states.size());
    r.border_state = rng.below(3) == 0 ? skewed(rng, files[r.floor].states.size()) : r.floor_state;
    r.wall = k.of(Art::Wall)[rng.below(static_cast<std::uint32_t>(k.of(Art::Wall).size()))];
    auto row = [&] {
      return y0 + 1 + static_cast<int>(rng.below(static_cast<std::uint32_t>(std::max(1, y1 - y0 - 1))));
    };
    auto col = [&] {
      return x0 + 1 + static_cast<int>(rng.below(static_cast<std::uint32_t>(std::max(1, x1 - x0 - 1))));
    };
    r.cable_row = row();
    r.cable_col = col();
    r.supply_col = col();
    r.scrubber_row = row();
    const IconDesign& cable = pick_file(rng, k.of(Art::Cable));
    r.cable = cable.type + "/" + cable.kinds[skewed(rng, std::min<std::size_t>(cable.kinds.size(), 3))];
    for (std::string* pipe : {&r.supply, &r.scrubber}) {
      const IconDesign& f = pick_file(rng, k.of(Art::Pipe));
      *pipe = f.type + "/" + f.kinds[skewed(rng, std::min<std::size_t>(f.kinds.size(), 4))];
    }
    r.edged = kind == CORRIDOR || rng.below(2) == 0;
    r.edge_file = k.of(Art::Decal)[rng.below(static_cast<std::uint32_t>(k.of(Art::Decal).size()))];
    r.edge_state = skewed(rng, std::min<std::size_t>(files[r.edge_file].states.size(), 6));
    r.fixture_file = k.of(Art::Fixture)[rng.below(static_cast<std::uint32_t>(k.of(Art::Fixture).size()))];
    r.fixture_state = skewed(rng, files[r.fixture_file].states.size());
    r.fixture_shift = rng.below(2) == 0 ? 0 : 4 + static_cast<int>(rng.below(3));
    for (std::string& m : r.wall_machines) {
      const IconDesign& f = pick_file(rng, k.of(rng.below(2) == 0 ? Art::TallMachine : Art::Machine));
      m = prefab(f, skewed(rng, f.states.size()), 2, "") + ",";
    }
    if (kind != CORRIDOR && rng.below(2) == 0) {
      const IconDesign& f = pick_file(rng, k.of(Art::Decal));
      const std::size_t st = skewed(rng, f.states.size());
      r.overlay = prefab(f, st, any_dir(rng, f, st), rng.below(3) == 0 ? "color = " + colour(rng) : "") + ",";
    }
    for (std::uint32_t& p : r.picks) p = static_cast<std::uint32_t>(skewed(rng, ARRANGEMENTS));
    r.large = kind % 4 == 1 && x1 - x0 >= 6 && y1 - y0 >= 6;
    l.rooms.push_back(r);
    return static_cast<std::int32_t>(l.rooms.size() - 1);
  };
  // Corridors: one room for each stretch between crossings.
  std::vector<int> xs = {14}, ys = {28};
  for (int c : CORRIDOR_COLS) xs.push_back(c);
  for (int r : CORRIDOR_ROWS) ys.push_back(r);
  xs.push_back(241);
  ys.push_back(226);
  for (int c : CORRIDOR_COLS) {
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const std::int32_t id = add_room(c - 1, ys[j], c + 3, ys[j + 1] + 3, CORRIDOR);
      for (int y = ys[j]; y < ys[j + 1] + 3; ++y) {
        for (int x = c; x < c + 3; ++x) {
          l.cells[Layout::index(x, y)] = Cell::Floor;
          l.room[Layout::index(x, y)] = id;
        }
      }
    }
  }
  for (int r : CORRIDOR_ROWS) {
    for (std::size_t j = 0; j + 1 < xs.size(); ++j) {
      const std::int32_t id = add_room(xs[j], r - 1, xs[j + 1] + 3, r + 3, CORRIDOR);
      for (int x = xs[j]; x < xs[j + 1] + 3; ++x) {
        for (int y = r; y < r + 3; ++y) {
          if (l.cells[Layout::index(x, y)] == Cell::Floor) continue;
          l.cells[Layout::index(x, y)] = Cell::Floor;
          l.room[Layout::index(x, y)] = id;
        }
      }
    }
  }
  // The rooms of each block, walls shared.
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const int x0 = i == 0 ? xs[i] : xs[i] + 3, x1 = xs[i + 1] - 1;
      const int y0 = j == 0 ? ys[j] : ys[j] + 3, y1 = ys[j + 1] - 1;
      std::vector<std::array<int, 4>> rects;
      split(rng, x0, y0, x1, y1, rects);
      for (const auto& rect : rects) {
        const int area = (rect[2] - rect[0] - 1) * (rect[3] - rect[1] - 1);
        const std::size_t kind = area < 20 ? 1 : 1 + rng.below(ROOM_KINDS - 1);
        const std::int32_t id = add_room(rect[0], rect[1], rect[2], rect[3], kind);
        for (int y = rect[1]; y <= rect[3]; ++y) {
          for (int x = rect[0]; x <= rect[2]; ++x) {
            const bool edge = x == rect[0] || x == rect[2] || y == rect[1] || y == rect[3];
            const std::size_t at = Layout::index(x, y);
            if (edge) {
              if (l.cells[at] != Cell::Floor) l.cells[at] = Cell::Wall;
              if (l.room[at] < 0) l.room[at] = id;
            } else {
              l.cells[at] = Cell::Floor;
              l.room[at] = id;
            }
          }
        }
      }
    }
  }
  // The hull: outside the outline is space, and station floor beside space is a wall or a window.
  for (int y = 0; y < static_cast<int>(MAP_TILES); ++y) {
    for (int x = 0; x < static_cast<int>(MAP_TILES); ++x) {
      if (!in_station(x, y)) l.cells[Layout::index(x, y)] = Cell::Space;
    }
  }
  std::vector<Cell> next = l.cells;
  for (int y = 0; y < static_cast<int>(MAP_TILES); ++y) {
    for (int x = 0; x < static_cast<int>(MAP_TILES); ++x) {
      const std::size_t at = Layout::index(x, y);
      if (l.cells[at] == Cell::Space) continue;
      const bool open = l.cell(x - 1, y) == Cell::Space || l.cell(x + 1, y) == Cell::Space ||
                        l.cell(x, y - 1) == Cell::Space || l.cell(x, y + 1) == Cell::Space;
      if (open) next[at] = rng.below(4) == 0 && l.cells[at] == Cell::Floor ? Cell::Window : Cell::Wall;
    }
  }
  l.cells = std::move(next);
  // Doors: one or two in each room's walls where floor lies on both sides; windows onto some
  // corridors.
  for (std::size_t id = 0; id < l.rooms.size(); ++id) {
    const Room& r = l.rooms[id];
    if (r.kind == CORRIDOR) continue;
    struct Spot {
      int x, y;
      bool corridor;
    };
    std::vector<Spot> spots;
    auto consider = [&](int x, int y, int ix, int iy, int ox, int oy) {
      if (l.cell(x, y) != Cell::Wall || l.cell(ix, iy) != Cell::Floor || l.cell(ox, oy) != Cell::Floor) return;
      const std::int32_t other = l.room[Layout::index(ox, oy)];
      spots.push_back({x, y, other >= 0 && l.rooms[static_cast<std::size_t>(other)].kind == CORRIDOR});
    };
    for (int x = r.x0 + 1; x < r.x1; ++x) {
      consider(x, r.y0, x, r.y0 + 1, x, r.y0 - 1);
      consider(x, r.y1, x, r.y1 - 1, x, r.y1 + 1);
    }
    for (int y = r.y0 + 1; y < r.y1; ++y) {
      consider(r.x0, y, r.x0 + 1, y, r.x0 - 1, y);
      consider(r.x1, y, r.x1 - 1, y, r.x1 + 1, y);
    }
    if (spots.empty()) continue;
    std::stable_partition(spots.begin(), spots.end(), [](const Spot& s) { return s.corridor; });
    const auto corridor_spots =
        static_cast<std::uint32_t>(std::count_if(spots.begin(), spots.end(), [](const Spot& s) { return s.corridor; }));
    const Spot first = spots[rng.below(corridor_spots > 0 ? corridor_spots : static_cast<std::uint32_t>(spots.size()))];
    l.cells[Layout::index(first.x, first.y)] = Cell::Door;
    l.room[Layout::index(first.x, first.y)] = static_cast<std::int32_t>(id);
    if (rng.below(3) == 0) {
      const Spot second = spots[rng.below(static_cast<std::uint32_t>(spots.size()))];
      l.cells[Layout::index(second.x, second.y)] = Cell::Door;
      l.room[Layout::index(second.x, second.y)] = static_cast<std::int32_t>(id);
    }
    if (corridor_spots >= 5 && rng.below(8) == 0) {
      const Spot w = spots[rng.below(corridor_spots)];
      for (int d = -1; d <= 1; ++d) {
        const int x = w.x + (w.y == r.y0 || w.y == r.y1 ? d : 0), y = w.y + (w.x == r.x0 || w.x == r.x1 ? d : 0);
        if (l.cell(x, y) == Cell::Wall) l.cells[Layout::index(x, y)] = Cell::Window;
      }
    }
  }
  return l;
}

// ----- Tiles -----------------------------------------------------------------------------------

class Tiler {
 public:
  Tiler(Rng& rng, const Layout& l, const std::vector<RoomKind>& kinds) : rng_(rng), l_(l), kinds_(kinds) {}

  // The prefabs of tile (x, y), the area last.
  std::string tile(int x, int y) {
    const Cell cell = l_.cell(x, y);
    if (cell == Cell::Space) return space(x, y);
    const std::int32_t id = l_.room[Layout::index(x, y)];
    const Room& r = l_.rooms[static_cast<std::size_t>(std::max(id, 0))];
    const RoomKind& kind = kinds_[r.kind];
    std::string out;
    switch (cell) {
      case Cell::Wall: out = wall(x, y, r, kind); break;
      case Cell::Door: out = door(r, kind) + turf(x, y, r); break;
      case Cell::Window: out = window(x, y, kind) + turf(x, y, r); break;
      default: out = floor(x, y, r, kind) + turf(x, y, r); break;
    }
    const IconDesign& area = files_[r.area];
    return out + "," + area.type + "/" + area.kinds[r.area_state];
  }

  // The multi-tile machines, placed before the tiles: their tile and prefab.
  void place_large() {
    for (const Room& r : l_.rooms) {
      if (!r.large) continue;
      const IconDesign& f = pick_file(rng_, kinds_[r.kind].of(Art::LargeMachine));
      const int tiles = static_cast<int>(f.width / 32);
      // Anchored on the south-west tile of its footprint, it reaches east and north.
      const int x = r.x0 + 2, y = r.y1 - 2;
      if (x + tiles > r.x1 - 1 || y - tiles < r.y0 + 1) continue;
      const std::size_t s = skewed(rng_, f.states.size());
      large_[Layout::index(x, y)] = prefab(f, s, 2, "") + ",";
      for (int dy = 0; dy < tiles; ++dy) {
        for (int dx = 0; dx < tiles; ++dx) covered_.push_back(Layout::index(x + dx, y - dy));
      }
    }
    std::sort(covered_.begin(), covered_.end());
  }

 private:
  bool covered(int x, int y) const { return std::binary_search(covered_.begin(), covered_.end(), Layout::index(x, y)); }

  std::string space(int x, int y) {
    const IconDesign& f = files_[space_file()];
    std::string out;
    // Lattices and loose cables here and there beside the hull, as stations leave around them.
    bool near = false;
    for (int d = -3; d <= 3 && !near; ++d) near = l_.cell(x + d, y) != Cell::Space || l_.cell(x, y + d) != Cell::Space;
    if (near && rng_.below(6) == 0) {
      const IconDesign& s = pick_file(rng_, kinds_[1].of(Art::Structure));
      out += prefab(s, 0, 2, "") + ",";
      if (rng_.below(3) == 0) out += cable(rng_.below(2) == 0 ? 1 : 4, kinds_[1]);
    }
    return out + f.type + "/" + f.kinds[static_cast<std::size_t>(x * 7 + y * 3) % f.kinds.size()] + ",/area/space";
  }

  std::size_t space_file() const {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].art == Art::Space) return i;
    }
    return 0;
  }

  std::string turf(int x, int y, const Room& r) {
    const bool edge = l_.cell(x - 1, y) == Cell::Wall || l_.cell(x + 1, y) == Cell::Wall ||
                      l_.cell(x, y - 1) == Cell::Wall || l_.cell(x, y + 1) == Cell::Wall;
    return prefab(files_[r.floor], edge ? r.border_state : r.floor_state, 2, "");
  }

  std::string cable(int dir, const RoomKind& kind) {
    const IconDesign& f = pick_file(cable_rng_, kind.of(Art::Cable));
    return prefab(f, 0, dir, "") + ",";
  }

  // A wall, with a sign on some beside the corridors and the junction of its neighbours.
  std::string wall(int x, int y, const Room& r, const RoomKind& kind) {
    auto solid = [&](int ax, int ay) {
      const Cell c = l_.cell(ax, ay);
      return c == Cell::Wall || c == Cell::Door || c == Cell::Window;
    };
    const int mask =
        (solid(x, y - 1) ? 1 : 0) | (solid(x, y + 1) ? 2 : 0) | (solid(x + 1, y) ? 4 : 0) | (solid(x - 1, y) ? 8 : 0);
    std::string out;
    if (rng_.below(14) == 0) {
      const IconDesign& s = pick_file(rng_, kinds_[CORRIDOR].of(Art::Sign));
      const std::size_t st = skewed(rng_, s.states.size());
      out += prefab(s, st, 2, rng_.below(3) == 0 ? fmt::format("pixel_y = {}", rng_.below(2) == 0 ? 4 : -4) : "") + ",";
    }
    if (rng_.below(20) == 0) out += cable(rng_.below(2) == 0 ? 1 : 4, kind);
    return out + prefab(files_[r.wall], static_cast<std::size_t>(mask), 2, "");
  }

  std::string door(const Room& r, const RoomKind& kind) {
    const IconDesign& f = pick_file(rng_, kind.of(Art::Door));
    std::string vars = rng_.below(2) == 0 ? fmt::format("name = \"{} {}\"",
                                                        display_name(files_[r.area].kinds[r.area_state]), r.x0 % 10)
                                          : "";
    return prefab(f, rng_.below(20) == 0 ? 4 : 0, 2, vars) + ",";
  }

  std::string window(int x, int y, const RoomKind& kind) {
    const IconDesign& f = pick_file(rng_, kind.of(Art::Window));
    std::string out = prefab(f, 0, 2, "") + ",";
    if (rng_.below(2) == 0)
      out += cable(l_.cell(x - 1, y) == Cell::Space || l_.cell(x + 1, y) == Cell::Space ? 1 : 4, kind);
    return out + prefab(f, 1 + skewed(rng_, f.states.size() - 1), CARDINALS[rng_.below(4)], "") + ",";
  }

  std::string floor(int x, int y, const Room& r, const RoomKind& kind) {
    std::string out;
    const bool corridor = r.kind == CORRIDOR;
    // Under the floor: the room's cable and pipe lines; along a corridor the cable runs down its
    // middle and the pipes by its walls.
    auto run = [&](const std::string& path, int dir) {
      out += dir == 2 ? path + "," : fmt::format("{}{{dir = {}}},", path, dir);
    };
    if (corridor) {
      const bool across = r.x1 - r.x0 > r.y1 - r.y0;
      const int dir = across ? 4 : 1;
      const int at = across ? y - r.y0 : x - r.x0;
      if (at == 2) run(r.cable, dir);
      if (at == 1) run(r.supply, dir);
      if (at == 3) run(r.scrubber, dir);
    } else {
      if (y == r.cable_row || x == r.cable_col) run(r.cable, y == r.cable_row ? 4 : 1);
      if (x == r.supply_col) run(r.supply, 1);
      if (y == r.scrubber_row) run(r.scrubber, 4);
    }
    out += r.overlay;
    // A marking along a wall, facing it.
    const int wall_dir = l_.cell(x, y - 1) == Cell::Wall   ? 1
                         : l_.cell(x, y + 1) == Cell::Wall ? 2
                         : l_.cell(x + 1, y) == Cell::Wall ? 4
                         : l_.cell(x - 1, y) == Cell::Wall ? 8
                                                           : 0;
    if (wall_dir != 0 && r.edged) out += prefab(files_[r.edge_file], r.edge_state, wall_dir, "") + ",";
    // A fixture on the wall every few tiles.
    if (wall_dir != 0 && (x * 3 + y * 5) % (corridor ? 7 : 5) == 0) {
      std::string vars;
      if (const int shift = r.fixture_shift; shift != 0) {
        vars = wall_dir == 1   ? fmt::format("pixel_y = {}", shift)
               : wall_dir == 2 ? fmt::format("pixel_y = {}", -shift)
               : wall_dir == 4 ? fmt::format("pixel_x = {}", shift)
                               : fmt::format("pixel_x = {}", -shift);
      }
      out += prefab(files_[r.fixture_file], r.fixture_state, wall_dir, vars) + ",";
    }
    // Machines stand against the north wall; a tall one reaches over it.
    if (!corridor && wall_dir == 1 && !covered(x, y)) {
      if (const std::uint32_t pick = rng_.below(3); pick < 2) out += r.wall_machines[pick];
    }
    if (auto it = large_.find(Layout::index(x, y)); it != large_.end()) out += it->second;
    if (!covered(x, y) && rng_.below(100) < kind.density)
      out += kind.arrangements[r.picks[rng_.below(ROOM_ARRANGEMENTS)]];
    // One tile in twelve has something of its own: the long tail of one-off keys.
    if (rng_.below(12) == 0) out += item(rng_, kind) + ",";
    if (rng_.below(150) == 0) {
      const IconDesign& f = pick_file(rng_, kind.of(Art::Mob));
      const std::size_t s = skewed(rng_, f.states.size());
      out += prefab(f, s, any_dir(rng_, f, s), "") + ",";
    }
    if (rng_.below(70) == 0) {
      const IconDesign& f = pick_file(rng_, kind.of(Art::Effect));
      const std::size_t s = skewed(rng_, f.states.size());
      out += prefab(f, s, any_dir(rng_, f, s),
                    rng_.below(2) == 0 ? fmt::format("alpha = {}", 120 + rng_.below(136)) : "") +
             ",";
    }
    return out;
  }

  Rng& rng_;
  // Cable and pipe files are picked by their own sequence, so that the lines stay alike.
  Rng cable_rng_{5};
  const Layout& l_;
  const std::vector<RoomKind>& kinds_;
  const std::vector<IconDesign>& files_ = catalogue();
  std::unordered_map<std::size_t, std::string> large_;
  std::vector<std::size_t> covered_;
};

std::string key_text(std::uint32_t index) {
  constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string key(3, 'a');
  for (int i = 2; i >= 0; --i, index /= 52) key[static_cast<std::size_t>(i)] = LETTERS[index % 52];
  return key;
}

std::expected<void, std::string> write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) return std::unexpected("cannot write " + path.string());
  return {};
}

}  // namespace

std::string map_text(std::uint64_t seed) {
  static const std::vector<RoomKind> kinds = room_kinds();
  Rng rng(seed);
  const Layout l = layout(rng, kinds);
  Tiler tiler(rng, l, kinds);
  tiler.place_large();
  std::unordered_map<std::string, std::uint32_t> keys;
  std::vector<const std::string*> by_index;
  std::vector<std::uint32_t> grid(std::size_t{MAP_TILES} * MAP_TILES);
  for (int y = 0; y < static_cast<int>(MAP_TILES); ++y) {
    for (int x = 0; x < static_cast<int>(MAP_TILES); ++x) {
      auto [it, added] = keys.emplace(tiler.tile(x, y), static_cast<std::uint32_t>(keys.size()));
      if (added) by_index.push_back(&it->first);
      grid[Layout::index(x, y)] = it->second;
    }
  }
  std::string out = "// A generated station level\n";
  for (std::uint32_t k = 0; k < by_index.size(); ++k) out += fmt::format("\"{}\" = ({})\n", key_text(k), *by_index[k]);
  // One block per column, as map editors save them.
  for (std::uint32_t col = 0; col < MAP_TILES; ++col) {
    out += fmt::format("\n({},1,1) = {{\"\n", col + 1);
    for (std::uint32_t row = 0; row < MAP_TILES; ++row) {
      out += key_text(grid[std::size_t{row} * MAP_TILES + col]);
      out += '\n';
    }
    out += "\"}\n";
  }
  return out;
}

std::expected<IconTotals, std::string> write_game(const fs::path& dir, int maps) {
  auto icons = write_icons(dir);
  if (!icons) return icons;
  if (auto ok = write_text(dir / "code" / "station.dm", game_code()); !ok) return std::unexpected(ok.error());
  if (auto ok = write_text(dir / "station.dme", "// A generated station\n#include \"code\\station.dm\"\n"); !ok)
    return std::unexpected(ok.error());
  for (int m = 1; m <= maps; ++m) {
    if (auto ok =
            write_text(dir / "maps" / fmt::format("station_{}.dmm", m), map_text(1000 + static_cast<std::uint64_t>(m)));
        !ok) {
      return std::unexpected(ok.error());
    }
  }
  return icons;
}

}  // namespace station
