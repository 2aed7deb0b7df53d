// Spawners and random replacement. The random pass draws from a generator seeded by the operating
// system, so its tests look at which results are possible and how many atoms come out, never at
// one draw: each asks for many draws and checks that every result lies in the expected set, and
// that every expected result turns up (at these counts a miss is astronomically unlikely).

#include "tessmap/render_passes/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap::render_passes {
namespace {

using quillet::dmi::Dirs;
using test::flat;
using test::Pixel;
using Paths = std::set<std::string>;

// Most tests call a pass directly on an atom made from a type in the tree below, and gather the
// outcomes of many rounds into sets that are compared whole, so an unexpected result fails just as
// a missing one does. The spawner types in this text are mostly one edge case each, picked out by
// path in the tests' case tables. The fixture loads icons and tree before each test; a test that
// needs other types calls code() again before it makes its atoms. The last test goes through a map
// and the render list instead, to show how expansion and drawing fit together.
constexpr std::string_view GAME =
    "/obj\n"
    "\ticon = 'icons/test.dmi'\n"
    "\ticon_state = \"thing\"\n"
    "/obj/item/a\n"
    "/obj/item/b\n"
    "/obj/item/c\n"
    "/obj/machinery/vending/snack\n"
    "/obj/machinery/vending/snack/random\n"
    "/obj/machinery/vending/snack/random/wide\n"
    "/obj/machinery/vending/snack/blue\n"
    "\ticon_state = \"blue\"\n"
    "/obj/machinery/vending/snack/orange\n"
    "\ticon_state = \"orange\"\n"
    "/obj/machinery/vending/snack/orange/big\n"
    "/obj/machinery/vending/cola\n"
    "/obj/machinery/vending/cola/random\n"
    "/obj/machinery/vending/cola/red\n"
    "/obj/item/bedsheet\n"
    "/obj/item/bedsheet/random\n"
    "/obj/item/bedsheet/blue\n"
    "/obj/effect/spawner/lootdrop\n"
    "\tvar/loot\n"
    "\tvar/lootcount = 1\n"
    "\tvar/lootdoubles = 1\n"
    "/obj/effect/spawner/lootdrop/three\n"
    "\tlootcount = 3\n"
    "\tlootdoubles = 0\n"
    "\tloot = list(/obj/item/a, /obj/item/b, /obj/item/c)\n"
    "/obj/effect/spawner/lootdrop/three_doubles\n"
    "\tlootcount = 3\n"
    "\tloot = list(/obj/item/a, /obj/item/b, /obj/item/c)\n"
    "/obj/effect/spawner/lootdrop/fraction\n"
    "\tlootcount = 2.9\n"
    "\tlootdoubles = 0\n"
    "\tloot = list(/obj/item/a, /obj/item/b, /obj/item/c)\n"
    "/obj/effect/spawner/lootdrop/repeated_key\n"
    "\tlootcount = 3\n"
    "\tlootdoubles = 0\n"
    "\tloot = list(/obj/item/a, /obj/item/a, /obj/item/b)\n"
    "/obj/effect/spawner/lootdrop/weight_zero\n"
    "\tlootcount = 20\n"
    "\tloot = list(/obj/item/a = 0, /obj/item/b = 5)\n"
    "/obj/effect/spawner/lootdrop/all_zero\n"
    "\tlootcount = 4\n"
    "\tloot = list(/obj/item/a = 0, /obj/item/b = 0)\n"
    "/obj/effect/spawner/lootdrop/negative_total\n"
    "\tlootcount = 4\n"
    "\tloot = list(/obj/item/a = -3, /obj/item/b = 2)\n"
    "/obj/effect/spawner/lootdrop/text_weight\n"
    "\tloot = list(/obj/item/a = \"heavy\", /obj/item/b = 0)\n"
    "/obj/effect/spawner/lootdrop/past_32_bits\n"
    "\tloot = list(/obj/item/a = 2000000000, /obj/item/b = 2000000000)\n"
    "/obj/effect/spawner/lootdrop/text_key\n"
    "\tlootcount = 2\n"
    "\tlootdoubles = 0\n"
    "\tloot = list(\"/obj/item/a\", /obj/item/b)\n"
    "/obj/effect/spawner/lootdrop/text_key_once\n"
    "\tloot = list(\"/obj/item/a\", /obj/item/b)\n"
    "/obj/effect/spawner/lootdrop/not_a_list\n"
    "\tloot = 5\n"
    "/obj/effect/spawner/lootdrop/count_zero\n"
    "\tlootcount = 0\n"
    "\tloot = list(/obj/item/a)\n"
    "/obj/effect/spawner/lootdrop/count_negative\n"
    "\tlootcount = -2\n"
    "\tloot = list(/obj/item/a)\n"
    "/obj/effect/spawner/lootdrop/count_text\n"
    "\tlootcount = \"3\"\n"
    "\tloot = list(/obj/item/a)\n"
    "/obj/effect/spawner/lootdrop/empty\n"
    "\tlootcount = 3\n"
    "\tloot = list()\n"
    "/obj/effect/spawner/lootdrop/huge\n"
    "\tlootcount = 2147483648\n"
    "\tloot = list(/obj/item/a)\n"
    "/obj/effect/spawner/structure\n"
    "\tvar/spawn_list\n"
    "/obj/effect/spawner/structure/window\n"
    "\tspawn_list = list(\"/obj/structure/grille\", /obj/structure/window = 3)\n"
    "/obj/effect/spawner/structure/empty\n"
    "\tspawn_list = list()\n"
    "/obj/effect/spawner/structure/scalar\n"
    "\tspawn_list = /obj/structure/grille\n"
    "/obj/effect/spawner/structure/unset\n"
    "/obj/effect/spawner/structure/odd_entries\n"
    "\tspawn_list = list(\"/obj/structure/nowhere\", 7, /obj/structure/window, \"/obj/structure/grille\")\n"
    "/obj/effect/spawner/elsewhere\n"
    "\tvar/spawn_list = list(/obj/structure/grille)\n"
    "/obj/structure/grille\n"
    "\ticon_state = \"grille\"\n"
    "/obj/structure/window\n"
    "\ticon_state = \"window\"\n"
    "/obj/structure/sign/poster/contraband/random\n"
    "/obj/structure/sign/poster/official/random\n"
    "/obj/structure/sign/poster/random\n"
    "/obj/structure/sign/poster/random/tall\n"
    "/obj/item/kirbyplants/random\n"
    "\ticon = 'icons/obj/other.dmi'\n"
    "/obj/item/twohanded/required/kirbyplants/random\n"
    "/obj/item/kirbyplants/fixed\n"
    "\ticon_state = \"plant-03\"\n"
    "/obj/structure/sign/barsign\n"
    "/obj/item/relic\n"
    "/obj/item/lipstick/random\n"
    "/obj/item/tape/random\n"
    "/obj/item/tape/plain\n"
    "\ticon_state = \"tape_red\"\n";

// The bar signs: only a child's own vars count.
constexpr std::string_view BAR_SIGNS =
    "/datum/barsign\n"
    "\tvar/hidden = 1\n"
    "\tvar/icon = \"base\"\n"
    "/datum/barsign/alpha\n"
    "\ticon = \"alpha\"\n"
    "/datum/barsign/alpha/inner\n"
    "\ticon = \"inner\"\n"
    "/datum/barsign/beta\n"
    "\thidden = 0\n"
    "\ticon = \"beta\"\n"
    "/datum/barsign/delta\n"
    "\thidden = \"\"\n"
    "\ticon = \"delta\"\n"
    "/datum/barsign/gamma\n"
    "\thidden = 1\n"
    "\ticon = \"gamma\"\n"
    "/datum/barsign/epsilon\n"
    "/datum/barsign/zeta\n"
    "\ticon = 'zeta.dmi'\n";

class Spawning : public test::PassFixture {
 protected:
  void SetUp() override {
    // Only the render list test needs these images, since direct calls of a pass look at paths and
    // vars. The state names match the icon_state values in the tree, and "thing" is what types
    // without a state of their own inherit.
    icon("icons/test.dmi", 32, 32,
         {{"thing", Dirs::One, {flat(32, 32, Pixel{90, 90, 90, 255})}},
          {"blue", Dirs::One, {flat(32, 32, Pixel{0, 0, 200, 255})}},
          {"orange", Dirs::One, {flat(32, 32, Pixel{250, 150, 0, 255})}},
          {"grille", Dirs::One, {flat(32, 32, Pixel{50, 50, 50, 255})}},
          {"window", Dirs::One, {flat(32, 32, Pixel{150, 200, 250, 128})}}});
    // Both texts go in with one call, because a further call would replace the tree rather than
    // add to it.
    code(std::string(GAME) + std::string(BAR_SIGNS));
  }

  // An unknown path is reported but does not stop the test, as a gtest ASSERT cannot be used in a
  // function that returns a value. The root type stands in so that an empty optional is never
  // dereferenced.
  quillet::objtree::TypeRef type(std::string_view path) {
    auto found = tree.find_type(path);
    EXPECT_TRUE(found.has_value()) << path;
    return found ? *found : tree.root();
  }

  // One expansion: whether the atom itself is kept, and the type paths appended, in order.
  struct Expansion {
    bool keep = true;
    std::vector<std::string> appended;
  };

  // Runs the pass once on an atom that has a type but no prefab, so the vars it reads are those
  // the type sets or inherits.
  Expansion expand(const RenderPass& pass, std::string_view path) {
    std::vector<Atom> output;
    Expansion result;
    result.keep = pass.expand(Atom(type(path)), tree, output);
    for (const Atom& atom : output) {
      // A spawned atom must be a bare type: neither the spawner's prefab nor any sprite may have
      // been carried over to it.
      EXPECT_EQ(atom.prefab, nullptr) << path;
      EXPECT_EQ(atom.sprite, Sprite{}) << path;
      result.appended.push_back(atom.type->path);
    }
    return result;
  }

  // The states (and icons) `times` sprite adjustments of an atom of `path` give.
  std::pair<Paths, Paths> looks(std::string_view path, int times, Sprite start = {}) {
    Random pass;
    std::pair<Paths, Paths> seen;
    for (int i = 0; i < times; ++i) {
      // Every round starts from a fresh copy. If the sprite were reused, a round in which the pass
      // set nothing would show the previous round's state and go unnoticed.
      Sprite sprite = start;
      pass.adjust_sprite(Atom(type(path)), sprite, tree, arena);
      // Poster and plant states are views into the arena, so the text is copied to let the result
      // stand on its own.
      seen.first.insert(std::string(sprite.icon_state));
      seen.second.insert(std::string(sprite.icon));
    }
    return seen;
  }
};

TEST_F(Spawning, RandomMachinesAndSheetsBecomeOneOfTheirKind) {
  struct Case {
    std::string_view path;
    Paths possible;
  };
  // A path below a "random" type, such as random/wide, is replaced as well, while "orange/big" can
  // never come out because only direct children are candidates.
  const Case cases[] = {
      // The base and grandchildren are not candidates, nor the "random" child itself.
      {.path = "/obj/machinery/vending/snack/random",
       .possible = {"/obj/machinery/vending/snack/blue", "/obj/machinery/vending/snack/orange"}},
      {.path = "/obj/machinery/vending/snack/random/wide",
       .possible = {"/obj/machinery/vending/snack/blue", "/obj/machinery/vending/snack/orange"}},
      {.path = "/obj/machinery/vending/cola/random", .possible = {"/obj/machinery/vending/cola/red"}},
      // Sheets count the base type too.
      {.path = "/obj/item/bedsheet/random", .possible = {"/obj/item/bedsheet", "/obj/item/bedsheet/blue"}},
  };
  Random pass;
  for (const Case& c : cases) {
    Paths seen;
    // With two equally likely candidates, the chance that 200 rounds miss one of them is about 2
    // in 2^200.
    for (int i = 0; i < 200; ++i) {
      Expansion e = expand(pass, c.path);
      EXPECT_FALSE(e.keep) << c.path;
      // This one has to stop the test, since the first element is read next.
      ASSERT_EQ(e.appended.size(), 1u) << c.path;
      seen.insert(e.appended[0]);
    }
    EXPECT_EQ(seen, c.possible) << c.path;
  }
  // Anything else is left alone.
  for (std::string_view path : {"/obj/machinery/vending/snack", "/obj/machinery/vending/snack/blue",
                                "/obj/item/bedsheet", "/obj/effect/spawner/structure/window"}) {
    // The structure spawner is in this list because it belongs to the other pass: Random must
    // neither remove it nor add anything for it.
    Expansion e = expand(pass, path);
    EXPECT_TRUE(e.keep) << path;
    EXPECT_TRUE(e.appended.empty()) << path;
  }
}

TEST_F(Spawning, ARandomMachineWithNothingToChooseStays) {
  // Here neither machine has a child besides "random", so there is no candidate and the choice
  // fails. Bed sheets cannot get into this state while their base type exists, as the base is a
  // candidate itself.
  code("/obj/machinery/vending/snack/random\n/obj/machinery/vending/cola\n/obj/machinery/vending/cola/random\n");
  Random pass;
  for (std::string_view path : {"/obj/machinery/vending/snack/random", "/obj/machinery/vending/cola/random"}) {
    Expansion e = expand(pass, path);
    // Expansion reports failure by keeping the atom, so the map still shows the placeholder
    // instead of an empty tile.
    EXPECT_TRUE(e.keep) << path;
    EXPECT_TRUE(e.appended.empty()) << path;
  }
}

TEST_F(Spawning, LootDrops) {
  struct Case {
    // The last segment of the spawner's path; the loop puts the common prefix before it.
    std::string_view name;
    // How many atoms one expansion may append, and which types all the expansions append.
    std::set<std::size_t> counts;
    // The union over all rounds, not the content of a single expansion.
    Paths seen;
    // No type twice in one expansion; or, the other way round, some expansion repeats a type.
    bool distinct = false;
    // When both flags are false, repetition is not checked: "weight_zero" repeats its one type 20
    // times and needs no flag.
    bool repeats = false;
  };
  // The number of atoms follows from how the draws run. In "repeated_key" the first two draws take
  // both keys and leave the list empty, so the third never happens. In "weight_zero" the draw is
  // from 1 to 5 and subtracting 0 cannot bring it down to 0, so the first entry is never chosen.
  // In "negative_total" the weights add up to -3 + 2 = -1, which ends the drawing before it
  // starts. In "past_32_bits" the total is 4000000000, more than a signed 32-bit sum can hold.
  const Case cases[] = {
      {.name = "three", .counts = {3}, .seen = {"/obj/item/a", "/obj/item/b", "/obj/item/c"}, .distinct = true},
      {.name = "three_doubles", .counts = {3}, .seen = {"/obj/item/a", "/obj/item/b", "/obj/item/c"}, .repeats = true},
      {.name = "fraction", .counts = {2}, .seen = {"/obj/item/a", "/obj/item/b", "/obj/item/c"}, .distinct = true},
      // Drawing a key removes every entry of that key.
      {.name = "repeated_key", .counts = {2}, .seen = {"/obj/item/a", "/obj/item/b"}, .distinct = true},
      {.name = "weight_zero", .counts = {20}, .seen = {"/obj/item/b"}},
      {.name = "all_zero", .counts = {0}, .seen = {}},
      {.name = "negative_total", .counts = {0}, .seen = {}},
      // An association that is not a number weighs 1.
      {.name = "text_weight", .counts = {1}, .seen = {"/obj/item/a"}},
      {.name = "past_32_bits", .counts = {1}, .seen = {"/obj/item/a", "/obj/item/b"}},
      // A text key uses up its draw and appends nothing.
      {.name = "text_key", .counts = {1}, .seen = {"/obj/item/b"}},
      {.name = "text_key_once", .counts = {0, 1}, .seen = {"/obj/item/b"}},
      {.name = "not_a_list", .counts = {0}, .seen = {}},
      {.name = "count_zero", .counts = {0}, .seen = {}},
      {.name = "count_negative", .counts = {0}, .seen = {}},
      {.name = "count_text", .counts = {0}, .seen = {}},
      {.name = "empty", .counts = {0}, .seen = {}},
  };
  Random pass;
  for (const Case& c : cases) {
    const std::string path = "/obj/effect/spawner/lootdrop/" + std::string(c.name);
    // Collects each size that occurs. For "text_key_once" both 0 and 1 must turn up, as its single
    // draw is equally likely to hit the text or the type.
    std::set<std::size_t> counts;
    Paths seen;
    bool repeated = false;
    for (int i = 0; i < 200; ++i) {
      Expansion e = expand(pass, path);
      EXPECT_FALSE(e.keep) << c.name;
      counts.insert(e.appended.size());
      seen.insert(e.appended.begin(), e.appended.end());
      // A set drops duplicates, so it is smaller than the list exactly when some type came out
      // twice in this expansion.
      repeated = repeated || Paths(e.appended.begin(), e.appended.end()).size() != e.appended.size();
    }
    EXPECT_EQ(counts, c.counts) << c.name;
    EXPECT_EQ(seen, c.seen) << c.name;
    if (c.distinct || c.repeats) {
      // One comparison covers both flags: a distinct case has `repeats` false, so no round may
      // repeat a type, while a repeating case needs at least one that does. For "three_doubles" a
      // single round has no repeat with a chance of 6 in 27, so 200 rounds without one are out of
      // the question.
      EXPECT_EQ(repeated, c.repeats) << c.name;
    }
  }
}

TEST_F(Spawning, LootCountIsCapped) {
  // The count in this type is 2^31, one more than a signed 32-bit number holds, so it saturates
  // before the cap applies.
  Expansion e = expand(Random(), "/obj/effect/spawner/lootdrop/huge");
  EXPECT_FALSE(e.keep);
  // The full cap is reached from a one-entry list only because the type inherits lootdoubles = 1;
  // without doubles the entry would be gone after the first draw.
  EXPECT_EQ(e.appended.size(), static_cast<std::size_t>(MAX_LOOT_DRAWS));
}

TEST_F(Spawning, StructureSpawnersBecomeTheirSpawnList) {
  struct Case {
    std::string_view path;
    bool keep;
    std::vector<std::string> appended;
  };
  // Whether the spawner stays depends on having a list, not on what the list yields. An empty list
  // removes the spawner and adds nothing, while a bare path or an unset var is no list and leaves
  // it standing. The "elsewhere" type has a usable list but lies outside the structure branch, so
  // it is not touched.
  const Case cases[] = {
      // A text entry and a type-path entry (whose association is ignored), in list order.
      {.path = "/obj/effect/spawner/structure/window",
       .keep = false,
       .appended = {"/obj/structure/grille", "/obj/structure/window"}},
      {.path = "/obj/effect/spawner/structure/empty", .keep = false, .appended = {}},
      {.path = "/obj/effect/spawner/structure/scalar", .keep = true, .appended = {}},
      {.path = "/obj/effect/spawner/structure/unset", .keep = true, .appended = {}},
      // A type the game lacks and a number are left out.
      {.path = "/obj/effect/spawner/structure/odd_entries",
       .keep = false,
       .appended = {"/obj/structure/window", "/obj/structure/grille"}},
      {.path = "/obj/effect/spawner/elsewhere", .keep = true, .appended = {}},
  };
  Spawners pass;
  for (const Case& c : cases) {
    // Nothing is random in this pass, so one expansion per case is enough, and the result is
    // compared as an ordered list rather than a set.
    Expansion e = expand(pass, c.path);
    EXPECT_EQ(e.keep, c.keep) << c.path;
    EXPECT_EQ(e.appended, c.appended) << c.path;
  }
}

TEST_F(Spawning, RandomLooksStayWithinTheirSets) {
  // Builds the states from `from` to `to`, both included. The padding mirrors the two-digit format
  // of the plant states, so 3 becomes "plant-03".
  auto numbered = [](std::string_view prefix, int from, int to, std::string_view suffix, bool two_digits = false) {
    Paths states;
    for (int n = from; n <= to; ++n) {
      std::string digits = std::to_string(n);
      if (two_digits && n < 10) digits = "0" + digits;
      states.insert(std::string(prefix) + digits + std::string(suffix));
    }
    return states;
  };
  Paths any_poster = numbered("poster", 1, 44, "");
  // The suffix keeps the two sets apart ("poster1" and "poster1_legit"), so the merge loses
  // nothing and leaves 44 + 35 = 79 states.
  any_poster.merge(numbered("poster", 1, 35, "_legit"));
  Paths plants = numbered("plant-", 1, 25, "", true);
  // The pass draws from 0 to 25 and turns 0 into this state, which makes 26 in all.
  plants.insert("applebush");

  struct Case {
    std::string_view path;
    Paths states;
    // The icon after adjustment; the start sprite's icon is "icons/start.dmi".
    std::string_view icon = "icons/start.dmi";
  };
  // An expected state of "start" means that the pass left the sprite alone. The plants also show
  // that the icon is overwritten, whereas the other looks change the state only.
  const Case cases[] = {
      {.path = "/obj/structure/sign/poster/contraband/random", .states = numbered("poster", 1, 44, "")},
      {.path = "/obj/structure/sign/poster/official/random", .states = numbered("poster", 1, 35, "_legit")},
      {.path = "/obj/structure/sign/poster/random", .states = any_poster},
      {.path = "/obj/structure/sign/poster/random/tall", .states = any_poster},
      {.path = "/obj/item/kirbyplants/random", .states = plants, .icon = "icons/obj/flora/plants.dmi"},
      {.path = "/obj/item/twohanded/required/kirbyplants/random",
       .states = plants,
       .icon = "icons/obj/flora/plants.dmi"},
      {.path = "/obj/item/relic",
       .states = {"shock_kit", "armor-igniter-analyzer", "infra-igniter0", "infra-igniter1", "radio-multitool",
                  "prox-radio1", "radio-radio", "timer-multitool0", "radio-igniter-tank"}},
      // Only the direct children's own vars count: a child that sets `hidden` to a false value
      // is left out, one that sets nothing or a true value counts when it sets a text icon.
      {.path = "/obj/structure/sign/barsign", .states = {"alpha", "gamma"}},
      {.path = "/obj/item/lipstick/random", .states = {"lipstick"}},
      {.path = "/obj/item/tape/random",
       .states = {"tape_white", "tape_blue", "tape_red", "tape_yellow", "tape_purple"}},
      // Not random: the state stays.
      {.path = "/obj/item/kirbyplants/fixed", .states = {"start"}},
      {.path = "/obj/item/tape/plain", .states = {"start"}},
      {.path = "/obj/structure/sign/poster", .states = {"start"}},
  };
  // Both values are ones that no random look produces, so a field the pass did not set can be told
  // from one it did.
  Sprite start;
  start.icon = "icons/start.dmi";
  start.icon_state = "start";
  for (const Case& c : cases) {
    // The largest set has 79 equally likely states, so each is expected about 38 times in 3000
    // rounds; fewer rounds would make a chance failure more likely.
    auto [states, icons] = looks(c.path, 3000, start);
    EXPECT_EQ(states, c.states) << c.path;
    EXPECT_EQ(icons, Paths{std::string(c.icon)}) << c.path;
  }
}

TEST_F(Spawning, BarSignsWithoutCandidatesKeepTheirLook) {
  // The first tree has no bar sign datum at all. In the second the only child has an icon but sets
  // `hidden` to 0, which rules it out.
  for (std::string_view signs : {"", "/datum/barsign\n/datum/barsign/a\n\tvar/hidden = 0\n\tvar/icon = \"a\"\n"}) {
    code(std::string("/obj/structure/sign/barsign\n") + std::string(signs));
    Sprite start;
    start.icon_state = "start";
    // A few rounds are enough, because the choice gives up before it draws a number when there is
    // no candidate.
    EXPECT_EQ(looks("/obj/structure/sign/barsign", 20, start).first, Paths{"start"}) << signs;
  }
}

TEST_F(Spawning, ARenderExpandsEachPrefabOnceAndDrawsItsPick) {
  // Every tile of one prefab shows the same machine; the structure spawner draws its two atoms in
  // order; a prefab's own vars steer the loot.
  map_of(
      "\"m\" = (/obj/machinery/vending/snack/random)\n"
      "\"s\" = (/obj/effect/spawner/structure/window)\n"
      "\"l\" = (/obj/effect/spawner/lootdrop/three{lootcount = 1})\n",
      {"mmm", "msl"});
  // Each pass leaves the other's spawners alone, so the two can run together on one map.
  use_passes({"random", "spawners"});
  // The machine may differ from one render to the next, so the checks below hold within a single
  // render and are repeated for several.
  for (int render = 0; render < 20; ++render) {
    std::vector<minimap::PlacedSprite> list = sprites();
    std::set<std::string_view> machines;
    std::vector<std::string_view> spawned;
    std::size_t loot = 0;
    for (const minimap::PlacedSprite& p : list) {
      // Row 0 and column 0 together are the four tiles with the machine; the other two tiles hold
      // the spawners.
      if (p.row == 0 || p.col == 0) machines.insert(p.sprite.icon_state);
      if (p.row == 1 && p.col == 1) spawned.push_back(p.sprite.icon_state);
      if (p.row == 1 && p.col == 2) ++loot;
    }
    // Four machines, two atoms from the structure spawner and one piece of loot; a spawner left on
    // the map would add to this.
    EXPECT_EQ(list.size(), 7u);
    // More than one state here would mean that tiles of one prefab were expanded separately. The
    // test must stop on failure, as the first element of an empty set cannot be read.
    ASSERT_EQ(machines.size(), 1u);
    EXPECT_TRUE(*machines.begin() == "blue" || *machines.begin() == "orange") << *machines.begin();
    EXPECT_EQ(spawned, (std::vector<std::string_view>{"grille", "window"}));
    // The type asks for three draws, so a single atom shows that the count came from the prefab's
    // override.
    EXPECT_EQ(loot, 1u);
  }
}

}  // namespace
}  // namespace tessmap::render_passes
