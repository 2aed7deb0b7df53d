// The pretty pass (bookcases, boxes, fire alarms, tank dispensers) and the gravity generator drawn
// whole.

#include "tessmap/render_passes/pretty.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap::render_passes {
namespace {

using minimap::PlacedSprite;
using test::flat;
using test::Pixel;
using test::pixel;

// Each test loads a small object tree from DM source, switches on one pass by name, places a
// prefab on a map and compares what the render gives with a complete expected result. The types
// below hold the defaults, which the cases override in braces. The tree and the pass must be in
// place before the map is rendered, and a second call of code() puts a new tree in place of this
// one. Three tests read the sorted sprite list; the last reads pixels.
constexpr std::string_view CODE =
    "/atom\n\ticon = 'p.dmi'\n"
    "/obj/structure/bookcase\n\ticon_state = \"book-5\"\n"
    "/obj/structure/bookcase/manuscript\n"
    "/obj/item/storage/box\n\ticon_state = \"box\"\n\tvar/illustration = \"writing\"\n"
    "/obj/item/storage/box/papersack\n\ticon_state = \"paperbag\"\n"
    "/obj/machinery/firealarm\n\ticon_state = \"fire0\"\n"
    "/obj/structure/tank_dispenser\n\ticon_state = \"dispenser\"\n"
    "\tvar/oxygentanks = 10\n\tvar/plasmatanks = 10\n"
    "/obj/machinery/gravity_generator\n\ticon = 'gravity.dmi'\n"
    "/obj/machinery/gravity_generator/main\n\ticon_state = \"on_8\"\n"
    "/obj/machinery/gravity_generator/part\n\tpixel_x = 1\n\tpixel_y = -2\n\tplane = 5\n\tlayer = 3.5\n";

class PrettyPasses : public test::PassFixture {
 protected:
  void SetUp() override { code(CODE); }

  // The sorted render list of one tile holding `prefab`.
  std::vector<PlacedSprite> on_tile(const std::string& prefab) {
    // The prefab goes into the map's dictionary as written, so it may carry var overrides in
    // braces.
    map_of("\"a\" = (" + prefab + ")\n", {"a"});
    return sprites();
  }

  std::vector<std::string> states_on_tile(const std::string& prefab) {
    std::vector<std::string> out;
    // The list is in drawing order, so a wrong order of overlays fails as surely as a missing one.
    for (const PlacedSprite& p : on_tile(prefab)) out.emplace_back(p.sprite.icon_state);
    return out;
  }
};

TEST_F(PrettyPasses, CosmeticOverlays) {
  use_passes({"pretty"});
  struct Case {
    std::string prefab;
    // The atom's own sprite, then its overlays.
    std::vector<std::string> expected;
  };
  // Only a text illustration is drawn, so a number or a file adds nothing. Tank counts are cut
  // toward zero and then capped: 2.9 gives 2 and "oxygen-2", 0.5 gives 0 and no tank, and 3e10
  // saturates and ends on the fourth oxygen state. The text "3" is not converted to a number.
  const Case cases[] = {
      {.prefab = "/obj/structure/bookcase{icon_state = \"book-3\"}", .expected = {"book-0"}},
      {.prefab = "/obj/structure/bookcase/manuscript", .expected = {"book-0"}},
      {.prefab = "/obj/item/storage/box", .expected = {"box", "writing"}},
      {.prefab = "/obj/item/storage/box{illustration = 5}", .expected = {"box"}},
      {.prefab = "/obj/item/storage/box{illustration = 'writing.dmi'}", .expected = {"box"}},
      {.prefab = "/obj/item/storage/box/papersack", .expected = {"paperbag"}},
      {.prefab = "/obj/machinery/firealarm", .expected = {"fire0", "fire_overlay", "fire_0", "fire_off"}},
      // Oxygen stops at four tanks, plasma at five.
      {.prefab = "/obj/structure/tank_dispenser", .expected = {"dispenser", "oxygen-4", "plasma-5"}},
      {.prefab = "/obj/structure/tank_dispenser{oxygentanks = 5; plasmatanks = 4}",
       .expected = {"dispenser", "oxygen-4", "plasma-4"}},
      {.prefab = "/obj/structure/tank_dispenser{oxygentanks = 1; plasmatanks = 1}",
       .expected = {"dispenser", "oxygen-1", "plasma-1"}},
      {.prefab = "/obj/structure/tank_dispenser{oxygentanks = 2.9; plasmatanks = 0}",
       .expected = {"dispenser", "oxygen-2"}},
      {.prefab = "/obj/structure/tank_dispenser{oxygentanks = 0; plasmatanks = 0.5}", .expected = {"dispenser"}},
      {.prefab = "/obj/structure/tank_dispenser{oxygentanks = -3; plasmatanks = \"3\"}", .expected = {"dispenser"}},
      {.prefab = "/obj/structure/tank_dispenser{oxygentanks = 3e10; plasmatanks = null}",
       .expected = {"dispenser", "oxygen-4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(states_on_tile(c.prefab), c.expected) << c.prefab;
}

TEST_F(PrettyPasses, TheGeneratorsPiecesComeFromThePartType) {
  use_passes({"gravity-gen"});
  // The main piece's colour and offset are its own; the pieces have the part's offsets (1, -2)
  // moved by whole tiles, plane 0 though the part says 5, and the top row at 4.25.
  std::vector<std::string> got;
  for (const PlacedSprite& p : on_tile("/obj/machinery/gravity_generator/main{color = \"red\"; pixel_x = 7}")) {
    const Sprite& s = p.sprite;
    // The layer's fraction counts 65536ths, so 3.5 prints as 3:32768 and 4.25 as 4:16384.
    got.push_back(fmt::format("{} {},{} {}:{} p{} {:08x}", s.icon_state, s.ofs_x, s.ofs_y, s.layer.whole,
                              s.layer.fraction, s.plane, s.color));
  }
  // Sorting by layer puts the top row last although the pass adds it first; sprites of equal layer
  // stay in the order they were added, which keeps "activated" over "on_5". For "on_1", one tile
  // east and two north, the offsets are 1 + 32 = 33 and -2 + 64 = 62.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "on_8 7,0 3:0 p0 ff0000ff",
                     "on_4 33,30 3:32768 p0 ffffffff",
                     "on_5 1,30 3:32768 p0 ffffffff",
                     "activated 1,30 3:32768 p0 ffffffff",
                     "on_6 -31,30 3:32768 p0 ffffffff",
                     "on_7 33,-2 3:32768 p0 ffffffff",
                     "on_9 -31,-2 3:32768 p0 ffffffff",
                     "on_1 33,62 4:16384 p0 ffffffff",
                     "on_2 1,62 4:16384 p0 ffffffff",
                     "on_3 -31,62 4:16384 p0 ffffffff",
                 }));
  // A part on the map is only itself.
  EXPECT_EQ(states_on_tile("/obj/machinery/gravity_generator/part"), std::vector<std::string>{""});
}

TEST_F(PrettyPasses, AnEnvironmentWithoutThePartTypeDrawsNoPieces) {
  // This replaces the tree from SetUp with one where looking up the part type finds nothing.
  code("/obj/machinery/gravity_generator/main\n\ticon = 'gravity.dmi'\n\ticon_state = \"on_8\"\n");
  use_passes({"gravity-gen"});
  // Capture starts after loading, so only output of the render itself counts: the pieces must be
  // left out without a message.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::vector<std::string> got = states_on_tile("/obj/machinery/gravity_generator/main");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(got, std::vector<std::string>{"on_8"});
}

TEST_F(PrettyPasses, TheGeneratorFillsTheThreeByThreeNorthOfItsMainPiece) {
  // A piece a colour; the activity light covers the middle piece.
  auto colour = [](int n) { return Pixel{static_cast<std::uint8_t>(20 * n), 0, 0, 255}; };
  constexpr Pixel ACTIVATED{0, 255, 0, 255};
  std::vector<test_support::StateImages> states;
  // The red values run from 20 to 180, so they fit a byte and no two pieces look alike.
  for (int n = 1; n <= 9; ++n) {
    states.push_back({"on_" + std::to_string(n), quillet::dmi::Dirs::One, {flat(32, 32, colour(n))}});
  }
  states.push_back({"activated", quillet::dmi::Dirs::One, {flat(32, 32, ACTIVATED)}});
  icon("gravity.dmi", 32, 32, states);
  use_passes({"gravity-gen"});
  // With the main piece in the middle of the south row, pieces reaching one tile to each side and
  // two north cover exactly this map.
  map_of("\"g\" = (/obj/machinery/gravity_generator/main)\n\"e\" = ()\n", {"eee", "eee", "ege"});
  image::Image image = render_all();
  // Rows from the north, columns from the west: the table's east pieces (1, 4, 7) stand east.
  const Pixel expected[3][3] = {
      {colour(3), colour(2), colour(1)},
      {colour(6), ACTIVATED, colour(4)},
      {colour(9), colour(8), colour(7)},
  };
  for (std::uint32_t row = 0; row < 3; ++row) {
    for (std::uint32_t col = 0; col < 3; ++col) {
      // Tile centres are sampled because the part's own offset (1, -2) moves the pieces slightly
      // off the grid, which changes pixels near tile edges but not here.
      EXPECT_EQ(pixel(image, col * 32 + 16, row * 32 + 16), expected[row][col]) << "row " << row << " col " << col;
    }
  }
}

}  // namespace
}  // namespace tessmap::render_passes
