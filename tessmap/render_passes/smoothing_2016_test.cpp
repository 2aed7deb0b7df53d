// The icon smoothing of 2016: its `smooth` flags, neighbours named by path text (and, with bit 2,
// by their ancestors' paths), its direction bits in the corner pieces and the diagonal shapes.

#include "tessmap/render_passes/smoothing_2016.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessmap/render_passes/smoothing_test_helpers.hpp"
#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap::render_passes {
namespace {

using test::States;

// Walls name walls and windows by text; windows, without a list, join their own type.
constexpr std::string_view GAME =
    "/atom\n"
    "\tvar/smooth\n"
    "\tvar/smoothing_flags\n"
    "\tvar/canSmoothWith\n"
    "\tvar/smooth_icon\n"
    "\tvar/fixed_underlay\n"
    "/turf\n\ticon = 'icons/turf.dmi'\n"
    "/turf/open/space/basic\n\ticon_state = \"space\"\n"
    "/turf/open/floor/plating\n\ticon_state = \"plating\"\n"
    "/turf/open/floor/grass\n\ticon_state = \"grass\"\n"
    "/turf/open/floor/sand\n\ticon_state = \"sand\"\n"
    "/turf/closed/wall\n"
    "\ticon_state = \"wall\"\n"
    "\tsmooth = 1\n"
    "\tcanSmoothWith = list(\"/turf/closed/wall\", \"/obj/structure/window\")\n"
    "/turf/closed/wall/r_wall\n"
    "/turf/closed/wall/r_wall/deep\n"
    "/turf/closed/mineral/rock\n\ticon_state = \"rock\"\n"
    "/obj\n\ticon = 'icons/obj.dmi'\n"
    "/obj/blank\n\ticon_state = \"blank\"\n"
    "/obj/structure/window\n\ticon_state = \"window\"\n\tsmooth = 1\n"
    "/obj/structure/window/reinforced\n";

// The neighbours every case can place; the centre of a case is `c`, and `z` (written '.' in the
// rows of the cases) holds an object that joins nothing.
constexpr std::string_view KEYS =
    "\"z\" = (/obj/blank)\n"
    "\"w\" = (/turf/closed/wall)\n"
    "\"r\" = (/turf/closed/wall/r_wall)\n"
    "\"d\" = (/turf/closed/wall/r_wall/deep)\n"
    "\"x\" = (/obj/structure/window)\n"
    "\"y\" = (/obj/structure/window/reinforced)\n"
    "\"g\" = (/turf/open/floor/grass)\n"
    "\"s\" = (/turf/open/floor/sand)\n";

class Smoothing2016 : public test::SmoothingFixture {
 protected:
  void SetUp() override {
    code(GAME);
    keys = KEYS;
    use_passes({"icon-smoothing-2016"});
  }
};

TEST_F(Smoothing2016, TheSmoothVarTurnsItOn) {
  struct Case {
    const char* centre;
    States expected;
  };
  const States joined_north_east{"1-n", "2-ne", "3-i", "4-e"};
  const Case cases[] = {
      {.centre = "/turf/closed/wall{smooth = null}", .expected = {"wall"}},
      {.centre = "/turf/closed/wall{smooth = 0}", .expected = {"wall"}},
      {.centre = "/turf/closed/wall{smooth = \"1\"}", .expected = {"wall"}},
      {.centre = "/turf/closed/wall{smooth = 4}", .expected = {"wall"}},
      {.centre = "/turf/closed/wall{smooth = 8}", .expected = {"wall"}},
      {.centre = "/turf/closed/wall{smooth = 1}", .expected = joined_north_east},
      {.centre = "/turf/closed/wall{smooth = 2}", .expected = joined_north_east},
      {.centre = "/turf/closed/wall{smooth = 3}", .expected = joined_north_east},
      // The newer var is the 2020 pass's business.
      {.centre = "/turf/closed/wall{smooth = null; smoothing_flags = 1}", .expected = {"wall"}},
  };
  for (const Case& c : cases) EXPECT_EQ(centre_states(c.centre, {".w.", ".cw", "..."}), c.expected) << c.centre;
}

TEST_F(Smoothing2016, NeighboursNamedByPathText) {
  struct Case {
    const char* name;
    const char* centre;
    char north;
    bool joins;
  };
  const Case cases[] = {
      {"the listed type", "/turf/closed/wall", 'w', true},
      {"a subtype without bit 2", "/turf/closed/wall", 'r', false},
      {"a subtype through its parent's path", "/turf/closed/wall{smooth = 2}", 'r', true},
      {"two levels down", "/turf/closed/wall{smooth = 2}", 'd', true},
      {"cut down to the first segment", "/turf/closed/wall{smooth = 2; canSmoothWith = list(\"/turf\")}", 'd', true},
      {"cuts fall only at a slash", "/turf/closed/wall{smooth = 2; canSmoothWith = list(\"/turf/closed/wal\")}", 'w',
       false},
      {"the parent does not match its listed child",
       "/turf/closed/wall{smooth = 2; canSmoothWith = list(\"/turf/closed/wall/r_wall\")}", 'w', false},
      {"a type-path constant never matches", "/turf/closed/wall{canSmoothWith = list(/turf/closed/wall)}", 'w', false},
      {"a type-path constant, with bit 2", "/turf/closed/wall{smooth = 2; canSmoothWith = list(/turf/closed/wall)}",
       'w', false},
      {"a resource names a type too", "/turf/closed/wall{canSmoothWith = list('/turf/closed/wall')}", 'w', true},
      {"an empty list joins nothing", "/turf/closed/wall{canSmoothWith = list()}", 'w', false},
      {"without a list: the same type", "/obj/structure/window", 'x', true},
      {"without a list: not a subtype", "/obj/structure/window", 'y', false},
      {"without a list, bit 2: still not a subtype", "/obj/structure/window{smooth = 2}", 'y', false},
  };
  for (const Case& c : cases) {
    const States expected = c.joins ? States{"1-n", "2-n", "3-i", "4-i"} : States{"1-i", "2-i", "3-i", "4-i"};
    EXPECT_EQ(centre_states(c.centre, {std::string(".") + c.north + ".", ".c.", "..."}), expected) << c.name;
  }
}

TEST_F(Smoothing2016, CornerPiecesAndDiagonalShapesInThisGenerationsBits) {
  expect_shared_shapes("/turf/closed/wall", "/turf/closed/wall{smooth = 5}");
  struct Case {
    const char* name;
    const char* centre;
    States expected;
  };
  const Case cases[] = {
      {"space asked for",
       "/turf/closed/wall{smooth = 5; fixed_underlay = list(\"space\" = 1)}",
       {"space", "d-sw", "d-sw-0"}},
      {"not a wall: no underlay",
       "/obj/structure/window{smooth = 5; canSmoothWith = list(\"/turf/closed/wall\")}",
       {"d-sw", "d-sw-0"}},
      {"without bit 4: corners", "/turf/closed/wall{smooth = 1}", {"1-n", "2-ne", "3-i", "4-e"}},
      {"bits 2 and 4", "/turf/closed/wall{smooth = 6}", {"grass", "d-sw", "d-sw-0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(centre_states(c.centre, {".w.", ".cw", "g.."}), c.expected) << c.name;
  // A missing fixed turf leaves the underlay out, and nothing is reported.
  EXPECT_EQ(
      centre_states_without(GAME, "/turf/open/floor/plating", "/turf/closed/wall{smooth = 5}", {".w.", ".cw", "..."}),
      (States{"d-sw", "d-sw-0"}));
  EXPECT_EQ(centre_states_without(GAME, "/turf/open/space/basic",
                                  "/turf/closed/wall{smooth = 5; fixed_underlay = list(\"space\" = 1)}",
                                  {".w.", ".cw", "g.."}),
            (States{"d-sw", "d-sw-0"}));
}

TEST_F(Smoothing2016, TheMapEdgeJoinsOnlyWithTheBorderBit) {
  for (auto [smooth, expected] :
       {std::pair{"1", States{"1-n", "2-n", "3-i", "4-i"}}, std::pair{"9", States{"1-f", "2-n", "3-f", "4-s"}}}) {
    // The south-west corner of the map: west, south and south-west lie beyond the edge.
    place(std::string("\"c\" = (/turf/closed/wall{smooth = ") + smooth + "})\n", {"w.", "c."});
    EXPECT_EQ(states_at(0, 1), expected) << smooth;
  }
}

TEST_F(Smoothing2016, BothGenerationsTogether) {
  // Each pass draws only the atoms that carry its own var; both offset a mineral turf, so with
  // both enabled it moves twice.
  use_passes({"icon-smoothing-2016", "icon-smoothing"});
  map_of(std::string(KEYS) +
             "\"c\" = (/obj/structure/window{smooth = null; smoothing_flags = 1})\n"
             "\"m\" = (/turf/closed/mineral/rock)\n",
         {"xxm", "cww"});
  States window;
  States wall;
  for (const minimap::PlacedSprite& placed : sprites()) {
    if (placed.row == 1 && placed.col == 0) window.emplace_back(placed.sprite.icon_state);
    if (placed.row == 1 && placed.col == 1) wall.emplace_back(placed.sprite.icon_state);
    if (placed.sprite.icon_state == "rock") {
      EXPECT_EQ(placed.sprite.ofs_x, -8);
    }
  }
  // The 2020 pass joins the window to the window to its north, its own type.
  EXPECT_EQ(window, (States{"1-n", "2-n", "3-i", "4-i"}));
  // The 2016 wall joins the walls and windows it lists, by text, the rock to its north-east not.
  EXPECT_EQ(wall, (States{"1-f", "2-ne", "3-w", "4-e"}));
}

}  // namespace
}  // namespace tessmap::render_passes
