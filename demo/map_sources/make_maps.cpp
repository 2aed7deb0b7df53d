// marrowick-maps: writes the maps of the lighthouse works: the works themselves (maps/works.dmm)
// and the lumber room of odd things kept for the faults they show (test_maps/faults.dmm).
//
//   marrowick-maps DEMO_DIR          writes both maps below DEMO_DIR
//   marrowick-maps --check DEMO_DIR  compares the maps below DEMO_DIR with what it would write,
//                                    exit status 1 on a difference
//
// A level is drawn as text, one character a turf, and the things on it are placed by position:
// (x, y) counts columns from the west and rows from the north, both from 0, as the text reads.
// The dictionary keys follow the order in which each distinct tile first appears, so the output
// is the same on every run.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Tile {
  std::vector<std::string> objects;
  std::string turf;
  std::string area;
};

// One z-level being built. Mistakes in the drawing (a row of the wrong length, an unknown
// character, a position off the level) are collected and end the program with their list.
class Level {
 public:
  // `art` holds one line per row, north first; a leading newline is ignored.
  Level(std::string_view art, const std::map<char, std::string>& legend) {
    if (art.starts_with('\n')) art.remove_prefix(1);
    std::vector<std::string_view> rows;
    while (!art.empty()) {
      const std::size_t end = art.find('\n');
      rows.push_back(art.substr(0, end));
      art.remove_prefix(end == std::string_view::npos ? art.size() : end + 1);
    }
    height_ = static_cast<int>(rows.size());
    width_ = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    tiles_.resize(static_cast<std::size_t>(width_ * height_));
    for (int y = 0; y < height_; ++y) {
      if (static_cast<int>(rows[static_cast<std::size_t>(y)].size()) != width_)
        problem("row " + std::to_string(y) + " is not " + std::to_string(width_) + " wide");
      for (int x = 0; x < width_ && x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x) {
        const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        auto turf = legend.find(c);
        if (turf == legend.end())
          problem(std::string("no turf for '") + c + "'");
        else
          at(x, y).turf = turf->second;
      }
    }
  }

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::string>& problems() const { return problems_; }

  const Tile& tile(int x, int y) const { return tiles_[static_cast<std::size_t>(y * width_ + x)]; }

  // The area of every tile in the rectangle, corners included; later calls paint over earlier ones.
  void area(int x0, int y0, int x1, int y1, const std::string& path) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (inside(x, y)) at(x, y).area = path;
  }

  // The turf of one tile, in place of the drawing's.
  void set_turf(int x, int y, const std::string& prefab) {
    if (inside(x, y)) at(x, y).turf = prefab;
  }

  // One thing on a tile, above those placed before it.
  void put(int x, int y, const std::string& prefab) {
    if (inside(x, y)) at(x, y).objects.push_back(prefab);
  }

  // The same thing on every tile of a straight run, ends included.
  void run(int x0, int y0, int x1, int y1, const std::string& prefab) {
    if (x0 != x1 && y0 != y1) {
      problem("a run from " + std::to_string(x0) + "," + std::to_string(y0) + " is not straight");
      return;
    }
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) put(x, y, prefab);
  }

 private:
  bool inside(int x, int y) {
    const bool ok = x >= 0 && y >= 0 && x < width_ && y < height_;
    if (!ok) problem("position " + std::to_string(x) + "," + std::to_string(y) + " is off the level");
    return ok;
  }
  Tile& at(int x, int y) { return tiles_[static_cast<std::size_t>(y * width_ + x)]; }
  void problem(std::string text) { problems_.push_back(std::move(text)); }

  int width_ = 0, height_ = 0;
  std::vector<Tile> tiles_;
  std::vector<std::string> problems_;
};

std::string tile_text(const Tile& t) {
  std::string out = "(";
  for (const std::string& o : t.objects) out += o + ",";
  out += t.turf + "," + t.area + ")";
  return out;
}

// The map file of the levels, which must all be of one size: the comment, the dictionary, then
// one grid block per level.
std::string dmm_text(std::string_view comment, const std::vector<Level>& levels) {
  constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::map<std::string, std::size_t> index_of;
  std::vector<const std::string*> order;
  std::vector<std::vector<std::size_t>> grids;
  for (const Level& level : levels) {
    std::vector<std::size_t>& grid = grids.emplace_back();
    for (int y = 0; y < level.height(); ++y) {
      for (int x = 0; x < level.width(); ++x) {
        auto [it, added] = index_of.emplace(tile_text(level.tile(x, y)), order.size());
        if (added) order.push_back(&it->first);
        grid.push_back(it->second);
      }
    }
  }
  std::size_t key_length = 1;
  for (std::size_t capacity = LETTERS.size(); capacity < order.size(); capacity *= LETTERS.size()) ++key_length;
  auto key = [&](std::size_t n) {
    std::string k(key_length, 'a');
    for (std::size_t i = key_length; i-- > 0; n /= LETTERS.size()) k[i] = LETTERS[n % LETTERS.size()];
    return k;
  };

  std::string out(comment);
  for (std::size_t i = 0; i < order.size(); ++i) out += "\"" + key(i) + "\" = " + *order[i] + "\n";
  for (std::size_t z = 0; z < levels.size(); ++z) {
    out += "(1,1," + std::to_string(z + 1) + ") = {\"\n";
    const int width = levels[z].width();
    for (std::size_t i = 0; i < grids[z].size(); ++i) {
      out += key(grids[z][i]);
      if (static_cast<int>(i % static_cast<std::size_t>(width)) == width - 1) out += "\n";
    }
    out += "\"}\n";
  }
  return out;
}

// --- The works ---

// Paths used often enough to name.
const std::string CABLE = "/obj/structure/cable";  // no layer of its own: the middle one
const std::string CABLE_L1 = "/obj/structure/cable/layer1";
const std::string CABLE_L2 = "/obj/structure/cable/layer2";
const std::string CABLE_L3 = "/obj/structure/cable/layer3";
const std::string GRILLE = "/obj/structure/grille";
const std::string WINDOW = "/obj/structure/window";
const std::string LATTICE = "/obj/structure/lattice";
const std::string CATWALK = "/obj/structure/lattice/catwalk";

std::string with_dir(const std::string& path, int dir) { return path + "{dir = " + std::to_string(dir) + "}"; }

std::string tube(const std::string& kind, int dir) {
  return with_dir("/obj/structure/transit_tube" + (kind.empty() ? "" : "/" + kind), dir);
}

// Level 1, the annexe as it stands today, in the current smoothing code. North of the service hall
// the power station (accumulators, cables on three layers), lamp control and the stores; south of
// it the ballast engine room, the air plant and the mess; the headland rock to the west, the
// works yard, the seawall and the Tidewatch hull to the south.
//   R rock   W annexe wall   H hull   S seawall   F fake glass
//   , plating   . iron floor   : dark floor   c carpet   _ sand   - shingle   ~ harbour water
constexpr std::string_view LEVEL_1 = R"(
RRRRRRRRRRRRR___________________________
RRRRRWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW____
RRRR_W,,,,,,,,W::::::::::W.........W____
RRRR_W,,,,,,,,W::::::::::W.........W____
RRRR_W,,,,,,,,W:cccccccc:W.........W____
RRR__W,,,,,,,,W:cccccccc:W.........W____
RRR__W,,,,,,,,W:cccccccc:W.........W____
RRRR_W,,,,,,,,W::::::::::W.........W____
RRRR_WWWW,WW,WWWW,,W:W,,WWWWWW.WWWWW____
RRRR_W,,,,,,,,,,,,,,,,,,,,,,,,,,,,,.____
RRR__WWWWW:WWWWWW,,W.W,,WWWWWW.WWWWW____
RRR__W:::::::::W,........W.........W____
RR___W:::::::::W,,,,,,,,,W.........W_---
RRR__W:::::::::W,........W.........W_---
RRRR_W:::::::::W,........W.........W_---
RRRR_W:::::::::W,........W.........W____
RRR__W:::::::::W,........W.........W____
RRR__W:::::::::W,........W.........W____
RR___WWWWWWWWWWWWWWWWWWWWWWWFFFFFWWW____
RR_____________________________H________
R____________------_______HHHHHHHHHHH___
R____________------_______HH........H___
__________________________H.........H___
SSSSSSSSSSSSS_____________H.........H___
~~~~~~~~~~~~SSSSSSSSSSS___,,,,,,,,,,H___
~~~~~~~~~~~~~~~~~~~~~~S___H.........H___
~~~~~~~~~~~~~~~~~~~~~~S___H.........H___
~~~~~~~~~~~~~~~~~~~~~~S___HHHHHHHHHHH___
~~~~~~~~~~~~~~~~~~~~~~S-----------------
~~~~~~~~~~~~~~~~~~~~~~S-----------------
)";

// Level 2, above the annexe: the old works on the headland's crown, still in the old smoothing
// code, the tube post's gantry across the night sky, and the outer hull, which shows the sky at
// its cut corners.
//   M weathered rock   O old wall   Q old reinforced wall   X old wall cut diagonally   E outer hull
//   , plating   . iron floor   * night sky   b clear night sky   n left as loaded   g gallery glass
constexpr std::string_view LEVEL_2 = R"(
MMMMMMMMMMMMM***************************
MMM********************ggg**************
MMM********************ggg**************
MMM*XQQQQQ,,,OOOOOOOX**ggg**************
MMM*O,,,,,,,,O......O*******************
MMM*O,,,,,,,,O......O*******************
MMM*O,,,,,,,,O......O*******************
MMM*O,,,,,,,,O......O*******************
MMM*O........O......,*******************
MMM*O........O......O*******************
MMM*O...............O*******************
MMM*O...............O*******************
MMM*O...............O*******************
MMM*O...............O*******************
MMM*XOO,,,OO,OOQQQOOX*******************
MMM*************************************
MMM***********************EEEEEE,EEEEE**
MMM***********************E..........E**
MMM***MM******************E..........E**
MMM***M*******************E..........E**
MMM***********************E..........,**
MMM***********************E..........,**
MMM***********************E..........,**
**************************E..........E**
nnnnnnnnnnnnn*************E..........E**
nnnnnnnnnnnnn*************E..........E**
nnnnnnnnnnnnn*************EEEEEEEEEEEE**
nnnnnnnnnnnnn***************************
nnnnnnnnnnnnn*bbbbbbbbbbbbbbbbbbbbbbbbbb
nnnnnnnnnnnnn*bbbbbbbbbbbbbbbbbbbbbbbbbb
)";

Level works_level_1() {
  Level l(LEVEL_1, {{'R', "/turf/closed/mineral"},
                    {'W', "/turf/closed/wall"},
                    {'H', "/turf/closed/wall/hull"},
                    {'S', "/turf/closed/wall/seawall"},
                    {'F', "/turf/closed/indestructible/fakeglass"},
                    {',', "/turf/open/floor/plating"},
                    {'.', "/turf/open/floor/iron"},
                    {':', "/turf/open/floor/iron/dark"},
                    {'c', "/turf/open/floor/carpet"},
                    {'_', "/turf/open/misc/sand"},
                    {'-', "/turf/open/misc/shingle"},
                    {'~', "/turf/open/water/harbour"}});
  l.area(0, 0, 39, 29, "/area/station/yard");
  l.area(5, 1, 35, 18, "/area/station");
  l.area(6, 2, 13, 7, "/area/station/power");
  l.area(15, 2, 24, 7, "/area/station/control");
  l.area(26, 2, 34, 7, "/area/station/stores");
  l.area(6, 9, 34, 9, "/area/station/hall");
  l.area(6, 11, 14, 17, "/area/station/gravity");
  l.area(16, 11, 24, 17, "/area/station/atmos");
  l.area(26, 11, 34, 17, "/area/station/mess");
  l.area(0, 23, 22, 29, "/area/station/quay");
  l.area(26, 19, 36, 27, "/area/station");

  // The power station. Two accumulators charge from their terminals, which face them from the
  // east: neither joins the other's cable. The bus runs south and east to the hall through a
  // grilled window; a red cable on the first layer and a blue one on the third cross it without
  // joining, the blue one on a bridge.
  for (int y : {2, 3}) {
    l.put(6, y, "/obj/machinery/power/smes");
    l.put(6, y, CABLE);
    l.put(7, y, with_dir("/obj/machinery/power/terminal", 8));
    l.put(7, y, CABLE_L2);
  }
  l.run(8, 2, 11, 2, CABLE_L2);
  l.run(11, 3, 11, 4, CABLE_L2);
  l.run(6, 4, 6, 5, CABLE);
  l.run(7, 5, 12, 5, CABLE_L2);
  l.put(6, 6, "/obj/machinery/power/apc{dir = 8; name = \"power station controller\"}");
  l.run(6, 6, 6, 7, CABLE_L2);
  l.run(12, 6, 12, 9, CABLE_L2);
  l.put(12, 8, GRILLE);
  l.put(12, 8, WINDOW);
  l.run(9, 3, 9, 7, CABLE_L1);
  l.put(13, 7, CABLE_L1);  // a loose end
  l.run(10, 4, 10, 6, CABLE_L3);
  l.put(10, 5, "/obj/structure/cable_bridge");
  l.run(13, 2, 13, 3, CABLE_L3);

  // The service hall: the bus along it and into every room through the doors.
  l.run(7, 9, 33, 9, CABLE_L2);
  for (int x : {8, 22, 32}) l.put(x, 9, "/obj/machinery/navbeacon");
  for (int x : {9, 20}) l.put(x, 9, with_dir("/obj/effect/turf_decal/stripes/line", 1));
  l.put(10, 9, with_dir("/obj/effect/turf_decal/stripes/line", 2));
  l.put(30, 9, "/obj/effect/turf_decal/delivery");
  l.put(9, 8, "/obj/machinery/door/airlock{name = \"Power station\"}");
  l.put(20, 8, "/obj/machinery/door/airlock/glass{name = \"Lamp control\"}");
  l.put(30, 8, "/obj/machinery/door/airlock{name = \"Stores\"}");
  l.put(30, 8, "/obj/effect/mapping_helpers/airlock/locked");
  l.put(10, 10, "/obj/machinery/door/airlock{name = \"Ballast engine\"}");
  l.put(20, 10, "/obj/machinery/door/airlock/glass/unglazed");
  l.put(30, 10, "/obj/machinery/door/airlock/glass{name = \"Mess\"}");
  l.put(35, 9, "/obj/machinery/door/airlock/glass{name = \"Yard\"}");
  for (int x : {17, 18, 22, 23}) l.put(x, 8, "/obj/effect/spawner/structure/window");
  for (int x : {17, 18}) l.put(x, 10, "/obj/effect/spawner/structure/window");
  for (int x : {22, 23}) {
    l.put(x, 10, GRILLE);
    l.put(x, 10, WINDOW);
  }
  l.put(8, 8, "/obj/structure/sign/poster/official/random");
  l.put(26, 8, "/obj/structure/sign/poster/contraband/random");
  l.put(29, 10, "/obj/structure/sign/barsign");

  // Lamp control: consoles and shelves along the north wall, its controller hung on that wall
  // (set a little higher by hand, which the wall takes back), a carpet with one torn square and
  // one scorched but whole, and a rug over a dropped coin.
  l.put(15, 2, "/obj/structure/bookcase");
  l.put(16, 2, "/obj/structure/bookcase{icon_state = \"book-0\"}");
  l.put(17, 2, "/obj/machinery/computer/tide_monitor");
  l.put(18, 2, "/obj/machinery/computer/lamp_control");
  l.put(19, 2, "/obj/machinery/computer");
  l.put(20, 2, "/obj/machinery/power/apc{dir = 1; pixel_y = 10; name = \"lamp control controller\"}");
  l.put(21, 2, "/obj/machinery/computer/dead_console");
  l.put(22, 2, "/obj/machinery/power/solar_control");
  l.put(23, 2, "/obj/machinery/computer");
  l.put(23, 2, "/obj/machinery/firealarm{pixel_y = 26}");
  l.put(24, 2, "/obj/structure/bookcase");
  l.put(15, 4, "/obj/machinery/firealarm{pixel_x = -26}");
  l.run(20, 2, 20, 8, CABLE_L2);
  l.set_turf(19, 5, "/turf/open/floor/carpet{broken = 1; icon_state = \"carpet-broken\"}");
  l.set_turf(21, 5, "/turf/open/floor/carpet{burnt = \"\"}");
  l.put(22, 7, "/obj/item/coin");
  l.put(22, 7, "/obj/structure/rug");
  l.put(16, 7, "/mob/living/engineer{dir = 1}");

  // The stores: a locker of every kind, the tank dispensers, boxes, vending machines stocked at
  // random, the lost-and-found, and the odd things the tide brings.
  l.put(26, 2, "/obj/structure/closet{opened = 1}");
  l.put(27, 2, "/obj/structure/closet/emergency{opened = 1}");
  l.put(28, 2, "/obj/structure/closet/emergency");
  l.put(29, 2, "/obj/structure/closet/secure{welded = 1; locked = 0}");
  l.put(30, 2, "/obj/structure/closet/secure");
  l.put(31, 2, "/obj/structure/closet/secure{broken = 1}");
  l.put(32, 2, "/obj/structure/closet/wardrobe");
  l.put(33, 2, "/obj/structure/closet/shelves");
  l.put(34, 2, "/obj/structure/closet{welded = 1}");
  l.put(26, 4, "/obj/structure/tank_dispenser");
  l.put(27, 4, "/obj/structure/tank_dispenser{oxygentanks = 2.9; plasmatanks = 3}");
  l.put(28, 4, "/obj/structure/tank_dispenser{oxygentanks = 0; plasmatanks = 0}");
  l.put(30, 4, "/obj/item/storage/box");
  l.put(31, 4, "/obj/item/storage/box/lamps");
  l.put(32, 4, "/obj/item/storage/box/tide_tables");
  l.put(33, 4, "/obj/item/storage/box/numbered");
  l.run(30, 5, 30, 7, CABLE_L2);
  l.run(31, 5, 34, 5, CABLE_L2);
  l.put(34, 5, "/obj/machinery/power/apc{dir = 4; name = \"stores controller\"}");
  l.put(26, 6, "/obj/machinery/vending/snack/random");
  l.put(27, 6, "/obj/machinery/vending/cola/random");
  l.put(28, 6, "/obj/machinery/vending/snack/blue");
  l.put(30, 6, "/obj/item/storage/box/papersack");
  l.put(31, 6, "/obj/effect/spawner/lootdrop/lost_and_found");
  l.put(32, 6, "/obj/effect/spawner/lootdrop/purse");
  l.put(33, 6, "/obj/item/relic");
  l.put(26, 7, "/obj/structure/bed");
  l.put(26, 7, "/obj/item/bedsheet/random");
  l.put(27, 7, "/obj/structure/bed");
  l.put(27, 7, "/obj/item/bedsheet/blue");
  l.put(31, 7, "/obj/item/lipstick/random");
  l.put(32, 7, "/obj/item/tape/random");
  l.put(33, 7, "/obj/item/lipstick");
  l.put(34, 7, "/obj/item/tape");

  // The ballast engine: only its base is placed; its other eight parts stand on the free tiles
  // around and two rows above it. Its controller hangs on the south wall.
  l.put(10, 17, "/obj/machinery/gravity_generator/main{color = \"#d8e0ff\"}");
  for (int y : {15, 16, 17}) {
    l.put(8, y, with_dir("/obj/effect/turf_decal/stripes/line", 4));
    l.put(12, y, with_dir("/obj/effect/turf_decal/stripes/line", 8));
  }
  l.put(7, 17, "/obj/machinery/power/apc{dir = 2; name = \"engine room controller\"}");
  l.run(10, 10, 10, 13, CABLE_L2);
  l.run(7, 13, 9, 13, CABLE_L2);
  l.run(7, 14, 7, 17, CABLE_L2);
  l.put(13, 12, "/mob/living/engineer/night{dir = 8}");

  // The air plant: a supply pipe over plating and then under the floor, a scrubber pipe laid over
  // the floor, vents and scrubbers in every state, and the drain down its west side.
  l.run(17, 12, 24, 12, with_dir("/obj/machinery/atmospherics/pipe/simple/supply/hidden", 4));
  l.run(17, 14, 24, 14, with_dir("/obj/machinery/atmospherics/pipe/simple/supply/hidden", 4));
  l.run(17, 16, 24, 16, with_dir("/obj/machinery/atmospherics/pipe/simple/scrubbers/visible", 4));
  l.put(17, 13, "/obj/machinery/atmospherics/components/unary/vent_pump/on");
  l.put(19, 13, "/obj/machinery/atmospherics/components/unary/vent_pump");
  l.put(21, 13, "/obj/machinery/atmospherics/components/unary/vent_pump/siphon{dir = 1}");
  l.put(23, 13, "/obj/machinery/atmospherics/components/unary/vent_pump/on/layer5");
  l.put(18, 15, "/obj/machinery/atmospherics/components/unary/vent_scrubber{icon_state = \"scrub_map-3\"}");
  l.put(20, 15, "/obj/machinery/atmospherics/components/unary/vent_scrubber");
  l.put(22, 15, "/obj/machinery/atmospherics/components/unary/vent_scrubber{dir = 1}");
  l.run(16, 11, 16, 16, with_dir("/obj/structure/disposalpipe/segment", 1));
  l.put(16, 17, with_dir("/obj/structure/disposalpipe/trunk", 1));
  l.put(24, 11, "/obj/machinery/power/apc{dir = 1; name = \"air plant controller\"}");
  l.run(20, 10, 20, 11, CABLE_L2);
  l.run(21, 11, 24, 11, CABLE_L2);

  // The mess: bolted tables and loose trestles (both join), plants and balloons, the midwinter
  // tree, the posters on its south wall beside the window onto the yard.
  l.run(27, 12, 29, 12, "/obj/structure/table");
  l.run(27, 13, 29, 13, "/obj/structure/table");
  l.run(27, 15, 30, 15, "/obj/structure/table/trestle");
  l.put(26, 11, "/obj/item/kirbyplants/random");
  l.put(34, 11, "/obj/item/kirbyplants/random");
  l.put(34, 17, "/obj/item/twohanded/required/kirbyplants/random");
  l.put(26, 17, "/obj/item/kirbyplants");
  l.put(32, 11, "/obj/machinery/vending/cola/red");
  l.put(33, 11, "/obj/machinery/vending/snack/orange");
  l.put(32, 13, "/obj/item/toy/syndicateballoon");
  l.put(33, 13, "/obj/item/toy/fair_balloon");
  l.put(32, 14, "/obj/item/toy/kite");
  l.put(33, 14, "/obj/item/toy/syndicateballoon{icon_state = \"kite\"}");
  l.put(31, 16, "/obj/effect/spawner/xmastree");
  l.put(29, 16, "/mob/living/engineer");
  l.put(26, 18, "/obj/structure/sign/poster/contraband/random");
  l.put(27, 18, "/obj/structure/sign/poster/official/random");
  l.put(33, 18, "/obj/structure/sign/poster/random");
  l.put(34, 18, "/obj/structure/sign/poster/contraband");

  // The yard and the quay: trestles for the market (they join), mooring floats (loose, so they
  // do not), the arrival marker, the beam anchor and the glimmers only a lookout sees.
  l.run(8, 21, 11, 21, "/obj/structure/table/trestle");
  l.run(6, 26, 8, 26, "/atom/movable/mooring_float");
  l.put(15, 22, "/obj/effect/mapping_helpers/dock_marker");
  l.put(37, 9, "/obj/effect/landmark/works_arrival");
  l.put(6, 20, "/obj/effect/landmark/works_arrival");
  l.put(20, 20, "/obj/effect/beam_anchor");
  l.put(21, 20, "/obj/effect/glimmer");
  l.put(22, 20, "/obj/effect/glimmer/written");
  l.put(24, 20, "/obj/structure/lamp_post");
  l.put(18, 19, "/mob/living/engineer{dir = 4}");

  // The Tidewatch hull: a rectangle whose corners are cut, one corner doubled inside, and a stub
  // on its north side.
  l.put(26, 24, "/obj/machinery/door/airlock/glass{name = \"Tidewatch\"}");
  l.put(31, 24, "/obj/machinery/navbeacon");
  l.put(33, 24, "/obj/effect/turf_decal/delivery");
  l.put(28, 22, with_dir("/obj/effect/turf_decal/tile/blue", 1));
  l.put(35, 22, with_dir("/obj/effect/turf_decal/tile/blue", 4));
  l.put(35, 26, with_dir("/obj/effect/turf_decal/tile/blue", 2));
  l.put(27, 26, with_dir("/obj/effect/turf_decal/tile/blue", 8));
  l.put(30, 22, "/mob/living/engineer{dir = 2}");
  return l;
}

Level works_level_2() {
  Level l(LEVEL_2, {{'M', "/turf/closed/mineral/old"},
                    {'O', "/turf/closed/wall/old"},
                    {'Q', "/turf/closed/wall/old/reinforced"},
                    {'X', "/turf/closed/wall/old/diagonal"},
                    {'E', "/turf/closed/wall/hull/exterior"},
                    {',', "/turf/open/floor/plating"},
                    {'.', "/turf/open/floor/iron"},
                    {'*', "/turf/open/space"},
                    {'b', "/turf/open/space/basic"},
                    {'n', "/turf/template_noop"},
                    {'g', "/turf/open/transparent/gallery_glass"}});
  l.area(0, 0, 39, 29, "/area/station/sky");
  l.area(0, 0, 20, 22, "/area/station/old_works");
  l.area(21, 4, 35, 15, "/area/station/tube_post");
  l.area(26, 16, 37, 26, "/area/station");

  // The old works. Its old windows join the plain old walls they name but not the reinforced ones
  // (made from them, which only a wall that joins "more" takes in); the reinforced wall, which
  // does join more, joins them. The benches' canSmoothWith names a path, not text, and they join
  // nothing.
  for (int x : {10, 11, 12}) {
    l.put(x, 3, GRILLE);
    l.put(x, 3, "/obj/structure/window/old");
  }
  for (int x : {7, 8, 9}) {
    l.put(x, 14, GRILLE);
    l.put(x, 14, "/obj/structure/window/old");
  }
  l.put(12, 14, "/obj/machinery/door/airlock/glass{name = \"Old works\"}");
  l.put(20, 8, "/obj/machinery/door/airlock{name = \"Tube post\"}");
  l.run(7, 8, 9, 8, "/obj/structure/table/old");
  l.put(10, 11, "/mob/living/engineer{dir = 8}");
  l.put(16, 6, "/obj/item/kirbyplants/random");
  l.put(6, 5, "/obj/structure/sign/poster/random");
  // Its wiring and its air main, over the plating of its west room and under the floor of the
  // rest, out to the tube post's door.
  l.put(5, 10, "/obj/machinery/power/apc{dir = 8; name = \"old works controller\"}");
  l.run(5, 6, 5, 10, CABLE);
  l.run(6, 6, 12, 6, CABLE);
  l.run(12, 7, 12, 10, CABLE);
  l.run(13, 10, 19, 10, CABLE);
  l.run(19, 8, 19, 9, CABLE);
  l.put(20, 8, CABLE);
  l.run(5, 5, 12, 5, with_dir("/obj/machinery/atmospherics/pipe/simple/supply/hidden", 4));
  l.run(14, 12, 19, 12, with_dir("/obj/machinery/atmospherics/pipe/simple/scrubbers/visible", 4));

  // The tube post: from the station at the old works' door east to a junction; its north-east
  // branch turns east into a flipped junction, whose branches end at two terminal stations; its
  // south-east branch runs on and turns south to the station at the outer hull's door. Every
  // tube stands on a lattice, the straight runs on catwalks.
  l.put(21, 8, tube("station", 1));
  l.run(22, 8, 24, 8, tube("", 4));
  l.put(25, 8, tube("junction", 8));
  l.put(26, 7, tube("diagonal", 1));
  l.put(27, 6, tube("curved/flipped", 4));
  l.put(28, 6, tube("", 4));
  l.put(29, 6, tube("junction/flipped", 8));
  l.put(30, 5, tube("diagonal", 1));
  l.put(31, 4, tube("curved/flipped", 4));
  l.put(32, 4, tube("station/reverse", 2));
  l.put(30, 7, tube("diagonal", 4));
  l.put(31, 8, tube("curved", 4));
  l.put(32, 8, tube("station/reverse", 2));
  l.put(26, 9, tube("diagonal", 4));
  l.put(27, 10, tube("curved", 4));
  l.run(28, 10, 29, 10, tube("", 4));
  l.put(30, 10, tube("curved", 8));
  l.put(31, 11, tube("diagonal", 4));
  l.put(32, 12, tube("curved/flipped", 2));
  l.run(32, 13, 32, 14, tube("", 1));
  l.put(32, 15, tube("station", 4));
  const std::vector<std::pair<int, int>> lattices{{21, 8},  {25, 8},  {26, 7},  {27, 6},  {29, 6},  {30, 5},  {31, 4},
                                                  {32, 4},  {30, 7},  {31, 8},  {32, 8},  {26, 9},  {27, 10}, {30, 10},
                                                  {31, 11}, {32, 12}, {32, 15}, {22, 10}, {23, 11}, {34, 12}, {35, 13}};
  for (auto [x, y] : lattices) l.put(x, y, LATTICE);
  for (auto [x, y] :
       std::vector<std::pair<int, int>>{{22, 8}, {23, 8}, {24, 8}, {28, 6}, {28, 10}, {29, 10}, {32, 13}, {32, 14}})
    l.put(x, y, CATWALK);

  // The outer hull. Its cut corners show the sky, and so do its ends beside the window markers
  // of its east side, which the old mappers left for the new windows.
  l.put(32, 16, "/obj/machinery/door/airlock/glass{name = \"Outer hull\"}");
  for (int y : {20, 21}) {
    l.put(37, y, GRILLE);
    l.put(37, y, "/obj/effect/spawner/window");
  }
  l.put(37, 22, GRILLE);
  l.put(37, 22, "/obj/effect/spawner/window/reinforced");
  l.run(29, 19, 30, 19, "/obj/structure/table");
  l.run(29, 20, 30, 20, "/obj/structure/table");
  l.put(31, 22, "/mob/living/engineer");
  l.put(34, 18, "/obj/machinery/vending/cola/random");
  return l;
}

// --- The lumber room ---

// One row a kind of fault: what cannot be drawn, what is drawn from odd icons, odd directions,
// the vars a mapper sets on a single tile, vars that are not what they should be, and spawners
// left unfinished.
constexpr std::string_view LUMBER_ROOM = R"(
........
........
........
........
........
)";

Level lumber_room() {
  Level l(LUMBER_ROOM, {{'.', "/turf/open/floor/iron"}});
  l.area(0, 0, 7, 4, "/area/station/stores");
  const std::vector<std::vector<std::string>> rows{
      {"/obj/structure/not_in_the_code", "/obj/structure/oddity/water_tower", "/obj/structure/oddity/fog_lamp",
       "/obj/structure/crate{icon_state = \"crate_lost\"}", "/obj/structure/oddity/lost_crate",
       "/obj/structure/oddity/old_painting", "/obj/structure/oddity/stained_glass",
       "/obj/structure/oddity/stained_glass{icon_state = \"pane_gold\"}"},
      {with_dir("/obj/structure/oddity/weathervane", 5), with_dir("/obj/structure/oddity/weathervane", 6),
       with_dir("/obj/structure/oddity/weathervane", 9), with_dir("/obj/structure/oddity/weathervane", 10),
       with_dir("/obj/structure/oddity/weathervane", 1), with_dir("/obj/structure/oddity/weathervane/four_winds", 5),
       with_dir("/obj/structure/oddity/weathervane/four_winds", 10)},
      {"/obj/structure/bollard{pixel_x = -40}", with_dir("/mob/villager", 4),
       "/obj/structure/crate{icon_state = \"crate_fish\"}", "/obj/structure/barrel{color = \"#f80\"}",
       "/obj/structure/barrel{color = \"red\"}", "/obj/structure/crate{alpha = 100}",
       "/obj/structure/bollard{pixel_x = 12}", "/obj/structure/oddity/water_tower"},
      {"/obj/structure/bollard{pixel_x = -16}", "/obj/structure/crate{plane = \"5\"}",
       "/obj/structure/crate{layer = \"high\"}", "/obj/structure/barrel{color = \"Red\"}",
       "/obj/structure/barrel{color = \"#ff880\"}", with_dir("/obj/structure/crate", 3),
       "/obj/structure/crate{alpha = 300}", "/mob/villager{dir = \"east\"}"},
      {"/obj/effect/spawner/structure/unfinished/nothing", "/obj/effect/spawner/structure/unfinished/misnamed",
       "/obj/effect/spawner/structure/unfinished", "/obj/effect/spawner/lootdrop/empty_purse",
       "/obj/effect/spawner/lootdrop/bottomless_purse", "/obj/effect/spawner/structure/window{spawn_list = list()}",
       "/obj/machinery/power/apc{dir = \"north\"}", with_dir("/obj/machinery/power/apc", 6)},
  };
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) l.put(static_cast<int>(x), static_cast<int>(y), rows[y][x]);
  return l;
}

struct MapFile {
  std::filesystem::path path;  // below the demo directory
  std::string text;
  std::vector<std::string> problems;
};

std::vector<MapFile> all_maps() {
  std::vector<MapFile> maps;
  auto add = [&](std::filesystem::path path, std::string_view comment, std::vector<Level> levels) {
    MapFile map{std::move(path), dmm_text(comment, levels), {}};
    for (const Level& level : levels)
      for (const std::string& p : level.problems()) map.problems.push_back(p);
    for (const Level& level : levels)
      if (level.width() != levels[0].width() || level.height() != levels[0].height())
        map.problems.push_back("the levels are not all of one size");
    maps.push_back(std::move(map));
  };
  add("maps/works.dmm",
      "// The lighthouse works: the Tidewatch annexe, its power station, stores, engine room, air plant\n"
      "// and mess, with the yard and the quay (level 1); the old works, the tube post and the outer hull\n"
      "// under the night sky (level 2). Written by marrowick-maps (demo/map_sources/make_maps.cpp).\n",
      {works_level_1(), works_level_2()});
  add("test_maps/faults.dmm",
      "// The works' lumber room: things that cannot be drawn or are drawn oddly, one to a tile. Kept out\n"
      "// of maps/ so that the demo's pictures do not include it. Written by marrowick-maps\n"
      "// (demo/map_sources/make_maps.cpp).\n",
      {lumber_room()});
  return maps;
}

int report_problems(const std::vector<MapFile>& maps) {
  int count = 0;
  for (const MapFile& map : maps)
    for (const std::string& p : map.problems) {
      std::fprintf(stderr, "marrowick-maps: %s: %s\n", map.path.c_str(), p.c_str());
      ++count;
    }
  return count;
}

int write_all(const std::filesystem::path& demo) {
  const std::vector<MapFile> maps = all_maps();
  if (report_problems(maps) != 0) return 1;
  for (const MapFile& map : maps) {
    const std::filesystem::path path = demo / map.path;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << map.text;
    if (!out.flush()) {
      std::fprintf(stderr, "marrowick-maps: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

int check_all(const std::filesystem::path& demo) {
  const std::vector<MapFile> maps = all_maps();
  if (report_problems(maps) != 0) return 1;
  int differences = 0;
  for (const MapFile& map : maps) {
    const std::filesystem::path path = demo / map.path;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.is_open() || text.str() != map.text) {
      std::fprintf(stderr, "%s differs from what marrowick-maps writes\n", path.c_str());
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
  std::fputs("usage: marrowick-maps DEMO_DIR\n       marrowick-maps --check DEMO_DIR\n", stderr);
  return 2;
}
