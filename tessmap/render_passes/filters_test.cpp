// The filter passes: space, areas and invisible objects left out, and the network-only and nanomap
// views, by their answers on tiny trees and by what a render of a small map draws.

#include "tessmap/render_passes/filters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/constants/constants.hpp"
#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap::render_passes {
namespace {

using quillet::constants::Constant;
using quillet::dmi::Dirs;
using test::flat;
using test::Pixel;
using test::pixel;

// A probe must match all four channels, so a pixel passes as clear when its colour is zero as well
// as its alpha.
constexpr Pixel CLEAR{0, 0, 0, 0};
// The floor, template, thing and balloon frames all share this grey, so a pixel cannot tell them
// apart; the tests compare icon states for that.
constexpr Pixel GREY{90, 90, 90, 255};
// Both the pipe stripe and the space icon use this blue. A test that mixed pipes with space tiles
// could not tell from a pixel which of them it hit.
constexpr Pixel BLUE{0, 0, 200, 255};
constexpr Pixel YELLOW{230, 230, 0, 255};

// A horizontal stripe across the middle of a frame, clear elsewhere: what a cable or pipe looks
// like, so that a probe off the stripe sees what lies below it.
image::Image stripe(Pixel colour) {
  // The loop below writes the stripe's rows and no others, so the rest of the frame stays as the
  // new image starts out, which has to be clear for probes off the stripe.
  image::Image image(32, 32);
  // Rows 14 to 17 are the middle four of 32 and mirror onto themselves (31 - 14 = 17), so the
  // stripe stays put even if rows are counted from the bottom. A probe at y 15 hits it and one at
  // y 3 misses.
  for (std::uint32_t y = 14; y < 18; ++y)
    for (std::uint32_t x = 0; x < 32; ++x) std::copy(colour.begin(), colour.end(), image.row(y).begin() + x * 4);
  return image;
}

// Several types come in near pairs, such as cable and cables, pipe and pipes, item and itemstack,
// mapping_helpers and mapping_helpersx. The longer name begins with the same letters but is no
// subtype, so a filter that compared bare text instead of whole path segments would fail on it.
// Subtypes without vars of their own, such as cable/yellow, take their icon and state from the
// parent.
constexpr std::string_view GAME =
    "/turf\n"
    "\ticon = 'icons/test.dmi'\n"
    "\ticon_state = \"floor\"\n"
    "/turf/open/floor\n"
    "/turf/template_noop\n"
    "\ticon_state = \"template\"\n"
    "/turf/open/space\n"
    "\ticon = 'icons/turf/space.dmi'\n"
    "\ticon_state = \"space\"\n"
    "/turf/open/space/basic\n"
    // A space turf drawn from another icon, which only the type test removes.
    "/turf/open/space/painted\n"
    "\ticon = 'icons/test.dmi'\n"
    "\ticon_state = \"template\"\n"
    // Not space, but drawn from the space icon, which only the sprite test removes.
    "/turf/open/rift\n"
    "\ticon = 'icons/turf/space.dmi'\n"
    "\ticon_state = \"space\"\n"
    "/area\n"
    "\ticon = 'icons/test.dmi'\n"
    "\ticon_state = \"area\"\n"
    "/area/station\n"
    "/obj\n"
    "\ticon = 'icons/test.dmi'\n"
    "\ticon_state = \"thing\"\n"
    "/obj/structure/cable\n"
    "\ticon_state = \"cable\"\n"
    "/obj/structure/cable/yellow\n"
    "/obj/structure/cables\n"
    "/obj/machinery/atmospherics/pipe\n"
    "\ticon_state = \"pipe\"\n"
    "/obj/machinery/atmospherics/pipe/simple\n"
    "/obj/machinery/atmospherics/pipes\n"
    "/obj/item\n"
    "/obj/item/tool\n"
    "/obj/itemstack\n"
    "/obj/ghost\n"
    "\tinvisibility = 101\n"
    "/obj/effect/mapping_helpers\n"
    "/obj/effect/mapping_helpers/airlock\n"
    "/obj/effect/mapping_helpersx\n"
    "/obj/item/toy/syndicateballoon\n"
    "\ticon = 'icons/obj/items_and_weapons.dmi'\n"
    "\ticon_state = \"syndballoon\"\n"
    "/obj/item/toy/syndicateballoon/fancy\n"
    "/obj/item/toy/marker\n"
    "\ticon = 'icons/obj/items_and_weapons.dmi'\n"
    "\ticon_state = \"syndballoon\"\n";

// The tests build up state in the fixture: use_passes picks the passes, drawn_states then loads a
// one-tile map and lists its sprites, and render_all afterwards draws that same map with the same
// passes. Calling render_all before any map is loaded would leave it without the tile the test
// means.
class Filters : public test::PassFixture {
 protected:
  void SetUp() override {
    // The area frame is translucent (alpha 60) while the floor and thing frames are opaque, so an
    // area left on an otherwise empty tile still shows up as a pixel that is not clear.
    icon("icons/test.dmi", 32, 32,
         {{"floor", Dirs::One, {flat(32, 32, GREY)}},
          {"template", Dirs::One, {flat(32, 32, GREY)}},
          {"area", Dirs::One, {flat(32, 32, Pixel{10, 10, 10, 60})}},
          {"thing", Dirs::One, {flat(32, 32, GREY)}},
          {"cable", Dirs::One, {stripe(YELLOW)}},
          {"pipe", Dirs::One, {stripe(BLUE)}}});
    // The path has to be exactly the one HideSpace::sprite_filter compares with, or the rift case
    // would keep its sprite.
    icon("icons/turf/space.dmi", 32, 32, {{"space", Dirs::One, {flat(32, 32, BLUE)}}});
    icon("icons/obj/items_and_weapons.dmi", 32, 32, {{"syndballoon", Dirs::One, {flat(32, 32, GREY)}}});
    code(GAME);
  }

  // Looks a type up in the fixture's current tree, so a test that loads other code must do that
  // first. An ASSERT cannot be used in a function that returns a value; a missing path is
  // therefore recorded as a failure and the root stands in, which lets the test run on without
  // reading an empty optional.
  quillet::objtree::TypeRef type(std::string_view path) {
    auto found = tree.find_type(path);
    EXPECT_TRUE(found.has_value()) << path;
    return found ? *found : tree.root();
  }

  // The states of the sprites that a render of a one-tile map holding `prefabs` draws, in order.
  std::vector<std::string_view> drawn_states(const std::string& prefabs) {
    // Each call loads a new map: one key, "a", holding the prefabs, and a grid of that single key.
    // The passes chosen by the last use_passes call stay in force.
    map_of("\"a\" = (" + prefabs + ")\n", {"a"});
    std::vector<std::string_view> states;
    for (const minimap::PlacedSprite& p : sprites()) states.push_back(p.sprite.icon_state);
    return states;
  }
};

using States = std::vector<std::string_view>;

// A configuration that hides these type-path prefixes.
quillet::config::MapRenderer hiding(std::vector<std::string> entries) {
  // All other settings keep their defaults, so a pass configured from this sees nothing but the
  // prefixes.
  quillet::config::MapRenderer config;
  config.hide_invisible = std::move(entries);
  return config;
}

TEST_F(Filters, HideSpaceLeavesSpaceAndTemplateTilesTransparent) {
  struct Case {
    const char* prefabs;
    States drawn;
  };
  // Between them the cases reach each of the pass's three methods. A template is first swapped for
  // /turf/open/space by expand, and that new atom has to be removed in turn; the painted turf
  // falls to late_filter and the rift to sprite_filter.
  const Case cases[] = {
      {.prefabs = "/turf/template_noop", .drawn = {}},
      {.prefabs = "/turf/open/space", .drawn = {}},
      {.prefabs = "/turf/open/space/basic", .drawn = {}},
      // The type test alone: this space turf has an icon of its own.
      {.prefabs = "/turf/open/space/painted", .drawn = {}},
      // The sprite test alone: not space, but drawn from the space icon.
      {.prefabs = "/turf/open/rift", .drawn = {}},
      {.prefabs = "/turf/open/floor", .drawn = {"floor"}},
      // What stands on a space tile is still drawn.
      {.prefabs = "/turf/open/space,/obj/structure/cable", .drawn = {"cable"}},
  };
  for (const Case& c : cases) {
    use_passes({});
    // The control run: a misspelt path or a missing icon state would also draw nothing, and the
    // empty lists expected below would then pass without the filter doing any work.
    EXPECT_FALSE(drawn_states(c.prefabs).empty()) << c.prefabs << ": drawn without the pass";
    use_passes({"hide-space"});
    EXPECT_EQ(drawn_states(c.prefabs), c.drawn) << c.prefabs;
    // Tiles that keep a sprite are skipped here, because their corner depends on the frame: the
    // floor fills it, while the cable's stripe leaves it clear.
    if (c.drawn.empty()) {
      EXPECT_EQ(pixel(render_all(), 0, 0), CLEAR) << c.prefabs;
    }
  }
}

TEST_F(Filters, HideSpaceTurnsATemplateIntoAPlainSpaceAtom) {
  HideSpace pass;
  std::vector<Atom> output;
  quillet::constants::PopVars vars;
  // A var set on the map's template, there to show whether the replacement takes it over. It must
  // not, as the checks on the prefab and sprite below confirm.
  vars.insert({"icon_state", Constant::string("kept?")});
  // False means the template itself is not kept; what replaces it, if anything, is in the output
  // list.
  EXPECT_FALSE(pass.expand(Atom(&vars, type("/turf/template_noop")), tree, output));
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output[0].type->path, "/turf/open/space");
  // The new atom is built from the type alone, so it has no prefab vars.
  EXPECT_EQ(output[0].prefab, nullptr);
  EXPECT_EQ(output[0].sprite, Sprite{});

  // expand appends and does not clear the list, so the earlier space atom would spoil the empty
  // check below.
  output.clear();
  EXPECT_TRUE(pass.expand(Atom(type("/turf/open/floor")), tree, output));
  // A real space turf passes through expand untouched; late_filter is what drops it.
  EXPECT_TRUE(pass.expand(Atom(type("/turf/open/space")), tree, output));
  EXPECT_TRUE(output.empty());
}

TEST_F(Filters, HideSpaceWithoutASpaceTypeDropsTheTemplateQuietly) {
  // Replaces the tree from SetUp with one that has no /turf/open/space, while the icons registered
  // there stay usable. The lookup in expand then finds nothing, and the template is dropped with
  // no atom added.
  code(
      "/turf\n\ticon = 'icons/test.dmi'\n\ticon_state = \"floor\"\n/turf/template_noop\n/obj/thing\n"
      "\ticon = 'icons/test.dmi'\n\ticon_state = \"thing\"\n");
  HideSpace pass;
  std::vector<Atom> output;
  EXPECT_FALSE(pass.expand(Atom(type("/turf/template_noop")), tree, output));
  EXPECT_TRUE(output.empty());

  use_passes({"hide-space"});
  // Capture starts after the passes are chosen and covers the map load and the sprite list, so a
  // complaint about the missing type on either stream fails the test.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The object sharing the tile must survive: losing the turf does not lose the rest of the tile.
  EXPECT_EQ(drawn_states("/turf/template_noop,/obj/thing"), States{"thing"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Filters, PathFilters) {
  const HideAreas hide_areas;
  const HideInvisible hide_invisible;
  const NanoMaps nanomaps;
  struct Case {
    // A base pointer lets one table hold three different passes. path_filter gets bare text, with
    // no atom or tree, so the paths need not exist in the game code: /mobile and /datum/thing do
    // not.
    const RenderPass* pass;
    std::string_view path;
    bool keep;
  };
  const Case cases[] = {
      {.pass = &hide_areas, .path = "/area", .keep = false},
      {.pass = &hide_areas, .path = "/area/station", .keep = false},
      {.pass = &hide_areas, .path = "/areas", .keep = true},
      {.pass = &hide_areas, .path = "/turf/open/floor", .keep = true},
      {.pass = &hide_areas, .path = "", .keep = true},
      // Dropped by path, whether or not the game defines them.
      {.pass = &hide_invisible, .path = "/obj/effect/spawner/xmastree", .keep = false},
      {.pass = &hide_invisible, .path = "/obj/effect/spawner/xmastree/tall", .keep = false},
      {.pass = &hide_invisible, .path = "/obj/effect/spawner/xmastrees", .keep = true},
      {.pass = &hide_invisible, .path = "/obj/effect/spawner", .keep = true},
      {.pass = &nanomaps, .path = "/turf/open/floor", .keep = true},
      {.pass = &nanomaps, .path = "/area/station", .keep = true},
      {.pass = &nanomaps, .path = "/datum/thing", .keep = true},
      {.pass = &nanomaps, .path = "/obj/structure/lattice", .keep = true},
      {.pass = &nanomaps, .path = "/obj/structure/lattice/catwalk", .keep = true},
      {.pass = &nanomaps, .path = "/obj/effect/spawner/window", .keep = true},
      {.pass = &nanomaps, .path = "/obj/effect/spawner/window/reinforced", .keep = true},
      {.pass = &nanomaps, .path = "/obj/effect/spawner/windows", .keep = false},
      {.pass = &nanomaps, .path = "/obj/structure/table", .keep = false},
      {.pass = &nanomaps, .path = "/obj", .keep = false},
      {.pass = &nanomaps, .path = "/mob", .keep = false},
      {.pass = &nanomaps, .path = "/mob/living", .keep = false},
      {.pass = &nanomaps, .path = "/mobile", .keep = true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pass->path_filter(c.path), c.keep) << c.path;
}

TEST_F(Filters, AreasAndChristmasTreesNeverReachTheRender) {
  // The tree spawner is not defined: without the pass it is a bad path, with it nothing is said.
  const std::string prefabs = "/obj/effect/spawner/xmastree,/turf/open/floor,/area/station";
  use_passes({});
  testing::internal::CaptureStdout();
  // The area is listed last in the prefabs but comes first here, since the list follows drawing
  // order.
  EXPECT_EQ(drawn_states(prefabs), (States{"area", "floor"}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "bad path: /obj/effect/spawner/xmastree\n");

  // Each pass removes one thing: hide-areas the area, hide-invisible the spawner. The message is
  // gone because the spawner's path is rejected before its type is looked up.
  use_passes({"hide-areas", "hide-invisible"});
  testing::internal::CaptureStdout();
  EXPECT_EQ(drawn_states(prefabs), States{"floor"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Filters, HideInvisibleConfiguredPrefixes) {
  struct Case {
    std::vector<std::string> entries;
    std::string_view path;
    bool keep;
  };
  // The entries are tried with and without a trailing slash, and both must act alike. "/obj/item"
  // becomes "/obj/item/", which covers /obj/item itself and /obj/item/tool but not /obj/itemstack.
  const Case cases[] = {
      {.entries = {"/obj/item"}, .path = "/obj/item", .keep = false},
      {.entries = {"/obj/item"}, .path = "/obj/item/tool", .keep = false},
      {.entries = {"/obj/item"}, .path = "/obj/itemstack", .keep = true},
      {.entries = {"/obj/item/"}, .path = "/obj/item", .keep = false},
      {.entries = {"/obj/item/"}, .path = "/obj/item/tool", .keep = false},
      {.entries = {"/obj/item/"}, .path = "/obj/itemstack", .keep = true},
      {.entries = {"/obj/item/tool", "/obj/structure"}, .path = "/obj/item", .keep = true},
      {.entries = {"/obj/item/tool", "/obj/structure"}, .path = "/obj/structure/cable", .keep = false},
      // An empty entry is the root's prefix: everything goes.
      {.entries = {""}, .path = "/obj/itemstack", .keep = false},
      {.entries = {""}, .path = "/turf/open/floor", .keep = false},
      {.entries = {}, .path = "/obj/item", .keep = true},
  };
  for (const Case& c : cases) {
    // A fresh pass for each case, so that the prefixes of one row cannot hide the atom of the
    // next.
    HideInvisible pass;
    pass.configure(hiding(c.entries));
    EXPECT_EQ(pass.early_filter(Atom(type(c.path)), tree), c.keep) << c.path << " with " << c.entries.size();
  }

  // A second configuration replaces the first.
  HideInvisible pass;
  pass.configure(hiding({"/obj/item"}));
  pass.configure(hiding({"/obj/structure"}));
  // Had the second call added to the prefixes, /obj/item would still be hidden here.
  EXPECT_TRUE(pass.early_filter(Atom(type("/obj/item")), tree));
  EXPECT_FALSE(pass.early_filter(Atom(type("/obj/structure/cable")), tree));
}

TEST_F(Filters, HideInvisibleByVarsHelpersAndBalloons) {
  struct Case {
    const char* name;
    std::string_view path;
    std::vector<std::pair<std::string, Constant>> vars;
    bool keep;
  };
  // The limit is strict: 60 stays, while 60.5 and 61 go. The string "61" is not converted to a
  // number, so it hides nothing. For the marker, icon and state must both match before it is
  // dropped; changing either one keeps it, and each may be a string or a resource.
  const Case cases[] = {
      {.name = "invisibility 61", .path = "/obj/item", .vars = {{"invisibility", Constant::number(61)}}, .keep = false},
      {.name = "invisibility 60", .path = "/obj/item", .vars = {{"invisibility", Constant::number(60)}}, .keep = true},
      {.name = "invisibility 60.5",
       .path = "/obj/item",
       .vars = {{"invisibility", Constant::number(60.5f)}},
       .keep = false},
      {.name = "invisibility \"61\"",
       .path = "/obj/item",
       .vars = {{"invisibility", Constant::string("61")}},
       .keep = true},
      {.name = "invisibility NaN",
       .path = "/obj/item",
       .vars = {{"invisibility", Constant::number(std::numeric_limits<float>::quiet_NaN())}},
       .keep = true},
      {.name = "invisibility from the type", .path = "/obj/ghost", .vars = {}, .keep = false},
      {.name = "the prefab makes it seen",
       .path = "/obj/ghost",
       .vars = {{"invisibility", Constant::number(0)}},
       .keep = true},
      {.name = "mapping helper", .path = "/obj/effect/mapping_helpers", .vars = {}, .keep = false},
      {.name = "mapping helper subtype", .path = "/obj/effect/mapping_helpers/airlock", .vars = {}, .keep = false},
      {.name = "not a mapping helper", .path = "/obj/effect/mapping_helpersx", .vars = {}, .keep = true},
      {.name = "the balloon", .path = "/obj/item/toy/syndicateballoon", .vars = {}, .keep = true},
      {.name = "a balloon subtype", .path = "/obj/item/toy/syndicateballoon/fancy", .vars = {}, .keep = true},
      {.name = "another type with the balloon's look", .path = "/obj/item/toy/marker", .vars = {}, .keep = false},
      {.name = "the icon as a string",
       .path = "/obj/item/toy/marker",
       .vars = {{"icon", Constant::string("icons/obj/items_and_weapons.dmi")}},
       .keep = false},
      {.name = "the state as a resource",
       .path = "/obj/item/toy/marker",
       .vars = {{"icon_state", Constant::resource("syndballoon")}},
       .keep = false},
      {.name = "the marker in another state",
       .path = "/obj/item/toy/marker",
       .vars = {{"icon_state", Constant::string("balloon")}},
       .keep = true},
      {.name = "the marker from another icon",
       .path = "/obj/item/toy/marker",
       .vars = {{"icon", Constant::resource("icons/obj/toys.dmi")}},
       .keep = true},
      {.name = "the balloon in another state",
       .path = "/obj/item/toy/syndicateballoon",
       .vars = {{"icon_state", Constant::string("deflated")}},
       .keep = true},
  };
  // Left unconfigured, so it has no prefixes and the result comes from the vars, the helper path
  // or the balloon check alone. early_filter is const, so one pass can serve every case.
  HideInvisible pass;
  for (const Case& c : cases) {
    // The atom takes the address of these vars, so they have to outlive it. With none given, the
    // type's own value is read: /obj/ghost has invisibility 101 and is dropped.
    quillet::constants::PopVars vars;
    for (const auto& [name, value] : c.vars) vars.insert({name, value});
    EXPECT_EQ(pass.early_filter(Atom(&vars, type(c.path)), tree), c.keep) << c.name;
  }
}

TEST_F(Filters, NetworkViewsKeepOnlyTheirOwnAtoms) {
  const HideSpace hide_space;
  const OnlyPowernet wires;
  const OnlyPipenet pipes;
  const OnlyWiresAndPipes both;
  struct Case {
    std::string_view path;
    // One expected answer for each pass, named after the variables above; true means the atom is
    // kept.
    bool space, wires, pipes, both;
  };
  // The template row is kept by hide-space here, because late_filter tests for space turfs alone
  // and templates are dealt with in expand.
  const Case cases[] = {
      {.path = "/obj/structure/cable", .space = true, .wires = true, .pipes = false, .both = true},
      {.path = "/obj/structure/cable/yellow", .space = true, .wires = true, .pipes = false, .both = true},
      {.path = "/obj/structure/cables", .space = true, .wires = false, .pipes = false, .both = false},
      {.path = "/obj/machinery/atmospherics/pipe", .space = true, .wires = false, .pipes = true, .both = true},
      {.path = "/obj/machinery/atmospherics/pipe/simple", .space = true, .wires = false, .pipes = true, .both = true},
      {.path = "/obj/machinery/atmospherics/pipes", .space = true, .wires = false, .pipes = false, .both = false},
      {.path = "/turf/open/floor", .space = true, .wires = false, .pipes = false, .both = false},
      {.path = "/turf/open/space", .space = false, .wires = false, .pipes = false, .both = false},
      {.path = "/turf/open/space/basic", .space = false, .wires = false, .pipes = false, .both = false},
      {.path = "/turf/template_noop", .space = true, .wires = false, .pipes = false, .both = false},
      {.path = "/area/station", .space = true, .wires = false, .pipes = false, .both = false},
  };
  for (const Case& c : cases) {
    Atom atom(type(c.path));
    EXPECT_EQ(hide_space.late_filter(atom, tree), c.space) << c.path << " hide-space";
    EXPECT_EQ(wires.late_filter(atom, tree), c.wires) << c.path << " only-powernet";
    EXPECT_EQ(pipes.late_filter(atom, tree), c.pipes) << c.path << " only-pipenet";
    EXPECT_EQ(both.late_filter(atom, tree), c.both) << c.path << " only-wires-and-pipes";
  }
}

TEST_F(Filters, NetworkViewsDrawOnATransparentBackground) {
  struct Case {
    std::string_view pass;
    States drawn;
    Pixel on_stripe;
  };
  // The cable and pipe stripes cover the same rows, so with both kept the probe sees whichever is
  // drawn last: blue shows that the pipe lies over the cable.
  const Case cases[] = {
      {.pass = "only-powernet", .drawn = {"cable"}, .on_stripe = YELLOW},
      {.pass = "only-pipenet", .drawn = {"pipe"}, .on_stripe = BLUE},
      {.pass = "only-wires-and-pipes", .drawn = {"cable", "pipe"}, .on_stripe = BLUE},
  };
  const std::string prefabs = "/obj/structure/cable,/obj/machinery/atmospherics/pipe/simple,/turf/open/floor,/area";
  for (const Case& c : cases) {
    use_passes({c.pass});
    States drawn = drawn_states(prefabs);
    // Sorted so that the comparison is about which sprites are kept, not their order; the lists in
    // the table must therefore be in text order, "cable" before "pipe".
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, c.drawn) << c.pass;
    image::Image image = render_all();
    // Row 3 is off the stripe, so a floor or area that slipped through would show here.
    EXPECT_EQ(pixel(image, 3, 3), CLEAR) << c.pass;
    EXPECT_EQ(pixel(image, 3, 15), c.on_stripe) << c.pass;
  }
  // Without a view the floor shows around the stripes.
  use_passes({});
  // The last map is still loaded. The match is exact although the tile also has a translucent
  // area, because the opaque floor is drawn over it.
  EXPECT_EQ(pixel(render_all(), 3, 3), GREY);
}

}  // namespace
}  // namespace tessmap::render_passes
