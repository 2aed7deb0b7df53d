// Smart cables: which sides join, the state that names them, nodes, and the SMES kept apart from
// its terminal.

#include "tessmap/render_passes/cables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap::render_passes {
namespace {

using quillet::dmi::Dirs;
using test::flat;
using test::Pixel;
using test::pixel;
using States = std::vector<std::string>;

// Cables lie below the objects they serve (layer 2.5 against 3), so a tile's cable state comes
// first in the render list.
constexpr std::string_view GAME =
    "/obj\n\ticon = 'icons/obj.dmi'\n"
    "/obj/structure/cable\n"
    "\ticon = 'icons/cables.dmi'\n"
    "\ticon_state = \"l2-1-2\"\n"
    "\tlayer = 2.5\n"
    "\tvar/cable_layer\n"
    "/obj/structure/cable/layer1\n\tcable_layer = \"l1\"\n"
    "/obj/structure/cable/layer2\n\tcable_layer = \"l2\"\n"
    "/obj/structure/cables\n\ticon_state = \"cables\"\n"
    "/obj/structure/grille\n\ticon_state = \"grille\"\n"
    "/obj/structure/cable_bridge\n\ticon_state = \"bridge\"\n"
    "/obj/machinery/power/smes\n\ticon_state = \"smes\"\n"
    "/obj/machinery/power/terminal\n\ticon_state = \"term\"\n"
    "/obj/machinery/power/apc\n\ticon_state = \"apc\"\n"
    "/obj/machinery/light\n\ticon_state = \"light\"\n"
    "/obj/blank\n\ticon_state = \"blank\"\n";

// '.' in a case's rows is an object that is no cable; `k` a cable of the default layer, `a` one of
// layer l1; the centre is `c`, and `n` the case's own neighbour.
constexpr std::string_view KEYS =
    "\"z\" = (/obj/blank)\n"
    "\"k\" = (/obj/structure/cable)\n"
    "\"a\" = (/obj/structure/cable/layer1)\n";

// Each test describes a small map as rows of one-letter keys and compares the icon states drawn on
// one tile. The first row is the north edge and the first column the west edge, so the default
// tile (1, 1) is the middle of a 3 by 3 map.
class SmartCablesTest : public test::PassFixture {
 protected:
  void SetUp() override {
    code(GAME);
    use_passes({"smart-cables"});
  }

  // The states drawn on tile (col, row) of a map of `KEYS`, `centre` as `c` and `neighbour` as `n`.
  States states(std::string_view centre, std::string_view neighbour, std::vector<std::string> rows,
                std::uint32_t col = 1, std::uint32_t row = 1) {
    // The rows were taken by value, so this rewrite leaves a caller's case untouched. `KEYS`
    // defines the filler object under `z`, while the cases write it as a dot to keep their maps
    // readable.
    for (std::string& r : rows) std::ranges::replace(r, '.', 'z');
    // The keys `c` and `n` are appended for each call, and either may list several atoms separated
    // by commas, which then share one tile.
    map_of(std::string(KEYS) + "\"c\" = (" + std::string(centre) + ")\n\"n\" = (" + std::string(neighbour) + ")\n",
           rows);
    States got;
    for (const minimap::PlacedSprite& placed : sprites()) {
      // Every sprite on the tile counts, not just the cable's, so a grille or a machine beside it
      // appears in the result. The state is copied into a string of its own, because text a pass
      // makes lives in the arena only until the render ends.
      if (placed.col == col && placed.row == row) got.emplace_back(placed.sprite.icon_state);
    }
    return got;
  }
};

TEST_F(SmartCablesTest, StatesNameTheJoinedSides) {
  struct Case {
    const char* name;
    const char* centre;
    const char* neighbour;
    std::vector<std::string> rows;
    States expected;
  };
  // The suffix follows the fixed order north, south, east, west, so four joined sides give
  // "-1-2-4-8". In "no layer joins l2, both ways" the northern cable has no layer and the western
  // one the number 2; neither is text, so both count as l2 and the centre becomes "l2-1-8". In
  // "another layer does not join" the northern cable is l2 and the centre l1, which leaves only
  // the west: "l1-8".
  const Case cases[] = {
      {"a lone cable", "/obj/structure/cable", "/obj/blank", {"...", ".c.", "..."}, {"l2-noconnection"}},
      {"north and south", "/obj/structure/cable", "/obj/blank", {".k.", ".c.", ".k."}, {"l2-1-2"}},
      {"north and east", "/obj/structure/cable", "/obj/blank", {".k.", ".ck", "..."}, {"l2-1-4"}},
      {"every side, in bit order", "/obj/structure/cable", "/obj/blank", {".k.", "kck", ".k."}, {"l2-1-2-4-8"}},
      {"diagonals are never looked at",
       "/obj/structure/cable",
       "/obj/blank",
       {"k.k", ".c.", "k.k"},
       {"l2-noconnection"}},
      {"another layer does not join", "/obj/structure/cable/layer1", "/obj/blank", {".k.", "ac.", "..."}, {"l1-8"}},
      {"no layer joins l2, both ways",
       "/obj/structure/cable/layer2",
       "/obj/structure/cable{cable_layer = 2}",
       {".k.", "nc.", "..."},
       {"l2-1-8"}},
      {"a layer is compared byte for byte",
       "/obj/structure/cable{cable_layer = \"L2\"}",
       "/obj/blank",
       {".k.", ".c.", "..."},
       {"L2-noconnection"}},
      {"a layer of any text",
       "/obj/structure/cable{cable_layer = \"deep\"}",
       "/obj/structure/cable{cable_layer = \"deep\"}",
       {".n.", ".c.", "..."},
       {"deep-1"}},
      {"a machine alone is no cable",
       "/obj/structure/cable",
       "/obj/machinery/power/apc",
       {".n.", ".c.", "..."},
       {"l2-noconnection"}},
      {"a path that only begins like a cable's",
       "/obj/structure/cable",
       "/obj/structure/cables",
       {".n.", ".c.", "..."},
       {"l2-noconnection"}},
      {"any atom of the cell",
       "/obj/structure/cable",
       "/obj/blank,/obj/structure/cable",
       {".n.", ".c.", "..."},
       {"l2-1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(states(c.centre, c.neighbour, c.rows), c.expected) << c.name;
}

// A node needs two things at once: at least two joined sides, and a grille, a cable bridge or an
// object below /obj/machinery/power/ on the cable's own tile. The light is a machine but not below
// that path, so its case stays "l2-1-2"; the grille with a single joined side stays "l2-1".
TEST_F(SmartCablesTest, NodesWhereTwoOrMoreSidesMeetAtAMachine) {
  struct Case {
    const char* centre;
    std::vector<std::string> rows;
    States expected;
  };
  const std::vector<std::string> north_south{".k.", ".c.", ".k."};
  // The first two cases differ only in the order of the atoms on the tile: the whole cell is
  // searched for a node place, so a grille listed before the cable counts as well.
  const Case cases[] = {
      {"/obj/structure/cable,/obj/structure/grille", north_south, {"l2-1-2-node", "grille"}},
      {"/obj/structure/grille,/obj/structure/cable", north_south, {"l2-1-2-node", "grille"}},
      {"/obj/structure/cable,/obj/structure/cable_bridge", north_south, {"l2-1-2-node", "bridge"}},
      {"/obj/structure/cable,/obj/machinery/power/apc", north_south, {"l2-1-2-node", "apc"}},
      {"/obj/structure/cable,/obj/machinery/power/smes", north_south, {"l2-1-2-node", "smes"}},
      {"/obj/structure/cable,/obj/machinery/light", north_south, {"l2-1-2", "light"}},
      {"/obj/structure/cable", north_south, {"l2-1-2"}},
      {"/obj/structure/cable,/obj/structure/grille", {".k.", ".c.", "..."}, {"l2-1", "grille"}},
      {"/obj/structure/cable,/obj/structure/grille", {"...", ".c.", "..."}, {"l2-noconnection", "grille"}},
  };
  for (const Case& c : cases) EXPECT_EQ(states(c.centre, "/obj/blank", c.rows), c.expected) << c.centre;
}

TEST_F(SmartCablesTest, AnSmesAndItsTerminalAreNotJoinedDirectly) {
  struct Case {
    const char* name;
    const char* centre;
    const char* north;
    States expected;
  };
  // In the first case the northern tile does hold a matching cable, but the terminal there rules
  // out the whole side before cables are compared. East still joins, giving "l2-4", and one side
  // is too few for a node even though the SMES is a power machine. With an SMES on both tiles
  // nothing is ruled out, so two sides join and the SMES makes it "l2-1-4-node".
  const Case cases[] = {
      {"SMES here, terminal there",
       "/obj/structure/cable,/obj/machinery/power/smes",
       "/obj/structure/cable,/obj/machinery/power/terminal",
       {"l2-4", "smes"}},
      {"terminal here, SMES there",
       "/obj/structure/cable,/obj/machinery/power/terminal",
       "/obj/structure/cable,/obj/machinery/power/smes",
       {"l2-4", "term"}},
      {"SMES next to SMES",
       "/obj/structure/cable,/obj/machinery/power/smes",
       "/obj/structure/cable,/obj/machinery/power/smes",
       {"l2-1-4-node", "smes"}},
      {"terminal next to terminal",
       "/obj/structure/cable,/obj/machinery/power/terminal",
       "/obj/structure/cable,/obj/machinery/power/terminal",
       {"l2-1-4-node", "term"}},
      // A tile with both is an SMES tile: a terminal next door stays apart, an SMES joins.
      {"both here, terminal there",
       "/obj/structure/cable,/obj/machinery/power/smes,/obj/machinery/power/terminal",
       "/obj/structure/cable,/obj/machinery/power/terminal",
       {"l2-4", "smes", "term"}},
      {"both here, SMES there",
       "/obj/structure/cable,/obj/machinery/power/smes,/obj/machinery/power/terminal",
       "/obj/structure/cable,/obj/machinery/power/smes",
       {"l2-1-4-node", "smes", "term"}},
      {"a plain cable joins either",
       "/obj/structure/cable",
       "/obj/structure/cable,/obj/machinery/power/smes",
       {"l2-1-4"}},
  };
  // A plain cable to the east joins in every case.
  for (const Case& c : cases) EXPECT_EQ(states(c.centre, c.north, {".n.", ".ck", "..."}), c.expected) << c.name;
}

TEST_F(SmartCablesTest, TheMapEdgeGivesNoConnection) {
  // The north-west corner: only east and south lie inside the map.
  EXPECT_EQ(states("/obj/structure/cable", "/obj/blank", {"ck", "k."}, 0, 0), (States{"l2-2-4"}));
  // On a map of one tile all four sides lie outside, so the cable falls back to the state for no
  // connection.
  EXPECT_EQ(states("/obj/structure/cable", "/obj/blank", {"c"}, 0, 0), (States{"l2-noconnection"}));
}

// The pass copies the atom's sprite, changes only the icon state, adds the copy as an underlay and
// returns false to drop the original. Offset, colour, direction and layer must therefore come
// through unchanged.
TEST_F(SmartCablesTest, TheCableSpriteStandsInForItsOwn) {
  map_of("\"c\" = (/obj/structure/cable{pixel_x = 3; color = \"red\"; dir = 4},/obj/structure/grille)\n", {"c"});
  const std::vector<minimap::PlacedSprite> list = sprites();
  // Two sprites, one cable and one grille: had the cable's own sprite been kept as well, there
  // would be three.
  ASSERT_EQ(list.size(), 2u);
  const Sprite& cable = list[0].sprite;
  EXPECT_EQ(cable.icon, "icons/cables.dmi");
  EXPECT_EQ(cable.icon_state, "l2-noconnection");
  EXPECT_EQ(cable.ofs_x, 3);
  EXPECT_EQ(cable.color, 0xFF0000FFu);
  EXPECT_EQ(cable.dir, Dir::East);
  // Layer 2.5 is held as a whole part and a fraction in 65536ths: 0.5 * 65536 = 32768.
  EXPECT_EQ(cable.layer, (Layer{2, 32768}));
  // The grille keeps its own sprite; the cable's own does not stay.
  EXPECT_EQ(list[1].sprite.icon_state, "grille");

  // Drawn: the laid-out state (red, tinted), not the cable's own (blue).
  icon("icons/cables.dmi", 32, 32,
       {{"l2-1-2", Dirs::One, {flat(32, 32, Pixel{0, 0, 255, 255})}},
        {"l2-noconnection", Dirs::One, {flat(32, 32, Pixel{200, 40, 40, 255})}}});
  map_of("\"c\" = (/obj/structure/cable{pixel_x = 3; color = \"red\"})\n", {"c"});
  const image::Image image = render_all();
  // The offset of 3 pixels moves the sprite's left edge to column 3, so column 1 stays
  // transparent.
  EXPECT_EQ(pixel(image, 1, 10), (Pixel{0, 0, 0, 0}));
  // The tint multiplies each channel: (200, 40, 40) times pure red keeps 200 and turns both 40s
  // into 0. The blue state under the same tint would come out black, so this pixel tells the two
  // states apart.
  EXPECT_EQ(pixel(image, 3, 10), (Pixel{200, 0, 0, 255}));
}

}  // namespace
}  // namespace tessmap::render_passes
