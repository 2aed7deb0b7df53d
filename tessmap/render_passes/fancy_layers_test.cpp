// Fancy layers: plane 0 for every sprite, the built-in and configured layer rules, and the
// above-ground parts of vents and scrubbers.

#include "tessmap/render_passes/fancy_layers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/config/config.hpp"
#include "quillet/constants/constants.hpp"
#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap::render_passes {
namespace {

using quillet::constants::Constant;
using test::flat;
using test::Pixel;
using test::pixel;

// A layer's parts as numbers, so that a failure prints them.
std::pair<int, int> parts(Layer layer) { return {layer.whole, layer.fraction}; }

// What the render list says of a sprite: its state, layer and plane.
std::string drawn(const minimap::PlacedSprite& p) {
  return fmt::format("{} {}:{} p{}", p.sprite.icon_state, p.sprite.layer.whole, p.sprite.layer.fraction,
                     p.sprite.plane);
}

// A layer no rule gives, to see that a sprite kept its own.
constexpr Layer OWN{9, 1};

TEST(ApplyFancyLayer, BuiltInRulesInOrder) {
  struct Case {
    std::string_view path;
    Layer expected;
  };
  const Case cases[] = {
      {.path = "/turf/open/floor/plating", .expected = {-10, 0}},
      {.path = "/turf/open/floor/plating/airless", .expected = {-10, 0}},
      {.path = "/turf/open/space", .expected = {-10, 0}},
      {.path = "/turf/open/space/basic", .expected = {-10, 0}},
      {.path = "/turf/closed/mineral/iron", .expected = {-3, 0}},
      {.path = "/turf/open/floor/carpet", .expected = {-2, 0}},
      {.path = "/turf/closed/wall", .expected = {-2, 0}},
      {.path = "/turf/open/lava", .expected = {-10, 0}},
      {.path = "/turf", .expected = {-10, 0}},
      {.path = "/obj/effect/turf_decal/stripes", .expected = {-1, 0}},
      {.path = "/obj/structure/disposalpipe/segment", .expected = {-6, 0}},
      {.path = "/obj/machinery/atmospherics/pipe/simple", .expected = {-5, 0}},
      // "visible" anywhere in the path keeps a pipe above the floor at its own layer; the later
      // rows do not match it either.
      {.path = "/obj/machinery/atmospherics/pipe/simple/visible", .expected = OWN},
      {.path = "/obj/machinery/atmospherics/pipe/heat_exchanging/invisible", .expected = OWN},
      {.path = "/obj/structure/cable/yellow", .expected = {-4, 0}},
      {.path = "/obj/machinery/power/terminal", .expected = {-4, 32768}},
      {.path = "/obj/structure/lattice/catwalk", .expected = {-8, 0}},
      {.path = "/obj/machinery/navbeacon", .expected = {-3, 0}},
      // Paths that only begin with the same letters, and paths no rule names.
      {.path = "/obj/structure/cables", .expected = OWN},
      {.path = "/turfs", .expected = OWN},
      {.path = "/obj/item/wrench", .expected = OWN},
  };
  for (const Case& c : cases) {
    Sprite sprite;
    sprite.plane = 7;
    sprite.layer = OWN;
    apply_fancy_layer({}, c.path, sprite);
    // The plane goes to 0 whether or not a rule matched.
    EXPECT_EQ(sprite.plane, 0) << c.path;
    EXPECT_EQ(parts(sprite.layer), parts(c.expected)) << c.path;
  }
}

TEST(ApplyFancyLayer, ConfiguredRulesComeFirst) {
  const std::vector<LayerRule> configured{{"/turf", Layer{3, 32768}}, {"/obj/rug/", Layer{1, 0}}};
  struct Case {
    std::string_view path;
    Layer expected;
  };
  const Case cases[] = {
      // "/turf" takes every row of the turfs.
      {.path = "/turf/open/floor/plating", .expected = {3, 32768}},
      {.path = "/turf/open/space", .expected = {3, 32768}},
      {.path = "/turf/closed/mineral", .expected = {3, 32768}},
      {.path = "/turf/closed/wall", .expected = {3, 32768}},
      {.path = "/obj/rug/red", .expected = {1, 0}},
      // Matching no configured rule, a path falls through to the built-in ones.
      {.path = "/obj/structure/cable", .expected = {-4, 0}},
      {.path = "/obj/rugs", .expected = OWN},
  };
  for (const Case& c : cases) {
    Sprite sprite;
    sprite.layer = OWN;
    apply_fancy_layer(configured, c.path, sprite);
    EXPECT_EQ(parts(sprite.layer), parts(c.expected)) << c.path;
  }
}

class FancyLayersRender : public test::PassFixture {
 protected:
  void SetUp() override {
    code(
        "/atom\n\ticon = 'icons/f.dmi'\n"
        "/turf/open/floor\n\ticon_state = \"green\"\n"
        "/turf/open/floor/plating\n"
        "/turf/closed/wall\n"
        "/obj/item\n"
        "/obj/item/pen\n"
        "/obj/item/toy/balloon\n\ticon_state = \"yellow\"\n"
        "/obj/structure/cable\n\ticon_state = \"red\"\n\tlayer = 10\n"
        "/obj/effect/turf_decal\n\ticon_state = \"blue\"\n\tlayer = 1\n"
        "/obj/thing\n\ticon_state = \"yellow\"\n\tplane = 5\n\tlayer = -100\n"
        "/obj/machinery/atmospherics/components/unary/vent_pump\n"
        "\ticon_state = \"vent_map_on-2\"\n\tlayer = 2.25\n"
        "/obj/machinery/atmospherics/components/unary/vent_scrubber\n"
        "\ticon_state = \"scrub_map-5\"\n\tlayer = 2.5\n"
        "/obj/machinery/atmospherics/components/binary/pump\n\ticon_state = \"vent_map-1\"\n");
  }

  // The render list of one tile holding `prefabs`.
  std::vector<std::string> drawn_on_tile(const std::string& prefabs) {
    map_of("\"a\" = (" + prefabs + ")\n", {"a"});
    std::vector<std::string> out;
    for (const minimap::PlacedSprite& p : sprites()) out.push_back(drawn(p));
    return out;
  }
};

TEST_F(FancyLayersRender, ConfiguredLayersLongestPathFirst) {
  quillet::config::MapRenderer config;
  // Three nested paths: whatever order the configuration's map gives them, the deepest wins.
  config.fancy_layers = {{"/obj", 7.0f},
                         {"/obj/item/toy", -1.25f},
                         {"/obj/item", 1.0f},
                         {"/turf", 3.5f},
                         {"/obj/nowhere", std::numeric_limits<float>::quiet_NaN()}};
  use_passes({"fancy-layers"}, config);
  struct Case {
    std::string prefab;
    std::string expected;
  };
  const Case cases[] = {
      {.prefab = "/obj/item/toy/balloon", .expected = "yellow -2:49152 p0"},
      {.prefab = "/obj/item/pen", .expected = " 1:0 p0"},
      {.prefab = "/obj/item", .expected = " 1:0 p0"},
      // The configured "/obj" comes before the cable's built-in row.
      {.prefab = "/obj/structure/cable", .expected = "red 7:0 p0"},
      {.prefab = "/turf/open/floor/plating", .expected = "green 3:32768 p0"},
      {.prefab = "/turf/closed/wall", .expected = " 3:32768 p0"},
  };
  for (const Case& c : cases) EXPECT_EQ(drawn_on_tile(c.prefab), std::vector<std::string>{c.expected}) << c.prefab;

  // A NaN configured number is layer 0.
  config.fancy_layers = {{"/obj/item", std::numeric_limits<float>::quiet_NaN()}};
  use_passes({"fancy-layers"}, config);
  EXPECT_EQ(drawn_on_tile("/obj/item/pen"), std::vector<std::string>{" 0:0 p0"});
}

TEST_F(FancyLayersRender, VentsAndScrubbersSplitAboveAndBelowTheFloor) {
  use_passes({"fancy-layers"});
  struct Case {
    std::string prefab;
    std::vector<std::string> expected;
  };
  const std::string unary = "/obj/machinery/atmospherics/components/unary/";
  const Case cases[] = {
      // Its own sprite under the floor; the part above at the layer its var gives.
      {.prefab = unary + "vent_pump", .expected = {"vent_map_on-2 -5:0 p0", "vent_out 2:16384 p0"}},
      {.prefab = unary + "vent_pump{icon_state = \"vent_map_on-5\"}", .expected = {"vent_map_on-5 2:16384 p0"}},
      {.prefab = unary + "vent_pump{icon_state = \"vent_map_siphon_on-4\"}",
       .expected = {"vent_map_siphon_on-4 -5:0 p0", "vent_in 2:16384 p0"}},
      // The prefab's state decides, not the type's.
      {.prefab = unary + "vent_scrubber{icon_state = \"scrub_map-3\"}",
       .expected = {"scrub_map-3 -5:0 p0", "scrub_off 2:32768 p0"}},
      {.prefab = unary + "vent_scrubber", .expected = {"scrub_map-5 2:32768 p0"}},
      {.prefab = unary + "vent_scrubber{icon_state = 3}", .expected = {" 2:32768 p0"}},
      // Only unary devices have an above-ground part.
      {.prefab = "/obj/machinery/atmospherics/components/binary/pump", .expected = {"vent_map-1 3:0 p0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(drawn_on_tile(c.prefab), c.expected) << c.prefab;
}

TEST_F(FancyLayersRender, TheRenderDrawsInTheGamesOrder) {
  constexpr Pixel RED{255, 0, 0, 255};
  constexpr Pixel GREEN{0, 255, 0, 255};
  constexpr Pixel BLUE{0, 0, 255, 255};
  constexpr Pixel YELLOW{255, 255, 0, 255};
  icon("icons/f.dmi", 32, 32,
       {{"red", quillet::dmi::Dirs::One, {flat(32, 32, RED)}},
        {"green", quillet::dmi::Dirs::One, {flat(32, 32, GREEN)}},
        {"blue", quillet::dmi::Dirs::One, {flat(32, 32, BLUE)}},
        {"yellow", quillet::dmi::Dirs::One, {flat(32, 32, YELLOW)}}});
  // West: a cable declared above a decal. East: a thing on a higher plane than its floor.
  map_of("\"a\" = (/obj/effect/turf_decal,/obj/structure/cable)\n\"b\" = (/turf/open/floor,/obj/thing)\n", {"ab"});
  struct Case {
    bool fancy;
    Pixel west;
    Pixel east;
  };
  const Case cases[] = {
      {.fancy = false, .west = RED, .east = YELLOW},
      // Cables go under decals, and with every plane at 0 the thing's low layer puts it under the floor.
      {.fancy = true, .west = BLUE, .east = GREEN},
  };
  for (const Case& c : cases) {
    if (c.fancy) {
      use_passes({"fancy-layers"});
    } else {
      use_passes({});
    }
    image::Image image = render_all();
    EXPECT_EQ(pixel(image, 10, 10), c.west) << "fancy " << c.fancy;
    EXPECT_EQ(pixel(image, 42, 10), c.east) << "fancy " << c.fancy;
  }
}

class UnaryAboveground : public ::testing::Test {
 protected:
  quillet::objtree::ObjectTree tree = test::tree_from_dm("/obj/machinery/atmospherics/components/unary/vent\n");

  std::optional<std::string_view> of(Constant icon_state) {
    quillet::constants::PopVars vars;
    vars.insert({"icon_state", std::move(icon_state)});
    Atom atom(&vars, *tree.find_type("/obj/machinery/atmospherics/components/unary/vent"));
    return FancyLayers::unary_aboveground(atom);
  }
};

TEST_F(UnaryAboveground, OnlyTheMapStatesOfOneToFour) {
  struct Case {
    std::string_view state;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {.state = "vent_map-1", .expected = "vent_off"},
      {.state = "vent_map-4", .expected = "vent_off"},
      {.state = "vent_map_on-3", .expected = "vent_out"},
      {.state = "vent_map_siphon_on-1", .expected = "vent_in"},
      {.state = "scrub_map-2", .expected = "scrub_off"},
      {.state = "scrub_map_on-4", .expected = "scrub_on"},
      {.state = "vent_map-0", .expected = std::nullopt},
      {.state = "vent_map-5", .expected = std::nullopt},
      {.state = "vent_map-10", .expected = std::nullopt},
      {.state = "vent_map", .expected = std::nullopt},
      {.state = "vent_map1", .expected = std::nullopt},
      {.state = "vent_map_off-1", .expected = std::nullopt},
      {.state = "Vent_map-1", .expected = std::nullopt},
      {.state = "-1", .expected = std::nullopt},
      {.state = "", .expected = std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(of(Constant::string(std::string(c.state))), c.expected) << c.state;
  // Only a string names a state.
  EXPECT_EQ(of(Constant::resource("vent_map-1")), std::nullopt);
  EXPECT_EQ(of(Constant::number(1)), std::nullopt);
  EXPECT_EQ(of(Constant::null()), std::nullopt);
}

}  // namespace
}  // namespace tessmap::render_passes
