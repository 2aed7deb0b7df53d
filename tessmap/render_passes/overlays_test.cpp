// The overlays pass: APCs on their walls with lights and terminal, fake glass, closets, consoles
// and airlocks.

#include "tessmap/render_passes/overlays.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap::render_passes {
namespace {

using minimap::PlacedSprite;
using test::flat;
using test::Pixel;
using test::pixel;

constexpr std::string_view CODE =
    "/atom\n\ticon = 'o.dmi'\n"
    "/obj/machinery/power/apc\n\ticon_state = \"apc\"\n\tplane = -1\n"
    "/obj/machinery/power/apcx\n\ticon_state = \"apc\"\n"
    "/obj/machinery/power/terminal\n"
    "\ticon = 'power.dmi'\n\ticon_state = \"term\"\n\tpixel_x = 2\n\tplane = 3\n\tlayer = 1\n\tdir = 1\n"
    "/turf/closed/indestructible/fakeglass\n\ticon_state = \"fakeglass\"\n"
    "/obj/structure/closet\n\ticon_state = \"generic\"\n"
    "\tvar/opened = 0\n\tvar/icon_door = null\n\tvar/icon_door_override = 0\n"
    "\tvar/welded = 0\n\tvar/secure = 0\n\tvar/locked = 0\n\tvar/broken = 0\n"
    "/obj/structure/closet/secure\n\tsecure = 1\n\tlocked = 1\n"
    "/obj/structure/closetx\n\ticon_state = \"generic\"\n\tvar/welded = 1\n"
    "/obj/machinery/computer\n\ticon_state = \"computer\"\n"
    "\tvar/icon_screen = \"screen\"\n\tvar/icon_keyboard = \"keys\"\n"
    "/obj/machinery/power/solar_control\n\ticon_state = \"solar_control\"\n"
    "\tvar/icon_screen = \"solar\"\n\tvar/icon_keyboard = \"solar_key\"\n"
    "/obj/machinery/door/airlock\n\ticon_state = \"closed\"\n"
    "\tvar/glass = 0\n\tvar/overlays_file = 'airlock_overlays.dmi'\n";

class OverlaysPass : public test::PassFixture {
 protected:
  void SetUp() override {
    code(CODE);
    use_passes({"overlays"});
  }

  // The sorted render list of one tile holding `prefab`.
  std::vector<PlacedSprite> on_tile(const std::string& prefab) {
    map_of("\"a\" = (" + prefab + ")\n", {"a"});
    return sprites();
  }

  // The icons and states of one tile's render list.
  std::vector<std::string> states_on_tile(const std::string& prefab) {
    std::vector<std::string> out;
    for (const PlacedSprite& p : on_tile(prefab)) {
      out.push_back(fmt::format("{}:{}", p.sprite.icon, p.sprite.icon_state));
    }
    return out;
  }
};

TEST_F(OverlaysPass, ClosetsConsolesAirlocksAndFakeGlass) {
  struct Case {
    std::string prefab;
    // In drawing order: underlays, the atom's own sprite, overlays (all share its plane and layer).
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {.prefab = "/obj/structure/closet/secure{welded = 1; locked = 0}",
       .expected = {"o.dmi:generic", "o.dmi:generic_door", "o.dmi:welded", "o.dmi:unlocked"}},
      {.prefab = "/obj/structure/closet/secure", .expected = {"o.dmi:generic", "o.dmi:generic_door", "o.dmi:locked"}},
      // A closed closet's door is its icon_door whenever that is set at all.
      {.prefab = "/obj/structure/closet{icon_door = \"metal\"}", .expected = {"o.dmi:generic", "o.dmi:metal_door"}},
      {.prefab = "/obj/structure/closet{icon_door = \"\"}", .expected = {"o.dmi:generic", "o.dmi:_door"}},
      {.prefab = "/obj/structure/closet{icon_door = 0}", .expected = {"o.dmi:generic"}},
      {.prefab = "/obj/structure/closet{icon_state = 4}", .expected = {"o.dmi:"}},
      // Open: one overlay, and no weld or lock; the door state only when it overrides.
      {.prefab = "/obj/structure/closet/secure{opened = 1; welded = 1}",
       .expected = {"o.dmi:generic", "o.dmi:generic_open"}},
      {.prefab = "/obj/structure/closet{opened = 1; icon_door = \"metal\"}",
       .expected = {"o.dmi:generic", "o.dmi:generic_open"}},
      {.prefab = "/obj/structure/closet{opened = 1; icon_door = \"metal\"; icon_door_override = 1}",
       .expected = {"o.dmi:generic", "o.dmi:metal_open"}},
      {.prefab = "/obj/structure/closet{opened = 1; icon_door_override = 1}", .expected = {"o.dmi:generic"}},
      // No lock on a broken secure closet, nor on one that is not secure.
      {.prefab = "/obj/structure/closet/secure{broken = 1}", .expected = {"o.dmi:generic", "o.dmi:generic_door"}},
      {.prefab = "/obj/structure/closet{locked = 1}", .expected = {"o.dmi:generic", "o.dmi:generic_door"}},
      {.prefab = "/obj/structure/closetx", .expected = {"o.dmi:generic"}},
      // Consoles: screen, then keyboard, each only when it is a string.
      {.prefab = "/obj/machinery/computer", .expected = {"o.dmi:computer", "o.dmi:screen", "o.dmi:keys"}},
      {.prefab = "/obj/machinery/computer{icon_screen = 5}", .expected = {"o.dmi:computer", "o.dmi:keys"}},
      {.prefab = "/obj/machinery/computer{icon_keyboard = 'keys.dmi'}", .expected = {"o.dmi:computer", "o.dmi:screen"}},
      {.prefab = "/obj/machinery/power/solar_control",
       .expected = {"o.dmi:solar_control", "o.dmi:solar", "o.dmi:solar_key"}},
      // Airlocks: a fill without glass; with glass, the panel from the overlay sheet when there is one.
      {.prefab = "/obj/machinery/door/airlock", .expected = {"o.dmi:closed", "o.dmi:fill_closed"}},
      {.prefab = "/obj/machinery/door/airlock{glass = 1}",
       .expected = {"o.dmi:closed", "airlock_overlays.dmi:glass_closed"}},
      {.prefab = "/obj/machinery/door/airlock{glass = 1; overlays_file = \"text.dmi\"}",
       .expected = {"o.dmi:closed", "text.dmi:glass_closed"}},
      {.prefab = "/obj/machinery/door/airlock{glass = 1; overlays_file = null}", .expected = {"o.dmi:closed"}},
      {.prefab = "/obj/machinery/door/airlock{glass = 1; overlays_file = 5}", .expected = {"o.dmi:closed"}},
      // Fake glass: plating, then a grille, under it.
      {.prefab = "/turf/closed/indestructible/fakeglass",
       .expected = {"icons/turf/floors.dmi:plating", "icons/obj/structures.dmi:grille", "o.dmi:fakeglass"}},
  };
  for (const Case& c : cases) EXPECT_EQ(states_on_tile(c.prefab), c.expected) << c.prefab;
}

TEST_F(OverlaysPass, CopiesCarryTheSpriteAsThePassesLeftIt) {
  // Fancy layers run after this pass's adjust_sprite but before any overlays are made: the copies
  // are on plane 0 too.
  use_passes({"overlays", "fancy-layers"});
  for (std::string prefab :
       {"/obj/structure/closet/secure{color = \"#f80\"; pixel_x = 5; dir = 4; plane = 7; alpha = 9}",
        "/turf/closed/indestructible/fakeglass{color = \"red\"; pixel_y = -3; dir = 8}"}) {
    std::vector<PlacedSprite> list = on_tile(prefab);
    ASSERT_EQ(list.size(), 3u) << prefab;
    const Sprite& own = prefab.starts_with("/obj") ? list[0].sprite : list[2].sprite;
    EXPECT_EQ(own.plane, 0) << prefab;
    for (const PlacedSprite& p : list) {
      Sprite copy = p.sprite;
      copy.icon = own.icon;
      copy.icon_state = own.icon_state;
      EXPECT_EQ(copy, own) << prefab << " " << p.sprite.icon_state;
    }
  }
}

TEST_F(OverlaysPass, ApcsSitOnTheWallTheyFace) {
  struct Case {
    std::string prefab;
    std::int32_t ofs_x;
    std::int32_t ofs_y;
  };
  const Case cases[] = {
      // The wall's offset replaces the map's on its own axis.
      {.prefab = "/obj/machinery/power/apc{dir = 1; pixel_y = 10; pixel_x = 3}", .ofs_x = 3, .ofs_y = 23},
      {.prefab = "/obj/machinery/power/apc{dir = 2; pixel_y = 10}", .ofs_x = 0, .ofs_y = -23},
      {.prefab = "/obj/machinery/power/apc{dir = 4; pixel_x = 10; pixel_y = 5}", .ofs_x = 24, .ofs_y = 5},
      {.prefab = "/obj/machinery/power/apc{dir = 8; pixel_x = 10}", .ofs_x = -25, .ofs_y = 0},
      {.prefab = "/obj/machinery/power/apc{dir = 1.9; pixel_y = 10}", .ofs_x = 0, .ofs_y = 23},
      // A diagonal, a huge number or a text leave the map's offsets.
      {.prefab = "/obj/machinery/power/apc{dir = 6; pixel_x = 10}", .ofs_x = 10, .ofs_y = 0},
      {.prefab = "/obj/machinery/power/apc{dir = 1e10; pixel_x = 10}", .ofs_x = 10, .ofs_y = 0},
      {.prefab = "/obj/machinery/power/apc{dir = \"1\"; pixel_y = 10}", .ofs_x = 0, .ofs_y = 10},
  };
  const std::vector<std::string_view> states{"apc", "apcox-1", "apco3-2", "apco0-3", "apco1-3", "apco2-3", "term"};
  for (const Case& c : cases) {
    std::vector<PlacedSprite> list = on_tile(c.prefab);
    // The APC keeps its plane -1 here; the terminal, on plane 0, comes after it.
    ASSERT_EQ(list.size(), states.size()) << c.prefab;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
      EXPECT_EQ(list[i].sprite.icon_state, states[i]) << c.prefab;
      EXPECT_EQ(list[i].sprite.ofs_x, c.ofs_x) << c.prefab << " " << states[i];
      EXPECT_EQ(list[i].sprite.ofs_y, c.ofs_y) << c.prefab << " " << states[i];
    }
    // The terminal has its own type's offsets.
    EXPECT_EQ(list.back().sprite.icon_state, "term") << c.prefab;
    EXPECT_EQ(list.back().sprite.ofs_x, 2) << c.prefab;
    EXPECT_EQ(list.back().sprite.ofs_y, 0) << c.prefab;
  }
  // Only APCs move.
  EXPECT_EQ(on_tile("/obj/machinery/power/apcx{dir = 1; pixel_y = 10}").at(0).sprite.ofs_y, 10);
  EXPECT_EQ(on_tile("/obj/machinery/power/apcx{dir = 1; pixel_y = 10}").size(), 1u);
}

TEST_F(OverlaysPass, TheTerminalIsBuiltFromItsTypeUnderTheApc) {
  for (bool fancy : {false, true}) {
    if (fancy) {
      use_passes({"overlays", "fancy-layers"});
    } else {
      use_passes({"overlays"});
    }
    std::vector<PlacedSprite> list = on_tile("/obj/machinery/power/apc{dir = 8; color = \"red\"}");
    auto terminal =
        std::find_if(list.begin(), list.end(), [](const PlacedSprite& p) { return p.sprite.icon_state == "term"; });
    ASSERT_NE(terminal, list.end()) << "fancy " << fancy;
    EXPECT_EQ(terminal->sprite.icon, "power.dmi");
    // Plane 0 and -3.5 whatever the type declares, the APC's direction, none of its colour.
    EXPECT_EQ(terminal->sprite.plane, 0);
    EXPECT_EQ(terminal->sprite.layer, (Layer{-4, 32768}));
    EXPECT_EQ(terminal->sprite.dir, Dir::West);
    EXPECT_EQ(terminal->sprite.color, sprite::OPAQUE_WHITE);
    // The APC's plane -1 puts it first; with fancy layers it is on plane 0 too, over its terminal.
    EXPECT_EQ(terminal == list.begin(), fancy);
    EXPECT_EQ(terminal == list.end() - 1, !fancy);
  }
}

TEST_F(OverlaysPass, AnEnvironmentWithoutTerminalsDrawsNone) {
  code(
      "/atom\n\ticon = 'o.dmi'\n"
      "/obj/machinery/power/apc\n\ticon_state = \"apc\"\n");
  use_passes({"overlays"});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::vector<std::string> got = states_on_tile("/obj/machinery/power/apc{dir = 1}");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(got, (std::vector<std::string>{"o.dmi:apc", "o.dmi:apcox-1", "o.dmi:apco3-2", "o.dmi:apco0-3",
                                           "o.dmi:apco1-3", "o.dmi:apco2-3"}));
}

TEST_F(OverlaysPass, AnApcDrawnOnItsWallOverItsTerminal) {
  constexpr Pixel RED{255, 0, 0, 255};
  constexpr Pixel GREEN{0, 255, 0, 255};
  constexpr Pixel CLEAR{0, 0, 0, 0};
  std::vector<test_support::StateImages> states{{"apc", quillet::dmi::Dirs::One, {flat(32, 32, RED)}}};
  for (std::string_view light : {"apcox-1", "apco3-2", "apco0-3", "apco1-3", "apco2-3"}) {
    states.push_back({std::string(light), quillet::dmi::Dirs::One, {flat(32, 32, CLEAR)}});
  }
  icon("o.dmi", 32, 32, states);
  icon("power.dmi", 32, 32, {{"term", quillet::dmi::Dirs::One, {flat(32, 32, GREEN)}}});
  use_passes({"overlays", "fancy-layers"});
  // The APC faces east: it is drawn 24 pixels into the eastern tile, over its terminal, which
  // stays 2 pixels east of its own tile.
  map_of("\"a\" = (/obj/machinery/power/apc{dir = 4})\n\"e\" = ()\n", {"ae"});
  image::Image image = render_all();
  struct Probe {
    std::uint32_t x;
    Pixel expected;
  };
  for (const Probe& p :
       {Probe{1, CLEAR}, Probe{2, GREEN}, Probe{23, GREEN}, Probe{24, RED}, Probe{55, RED}, Probe{56, CLEAR}}) {
    EXPECT_EQ(pixel(image, p.x, 16), p.expected) << "x " << p.x;
  }
}

}  // namespace
}  // namespace tessmap::render_passes
