// The icon smoothing of 2020: which neighbours join, the corner pieces, the whole-tile states named
// by the adjacency, the diagonal shapes and the turf that shows through them.

#include "tessmap/render_passes/smoothing_2020.hpp"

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

using quillet::dmi::Dirs;
using test::flat;
using test::Pixel;
using test::pixel;
using test::States;

// The smoothing vars, the fixed turfs, and a few things that smooth. Walls join walls and windows
// (groups 1 and 2); carpets join carpets (group 3).
constexpr std::string_view GAME =
    "/atom\n"
    "\tvar/smoothing_flags\n"
    "\tvar/smoothing_groups\n"
    "\tvar/canSmoothWith\n"
    "\tvar/base_icon_state\n"
    "\tvar/smooth_icon\n"
    "\tvar/fixed_underlay\n"
    "\tvar/can_be_unanchored = 0\n"
    "\tvar/anchored = 1\n"
    "/turf\n"
    "\ticon = 'icons/turf.dmi'\n"
    "\tvar/broken = 0\n"
    "\tvar/burnt = 0\n"
    "/turf/open/space/basic\n\ticon = 'icons/space.dmi'\n\ticon_state = \"space\"\n"
    "/turf/open/floor/plating\n\ticon_state = \"plating\"\n"
    "/turf/open/floor/grass\n\ticon_state = \"grass\"\n"
    "/turf/open/floor/sand\n\ticon_state = \"sand\"\n"
    "/turf/open/floor/carpet\n"
    "\ticon_state = \"carpet\"\n"
    "\tbase_icon_state = \"carpet\"\n"
    "\tsmoothing_flags = 2\n"
    "\tsmoothing_groups = list(3)\n"
    "\tcanSmoothWith = list(3)\n"
    "/turf/closed/wall\n"
    "\ticon_state = \"wall\"\n"
    "\tbase_icon_state = \"wall\"\n"
    "\tsmoothing_flags = 2\n"
    "\tsmoothing_groups = list(1)\n"
    "\tcanSmoothWith = list(1, 2)\n"
    "/turf/closed/mineral/rock\n\ticon_state = \"rock\"\n"
    "/obj\n\ticon = 'icons/obj.dmi'\n"
    "/obj/thing\n\ticon_state = \"thing\"\n"
    "/obj/blank\n\ticon_state = \"blank\"\n"
    "/obj/window\n"
    "\ticon_state = \"window\"\n"
    "\tbase_icon_state = \"window\"\n"
    "\tsmoothing_flags = 1\n"
    "\tsmoothing_groups = list(2)\n"
    "\tcanSmoothWith = list(1, 2)\n"
    "/obj/window/tinted\n"
    "/atom/movable/thing\n"
    "\ticon = 'icons/obj.dmi'\n"
    "\ticon_state = \"window\"\n"
    "\tsmoothing_flags = 1\n"
    "\tcan_be_unanchored = 1\n"
    "\tanchored = 0\n";

// The neighbours every case can place; the centre of a case is `c`, and `z` (written '.' in the
// rows of the cases) holds an object that joins nothing.
constexpr std::string_view KEYS =
    "\"z\" = (/obj/blank)\n"
    "\"w\" = (/turf/closed/wall)\n"
    "\"x\" = (/obj/window)\n"
    "\"k\" = (/turf/open/floor/carpet)\n"
    "\"g\" = (/turf/open/floor/grass)\n"
    "\"s\" = (/turf/open/floor/sand)\n"
    "\"o\" = (/obj/thing)\n";

// Loads the same DM code and neighbour keys for each case and turns on only the 2020 pass, so the
// states a case reads back come from this pass and not from the 2016 one. Cases vary the centre by
// editing vars on its prefab, which leaves GAME and its types as they are.
class Smoothing2020 : public test::SmoothingFixture {
 protected:
  void SetUp() override {
    code(GAME);
    keys = KEYS;
    use_passes({"icon-smoothing"});
  }
};

// The text "3" yields no flags, so the atom keeps its own sprite. The number 1.9 is cut down to 1
// and gives corner pieces; rounded to 2 it would give "window-5". With flag 8 alone neither mode
// bit is set, and the pass returns true before it looks at a neighbour.
TEST_F(Smoothing2020, FlagsChooseTheMode) {
  struct Case {
    const char* centre;
    // When the pass declines an atom, this is the atom's plain `icon_state`; when it smooths,
    // these are the sprites that take its place.
    States expected;
  };
  // Every case has a window to the north and east; bit 1 wins over bit 2.
  const Case cases[] = {
      {.centre = "/obj/window{smoothing_flags = null}", .expected = {"window"}},
      {.centre = "/obj/window{smoothing_flags = 0}", .expected = {"window"}},
      {.centre = "/obj/window{smoothing_flags = \"3\"}", .expected = {"window"}},
      {.centre = "/obj/window{smoothing_flags = 1}", .expected = {"1-n", "2-ne", "3-i", "4-e"}},
      {.centre = "/obj/window{smoothing_flags = 3}", .expected = {"1-n", "2-ne", "3-i", "4-e"}},
      {.centre = "/obj/window{smoothing_flags = 1.9}", .expected = {"1-n", "2-ne", "3-i", "4-e"}},
      {.centre = "/obj/window{smoothing_flags = 2}", .expected = {"window-5"}},
      // 8 alone asks for neither pieces nor a state.
      {.centre = "/obj/window{smoothing_flags = 8}", .expected = {"window"}},
  };
  for (const Case& c : cases) {
    // The first row is north. The windows give 1 + 4 = 5, and the blank north-east cell keeps 16
    // out, which is why the second piece is "2-ne" and not the full "2-f".
    EXPECT_EQ(centre_states(c.centre, {".x.", ".cx", "..."}), c.expected) << c.centre;
  }
}

// The number is the sum of the joined bits: 21 is 1 + 4 + 16, 38 is 2 + 4 + 32, 74 is 2 + 8 + 64.
// A diagonal counts only when both sides next to it join, so a wall to the north-west alone gives
// 0. A `base_icon_state` that is no text becomes an empty one, and the dash and number remain.
TEST_F(Smoothing2020, BitmaskStatesNameTheAdjacency) {
  struct Case {
    const char* name;
    const char* centre;
    std::vector<std::string> rows;
    // Order matters: the underlay is appended before the smoothed state, so the turf comes first
    // and the wall is drawn over it.
    States expected;
  };
  // With flags 6, adjacency 3 (north and south) is neither a diagonal shape nor a single side, so
  // there is no underlay and no "-d". The carpet has adjacency 1, which would take one, but its
  // path is not under /turf/closed/. The rock does take one, and gets plating because the cells on
  // its south side hold only blank objects.
  const Case cases[] = {
      {"alone", "/turf/closed/wall", {"...", ".c.", "..."}, {"wall-0"}},
      {"north, east, north-east", "/turf/closed/wall", {".ww", ".cw", "..."}, {"wall-21"}},
      {"north and west without north-west", "/turf/closed/wall", {".w.", "wc.", "..."}, {"wall-9"}},
      {"north-west alone is never asked", "/turf/closed/wall", {"w..", ".c.", "..."}, {"wall-0"}},
      {"south, east, south-east", "/turf/closed/wall", {"...", ".cw", ".ww"}, {"wall-38"}},
      {"south, west, south-west", "/turf/closed/wall", {"...", "wc.", "ww."}, {"wall-74"}},
      {"four sides, no diagonal", "/turf/closed/wall", {".w.", "wcw", ".w."}, {"wall-15"}},
      {"everything", "/turf/closed/wall", {"www", "wcw", "www"}, {"wall-255"}},
      {"a window joins a wall, a carpet does not", "/turf/closed/wall", {".x.", "kc.", "..."}, {"wall-1"}},
      {"base_icon_state not a string", "/turf/closed/wall{base_icon_state = 5}", {".w.", ".c.", "..."}, {"-1"}},
      {"no base_icon_state, alone", "/turf/closed/wall{base_icon_state = null}", {"...", ".c.", "..."}, {"-0"}},
      // Diagonal bit on a closed turf: an underlay and "-d" for one side or a diagonal shape.
      {"21 with the diagonal bit",
       "/turf/closed/wall{smoothing_flags = 6}",
       {".ww", ".cw", "g.."},
       {"grass", "wall-21-d"}},
      {"3 with the diagonal bit takes neither",
       "/turf/closed/wall{smoothing_flags = 6}",
       {".w.", ".c.", ".w."},
       {"wall-3"}},
      {"a floor never takes an underlay",
       "/turf/open/floor/carpet{smoothing_flags = 6}",
       {".k.", ".c.", ".g."},
       {"carpet-1"}},
      {"a closed turf that is not a wall takes it too",
       "/turf/closed/mineral/rock{smoothing_flags = 6; base_icon_state = \"rock\"; canSmoothWith = list(1)}",
       {".w.", ".c.", "..."},
       {"plating", "rock-1-d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(centre_states(c.centre, c.rows), c.expected) << c.name;
}

// Each joined side has its own fixed order of three cells, straight across first and then the two
// diagonals beside it. Joined to the west (8), the search goes east, north-east, south-east: the
// object to the east is no turf, so the sand to the north-east wins over the grass to the
// south-east.
TEST_F(Smoothing2020, TheUnderlayComesFromTheCellsAwayFromTheJoin) {
  struct Case {
    const char* name;
    const char* centre;
    std::vector<std::string> rows;
    States expected;
  };
  // Flags 6 are the bitmask bit 2 and the diagonal bit 4. A single joined side takes an underlay
  // only in this mode, as corner smoothing is handed the diagonal shapes alone.
  constexpr const char* DIAGONAL_WALL = "/turf/closed/wall{smoothing_flags = 6}";
  // The rows put different turfs in the competing cells, so a changed search order shows up as the
  // wrong name. In "gsg" sand lies south with grass on both diagonals; in "gos" an object blocks
  // the south, and sand to the south-east must beat grass to the south-west. The `fixed_underlay`
  // cases put grass to the south, so "grass" means the search ran and "space" means it was
  // skipped.
  const Case cases[] = {
      // Joined to the north: south, then south-east, then south-west, then plating.
      {"south first", DIAGONAL_WALL, {".w.", ".c.", "gsg"}, {"sand", "wall-1-d"}},
      {"then south-east", DIAGONAL_WALL, {".w.", ".c.", "gos"}, {"sand", "wall-1-d"}},
      {"then south-west", DIAGONAL_WALL, {".w.", ".c.", "go."}, {"grass", "wall-1-d"}},
      {"then plating", DIAGONAL_WALL, {".w.", ".c.", ".o."}, {"plating", "wall-1-d"}},
      {"joined to the east: west first", DIAGONAL_WALL, {"g..", "scw", "..."}, {"sand", "wall-4-d"}},
      {"joined to the south: north, then north-west", DIAGONAL_WALL, {"g.s", ".c.", ".w."}, {"grass", "wall-2-d"}},
      {"joined to the west: east, then north-east", DIAGONAL_WALL, {"..s", "wco", "..g"}, {"sand", "wall-8-d"}},
      {"space asked for with a value",
       "/turf/closed/wall{smoothing_flags = 6; fixed_underlay = list(\"space\" = 1)}",
       {".w.", ".c.", ".g."},
       {"space", "wall-1-d"}},
      {"space without a value: the search",
       "/turf/closed/wall{smoothing_flags = 6; fixed_underlay = list(\"space\")}",
       {".w.", ".c.", ".g."},
       {"grass", "wall-1-d"}},
      {"the first \"space\" decides",
       "/turf/closed/wall{smoothing_flags = 6; fixed_underlay = list(\"space\", \"space\" = 1)}",
       {".w.", ".c.", ".g."},
       {"grass", "wall-1-d"}},
      {"fixed_underlay not a list",
       "/turf/closed/wall{smoothing_flags = 6; fixed_underlay = \"space\"}",
       {".w.", ".c.", ".g."},
       {"grass", "wall-1-d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(centre_states(c.centre, c.rows), c.expected) << c.name;
}

// The wall is red and the turf has its own state, offset and layer, so a value leaking from one
// sprite to the other would be seen.
TEST_F(Smoothing2020, TheUnderlayIsTheTurfsOwnSprite) {
  // Built from the neighbour's prefab and type, unchanged: its own icon, layer and offsets.
  place(
      "\"c\" = (/turf/closed/wall{smoothing_flags = 6; color = \"red\"})\n"
      "\"p\" = (/turf/open/floor/grass{icon_state = \"moss\"; pixel_x = 3; layer = 1.5})\n",
      {".w.", ".c.", ".p."});
  std::vector<Sprite> centre;
  for (const minimap::PlacedSprite& placed : sprites()) {
    // Columns and rows count from 0 with row 0 at the top, so this is the `c` in the middle of the
    // three rows.
    if (placed.col == 1 && placed.row == 1) centre.push_back(placed.sprite);
  }
  // Stops the test here on a wrong count, since the checks below index both sprites.
  ASSERT_EQ(centre.size(), 2u);
  EXPECT_EQ(centre[0].icon_state, "moss");
  EXPECT_EQ(centre[0].icon, "icons/turf.dmi");
  EXPECT_EQ(centre[0].ofs_x, 3);
  // The second number of a layer is its fraction in 65536ths: 1.5 is 1 and 0.5 * 65536 = 32768.
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(centre[0].layer, (Layer{1, 32768}));
  // The wall's red does not tint the turf beneath it.
  EXPECT_EQ(centre[0].color, sprite::OPAQUE_WHITE);
  // The smoothed sprite is a copy of the wall's own.
  EXPECT_EQ(centre[1].icon_state, "wall-1-d");
  // The colour is packed as red, green, blue, alpha: opaque red.
  EXPECT_EQ(centre[1].color, 0xFF0000FFu);

  // The fixed space turf is drawn from its type's own vars.
  place("\"c\" = (/turf/closed/wall{smoothing_flags = 6; fixed_underlay = list(\"space\" = 1)})\n",
        {".w.", ".c.", "..."});
  // Kept in a variable because the iterator found below points into it. The map places no space
  // turf, so a sprite with that state can only be the underlay.
  std::vector<minimap::PlacedSprite> list = sprites();
  auto space = std::ranges::find(list, std::string_view("space"), [](const auto& p) { return p.sprite.icon_state; });
  ASSERT_NE(space, list.end());
  // GAME gives space an icon of its own, unlike the other turfs, so this shows the icon came from
  // the space type and not from the wall.
  EXPECT_EQ(space->sprite.icon, "icons/space.dmi");
}

// `diagonal_underlay` returns true for an adjacency that takes an underlay even when no turf was
// found to append. That is why the state keeps its "-d" here although nothing lies beneath it.
TEST_F(Smoothing2020, MissingFixedTurfsLeaveTheUnderlayOut) {
  struct Case {
    const char* name;
    // The path of the type taken out of GAME before the case runs.
    const char* removed;
    const char* centre;
    std::vector<std::string> rows;
    States expected;
  };
  // The plating cases leave the searched cells without a turf, so the search falls through to the
  // removed type. The space case has grass to the south, which a search would have found; its
  // absence from the result shows that none was made.
  const Case cases[] = {
      {"no plating",
       "/turf/open/floor/plating",
       "/turf/closed/wall{smoothing_flags = 6}",
       {".w.", ".c.", "..."},
       {"wall-1-d"}},
      // Space asked for and missing: no underlay, and no search of the cells either.
      {"no space",
       "/turf/open/space/basic",
       "/turf/closed/wall{smoothing_flags = 6; fixed_underlay = list(\"space\" = 1)}",
       {".w.", ".c.", ".g."},
       {"wall-1-d"}},
      {"no plating, corner diagonal",
       "/turf/open/floor/plating",
       "/turf/closed/wall{smoothing_flags = 5}",
       {".w.", ".cw", "..."},
       {"d-sw", "d-sw-0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(centre_states_without(GAME, c.removed, c.centre, c.rows), c.expected) << c.name;
  }
}

// Damage is judged by DM truth: an empty text counts as undamaged and "yes" as damaged. The check
// stands in the bitmask branch and asks for a path under /turf/open/floor/, so the broken wall is
// smoothed as usual.
TEST_F(Smoothing2020, DamagedFloorsKeepTheirOwnSprite) {
  struct Case {
    const char* centre;
    States expected;
  };
  const Case cases[] = {
      {.centre = "/turf/open/floor/carpet{broken = 1}", .expected = {"carpet"}},
      {.centre = "/turf/open/floor/carpet{burnt = 1}", .expected = {"carpet"}},
      {.centre = "/turf/open/floor/carpet{burnt = \"\"; broken = 0}", .expected = {"carpet-1"}},
      {.centre = "/turf/open/floor/carpet{burnt = \"yes\"}", .expected = {"carpet"}},
      // Only floors: a broken wall still smooths.
      {.centre = "/turf/closed/wall{broken = 1; canSmoothWith = list(3)}", .expected = {"wall-1"}},
  };
  // The carpet to the north is in group 3, which the wall case lists for itself, so an atom that
  // does smooth has adjacency 1.
  for (const Case& c : cases) EXPECT_EQ(centre_states(c.centre, {".k.", ".c.", "..."}), c.expected) << c.centre;
}

TEST_F(Smoothing2020, CornerPiecesAndDiagonalShapes) {
  // The shapes common to both generations, also run by the 2016 tests: one centre with corners
  // only, one with corners and diagonals. A wall in this GAME defaults to bitmask smoothing, so
  // the corner flag must be given here.
  expect_shared_shapes("/turf/closed/wall{smoothing_flags = 1}", "/turf/closed/wall{smoothing_flags = 5}");
  struct Case {
    const char* name;
    const char* centre;
    States expected;
  };
  // Corner smoothing gives an underlay to walls only, while bitmask smoothing gives one to any
  // closed turf. The rock therefore gets none with flags 5, though with flags 6 it takes plating
  // in the bitmask cases. The walls to the north and east make adjacency 5, and the grass lies in
  // the south-west corner, away from both.
  const Case cases[] = {
      {"corners of a window", "/obj/window", {"1-n", "2-ne", "3-i", "4-e"}},
      {"not a wall: no underlay", "/obj/window{smoothing_flags = 5}", {"d-sw", "d-sw-0"}},
      {"a closed turf that is not a wall: no underlay",
       "/turf/closed/mineral/rock{smoothing_flags = 5; canSmoothWith = list(1)}",
       {"d-sw", "d-sw-0"}},
      {"without the diagonal bit: corners", "/turf/closed/wall{smoothing_flags = 1}", {"1-n", "2-ne", "3-i", "4-e"}},
      {"bitmask with the diagonal bit", "/turf/closed/wall{smoothing_flags = 6}", {"grass", "wall-5-d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(centre_states(c.centre, {".w.", ".cw", "g.."}), c.expected) << c.name;
}

// Only the keys of the two lists are compared, so 7 = 1 matches 7 = 2 but not a plain 1. An empty
// `canSmoothWith` is still a list and joins nothing, not even the same type; null or a number is
// no list, and then only the exact type joins.
TEST_F(Smoothing2020, WhichNeighboursJoin) {
  struct Case {
    const char* name;
    const char* centre;
    // What the north cell holds: one prefab, or several separated by commas, of which one that
    // joins is enough.
    const char* north;
    bool joins;
  };
  const Case cases[] = {
      {"lists sharing a group", "/obj/window{canSmoothWith = list(1, 2)}", "/obj/thing{smoothing_groups = list(2, 3)}",
       true},
      {"a lone group is not a list", "/obj/window{canSmoothWith = list(1, 2)}", "/obj/thing{smoothing_groups = 2}",
       false},
      {"no group in common", "/obj/window{canSmoothWith = list(1, 2)}", "/obj/thing{smoothing_groups = list(3)}",
       false},
      {"an empty canSmoothWith joins nothing", "/obj/window{canSmoothWith = list()}",
       "/obj/window{smoothing_groups = list(2)}", false},
      {"text groups", "/obj/window{canSmoothWith = list(\"glass\")}", "/obj/thing{smoothing_groups = list(\"glass\")}",
       true},
      {"a number and a text differ", "/obj/window{canSmoothWith = list(1)}",
       "/obj/thing{smoothing_groups = list(\"1\")}", false},
      {"associated values do not count", "/obj/window{canSmoothWith = list(7 = 1)}",
       "/obj/thing{smoothing_groups = list(1)}", false},
      {"a key with a value still counts", "/obj/window{canSmoothWith = list(7 = 1)}",
       "/obj/thing{smoothing_groups = list(7 = 2)}", true},
      {"without a list: the same type", "/obj/window{canSmoothWith = null}", "/obj/window", true},
      {"without a list: not a subtype", "/obj/window{canSmoothWith = null}", "/obj/window/tinted", false},
      {"without a list: not the parent", "/obj/window/tinted{canSmoothWith = 2}", "/obj/window", false},
      {"any atom of the cell", "/obj/window{canSmoothWith = list(2)}", "/obj/thing,/obj/window", true},
  };
  for (const Case& c : cases) {
    // Bitmask smoothing names the adjacency: 1 when the north cell joins.
    std::string centre(c.centre);
    // Puts the flag first among the var edits: "/obj/window{canSmoothWith = null}" becomes
    // "/obj/window{smoothing_flags = 2; canSmoothWith = null}". Each centre must therefore contain
    // a brace. Without one, `find` returns npos, adding 1 wraps it to 0, and the text would land
    // in front of the path.
    centre.insert(centre.find('{') + 1, "smoothing_flags = 2; ");
    const States got = centre_states(centre, {".n.", ".c.", "..."}, std::string("\"n\" = (") + c.north + ")\n");
    // The tinted window inherits `base_icon_state`, so its state begins with "window" as well.
    EXPECT_EQ(got, (States{c.joins ? "window-1" : "window-0"})) << c.name;
  }
}

// With the border bit, cells beyond the edge join like neighbours. In the corner that gives north
// 1, south 2, west 8, south-west 64 and north-west 128, together 203. The object to the east does
// not join, so the two eastern diagonals are not counted.
TEST_F(Smoothing2020, TheMapEdgeJoinsOnlyWithTheBorderBit) {
  struct Case {
    const char* name;
    const char* wall;
    States expected;
  };
  const Case cases[] = {
      {"no border bit", "/turf/closed/wall", {"wall-1"}},
      // The south-west corner of the map: west, south and south-west lie beyond the edge.
      {"border bit", "/turf/closed/wall{smoothing_flags = 10}", {"wall-203"}},
      {"border bit, corners", "/turf/closed/wall{smoothing_flags = 9}", {"1-f", "2-n", "3-f", "4-s"}},
  };
  for (const Case& c : cases) {
    place(std::string("\"c\" = (") + c.wall + ")\n", {"w.", "co"});
    EXPECT_EQ(states_at(0, 1), c.expected) << c.name;
  }
  // A tile inside the map whose atom list is empty (here: its only prefab names no type) counts as
  // the edge too.
  testing::internal::CaptureStdout();
  // The map has to be loaded after the capture starts, as loading prints the bad path. The objects
  // around the wall join nothing but do fill their cells, so only the empty cell to the east
  // counts as an edge, giving 4.
  place("\"c\" = (/turf/closed/wall{smoothing_flags = 10})\n\"n\" = (/nowhere)\n", {"ooo", "ocn", "ooo"});
  EXPECT_EQ(states_at(1, 1), (States{"wall-4"}));
  // The comparison is exact: the path is reported once, and nothing else is printed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "bad path: /nowhere\n");
}

// Being loose takes a path under /atom/movable/, a true `can_be_unanchored` and a false
// `anchored`. Such an atom has adjacency 0 whatever surrounds it, hence four "i" pieces; the
// others join on all eight sides and get four "f" pieces.
TEST_F(Smoothing2020, LooseMovablesStandAlone) {
  struct Case {
    const char* centre;
    States expected;
  };
  const Case cases[] = {
      {.centre = "/atom/movable/thing", .expected = {"1-i", "2-i", "3-i", "4-i"}},
      {.centre = "/atom/movable/thing{anchored = 1}", .expected = {"1-f", "2-f", "3-f", "4-f"}},
      {.centre = "/atom/movable/thing{can_be_unanchored = 0}", .expected = {"1-f", "2-f", "3-f", "4-f"}},
      // An object is a movable in DM, but its path does not say so.
      {.centre = "/obj/window{can_be_unanchored = 1; anchored = 0; canSmoothWith = null}",
       .expected = {"1-f", "2-f", "3-f", "4-f"}},
  };
  for (const Case& c : cases) {
    // Every neighbour is of the centre's own type.
    map_of(std::string("\"c\" = (") + c.centre + ")\n", {"ccc", "ccc", "ccc"});
    // Only the middle tile has all eight neighbours inside the map.
    EXPECT_EQ(states_at(1, 1), c.expected) << c.centre;
  }
}

TEST_F(Smoothing2020, PiecesCopyTheSpriteWithTheSmoothingIcon) {
  place(
      "\"c\" = (/obj/window{smooth_icon = 'icons/smooth.dmi'; pixel_x = 5; dir = 4})\n"
      "\"d\" = (/turf/closed/wall{smooth_icon = \"icons/walls.dmi\"})\n"
      "\"e\" = (/turf/closed/wall{smooth_icon = 3})\n",
      {"cde"});
  std::vector<minimap::PlacedSprite> list = sprites();
  // The window uses corner smoothing and gives four pieces, the two walls one whole-tile state
  // each: 4 + 1 + 1 = 6.
  ASSERT_EQ(list.size(), 6u);
  for (const minimap::PlacedSprite& placed : list) {
    // Names the piece and its column in a failure, since the same checks run for several sprites.
    const std::string where = std::string(placed.sprite.icon_state) + " on column " + std::to_string(placed.col);
    if (placed.col == 0) {
      EXPECT_EQ(placed.sprite.icon, "icons/smooth.dmi") << where;
      // The offset and direction set on the prefab must reach all four pieces, as each is a copy
      // of the atom's sprite with icon and state replaced.
      EXPECT_EQ(placed.sprite.ofs_x, 5) << where;
      EXPECT_EQ(placed.sprite.dir, Dir::East) << where;
      // GAME sets no layer for objects, so this is DM's own default of 3.
      EXPECT_EQ(placed.sprite.layer, (Layer{3, 0})) << where;
    } else if (placed.col == 1) {
      // A path written as text works as well as a resource in single quotes.
      EXPECT_EQ(placed.sprite.icon, "icons/walls.dmi") << where;
    } else {
      // Not a text: the atom's own icon.
      EXPECT_EQ(placed.sprite.icon, "icons/turf.dmi") << where;
    }
  }
}

TEST_F(Smoothing2020, MineralTurfsSitFourPixelsSouthWest) {
  // A full opaque frame makes the edges of the shifted sprite readable from single pixels.
  icon("icons/turf.dmi", 32, 32, {{"rock", Dirs::One, {flat(32, 32, Pixel{90, 60, 30, 255})}}});
  map_of("\"r\" = (/turf/closed/mineral/rock)\n", {"r"});
  std::vector<minimap::PlacedSprite> list = sprites();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].sprite.ofs_x, -4);
  // Offsets count upwards as in DM, so -4 moves the frame down, while image rows count from the
  // top.
  EXPECT_EQ(list[0].sprite.ofs_y, -4);
  // The frame now covers x 0 to 27 and the bottom 28 rows of its tile.
  const image::Image image = render_all();
  // The frame's top right pixel, moved from (31, 0) to (27, 4). The two checks after it are clear
  // pixels just past its right edge and just above it.
  EXPECT_EQ(pixel(image, 27, 4), (Pixel{90, 60, 30, 255}));
  EXPECT_EQ(pixel(image, 28, 10), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(pixel(image, 10, 3), (Pixel{0, 0, 0, 0}));
  // Other turfs keep their place.
  place("\"c\" = (/turf/closed/wall{pixel_x = 2})\n", {"c"});
  // The offset stays exactly as the map set it; a wall moved like a mineral turf would be at -2.
  EXPECT_EQ(sprites().at(0).sprite.ofs_x, 2);
}

TEST_F(Smoothing2020, ADiagonalWallIsDrawnOverTheTurfBehindIt) {
  constexpr Pixel GRASS{0, 160, 0, 255};
  constexpr Pixel WALL{120, 120, 120, 255};
  // "d-sw" fills the wall's north-eastern half; "d-sw-0" adds nothing visible.
  image::Image wall(32, 32);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      // Rows hold four bytes a pixel, so pixel x starts at byte x * 4. The pixels below the
      // diagonal stay transparent and let the turf show.
      if (x >= y) std::copy(WALL.begin(), WALL.end(), wall.row(y).begin() + x * 4);
    }
  }
  icon("icons/turf.dmi", 32, 32,
       {{"grass", Dirs::One, {flat(32, 32, GRASS)}},
        {"d-sw", Dirs::One, {wall}},
        {"d-sw-0", Dirs::One, {flat(32, 32, Pixel{0, 0, 0, 0})}},
        {"wall", Dirs::One, {flat(32, 32, WALL)}}});
  // The `v` walls have flags 0 and are drawn plain, yet the centre joins them: joining looks at a
  // neighbour's groups, not at its flags. North and east make adjacency 5, the shape drawn with
  // "d-sw", and the grass to the south-west becomes its underlay.
  place("\"c\" = (/turf/closed/wall{smoothing_flags = 5})\n\"v\" = (/turf/closed/wall{smoothing_flags = 0})\n",
        {".v.", ".cv", "g.."});
  // Renders the centre tile alone, so the pixels below are counted from that tile's own top left
  // corner.
  const image::Image image = render({1, 1}, {1, 1});
  EXPECT_EQ(pixel(image, 30, 1), WALL);
  // Here x is less than y, where the wall frame is transparent, so the colour can only come from
  // the grass underlay.
  EXPECT_EQ(pixel(image, 1, 30), GRASS);
}

}  // namespace
}  // namespace tessmap::render_passes
