// Sprites from an atom's vars: colours, alpha, offsets, directions, planes and layers.

#include "tessmap/atom.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet/constants/constants.hpp"
#include "tessmap/test_helpers.hpp"

namespace tessmap::atom {

namespace {

using quillet::constants::Constant;
using sprite::Dir;
using sprite::Layer;
using sprite::OPAQUE_WHITE;
using sprite::Sprite;

// Each test gets its own tree with one small type. That type sets no color, alpha or dir, so what
// the tests expect of those vars comes from further up the parent chain or from the fallbacks for
// values that are not numbers or text.
class SpriteFromVars : public ::testing::Test {
 protected:
  quillet::objtree::ObjectTree tree = test::tree_from_dm(
      "/obj/thing\n"
      "\ticon = 'thing.dmi'\n"
      "\ticon_state = \"idle\"\n"
      "\tlayer = 3.5\n"
      "\tplane = 1\n");

  // The sprite of an atom of /obj/thing whose prefab sets one var. The sprite's texts borrow from
  // the prefab's vars, which the fixture keeps.
  Sprite with(std::string_view name, Constant value) {
    // Each map has its own heap allocation, so growing the vector moves only the pointers. The
    // texts of sprites returned by earlier calls in the same test stay where they are.
    auto& vars = *kept_.emplace_back(std::make_unique<quillet::constants::PopVars>());
    vars.insert({std::string(name), std::move(value)});
    // The lookup is dereferenced unchecked, so the path must name a type in the fixture's tree.
    // The atom itself may go once the call returns, since the sprite borrows from the vars and not
    // from the atom.
    atom::Atom atom(&vars, *tree.find_type("/obj/thing"));
    return sprite_from_vars(atom);
  }

 private:
  std::vector<std::unique_ptr<quillet::constants::PopVars>> kept_;
};

TEST_F(SpriteFromVars, TheTypesOwnVars) {
  atom::Atom atom(*tree.find_type("/obj/thing"));
  Sprite s = sprite_from_vars(atom);
  EXPECT_EQ(s.icon, "thing.dmi");
  EXPECT_EQ(s.icon_state, "idle");
  EXPECT_EQ(s.color, OPAQUE_WHITE);
  EXPECT_EQ(s.plane, 1);
  // The second part of a layer counts 65536ths: 3.5 is 3 and 0.5 * 65536 = 32768.
  EXPECT_EQ(s.layer, (Layer{3, 32768}));
  EXPECT_EQ(s.dir, Dir::South);
  // A type on its own reads the same.
  EXPECT_EQ(sprite_from_vars(*tree.find_type("/obj/thing")), s);
  // While atoms are filtered and expanded they carry the default sprite, layer 0 included.
  EXPECT_EQ(atom.sprite, Sprite{});
  EXPECT_EQ(atom.sprite.layer, (Layer{0, 0}));
}

// The expected colours hold red in the lowest byte, then green, blue and alpha, so they read
// backwards from the '#' text. In "#f80" each digit is multiplied by 17: f gives 255, 8 gives 136
// (0x88) and 0 gives 0, hence 0xFF0088FF.
TEST_F(SpriteFromVars, Colours) {
  struct Case {
    const char* name;
    Constant value;
    std::uint32_t color;
  };
  // Only texts of 4 or 7 characters, '#' included, are read as hex, so five digits fall back to
  // white. A bad digit counts as 0 without rejecting the text, which makes "#zz0000" black. A
  // resource falls back to white even when its path spells a colour name, because only strings are
  // looked at.
  const Case cases[] = {
      {"three digits", Constant::string("#f80"), 0xFF0088FF},
      {"six digits", Constant::string("#ff8800"), 0xFF0088FF},
      {"five digits", Constant::string("#ff880"), 0xFFFFFFFF},
      {"lone #", Constant::string("#"), 0xFFFFFFFF},
      {"not hex counts 0", Constant::string("#zz0000"), 0xFF000000},
      {"a name", Constant::string("red"), 0xFF0000FF},
      {"green is not 128", Constant::string("green"), 0xFF00C000},
      {"gold is olive", Constant::string("gold"), 0xFF008080},
      {"names are case-sensitive", Constant::string("Red"), 0xFFFFFFFF},
      {"empty", Constant::string(""), 0xFFFFFFFF},
      {"a resource", Constant::resource("red"), 0xFFFFFFFF},
      {"a number", Constant::number(255), 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(with("color", c.value).color, c.color) << c.name;
  // Alpha rides in the high byte.
  quillet::constants::PopVars vars;
  // The fixture's helper sets a single var, so this prefab of two is built by hand.
  vars.insert({"color", Constant::string("#f80")});
  vars.insert({"alpha", Constant::number(128)});
  EXPECT_EQ(sprite_from_vars(atom::Atom(&vars, *tree.find_type("/obj/thing"))).color, 0x800088FFu);
}

TEST_F(SpriteFromVars, Alpha) {
  struct Case {
    Constant value;
    std::uint32_t alpha;
  };
  // The fraction is cut, so 128.9 gives 128. Values outside 0 to 255 are not clamped to the nearer
  // end: -5 becomes 255, not 0. Text is not parsed, so "10" is opaque as well.
  const Case cases[] = {
      {Constant::number(128.9f), 128}, {Constant::number(0), 0},
      {Constant::number(255), 255},    {Constant::number(300), 255},
      {Constant::number(-5), 255},     {Constant::number(std::numeric_limits<float>::quiet_NaN()), 255},
      {Constant::string("10"), 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(with("alpha", c.value).color >> 24, c.alpha) << support::debug::to_debug(c.value);
}

TEST_F(SpriteFromVars, Directions) {
  struct Case {
    Constant value;
    Dir dir;
  };
  // The number is cut to a whole one before it is matched, so 4.7 is 4, East. Bit combinations
  // that are no direction, such as 3 (north with south) and 7, fall to South, and so does text,
  // even "4".
  const Case cases[] = {
      {Constant::number(1), Dir::North},     {Constant::number(4.7f), Dir::East},
      {Constant::number(9), Dir::Northwest}, {Constant::number(10), Dir::Southwest},
      {Constant::number(3), Dir::South},     {Constant::number(7), Dir::South},
      {Constant::number(-1), Dir::South},    {Constant::string("4"), Dir::South},
  };
  for (const Case& c : cases) EXPECT_EQ(with("dir", c.value).dir, c.dir) << support::debug::to_debug(c.value);
}

TEST_F(SpriteFromVars, OffsetsAddUpAndWrap) {
  // The x offset is pixel_x + pixel_w + step_x = 16 + 0 + 4 = 20. The y offset is pixel_y +
  // pixel_z + step_y, where the text "16" counts 0 and -3.9 is cut toward zero: 0 - 3 + 0 = -3.
  quillet::constants::PopVars vars;
  vars.insert({"pixel_x", Constant::number(16)});
  vars.insert({"step_x", Constant::number(4)});
  vars.insert({"pixel_y", Constant::string("16")});
  vars.insert({"pixel_z", Constant::number(-3.9f)});
  atom::Atom atom(&vars, *tree.find_type("/obj/thing"));
  Sprite s = sprite_from_vars(atom);
  EXPECT_EQ(s.ofs_x, 20);
  EXPECT_EQ(s.ofs_y, -3);

  quillet::constants::PopVars huge;
  huge.insert({"pixel_x", Constant::number(1e10f)});  // saturates to the largest int
  huge.insert({"pixel_w", Constant::number(1)});      // and the sum wraps
  // The sum is taken in unsigned 32 bits: 2147483647 + 1 = 2147483648, which read as a signed
  // number is -2147483648. A signed addition would overflow here, which is undefined.
  EXPECT_EQ(sprite_from_vars(atom::Atom(&huge, *tree.find_type("/obj/thing"))).ofs_x,
            std::numeric_limits<std::int32_t>::min());
}

TEST_F(SpriteFromVars, IconsAndStates) {
  // An icon may be a string or a resource, but an icon state only a string. Other kinds of value
  // give an empty text and no report.
  EXPECT_EQ(with("icon", Constant::string("a.dmi")).icon, "a.dmi");
  EXPECT_EQ(with("icon", Constant::number(1)).icon, "");
  EXPECT_EQ(with("icon_state", Constant::resource("open")).icon_state, "");
  EXPECT_EQ(with("icon_state", Constant::string("")).icon_state, "");
}

TEST_F(SpriteFromVars, APlaneOrLayerThatIsNotANumberIsReportedEachTime) {
  testing::internal::CaptureStderr();
  // The prefab's value decides even when it is unusable: the type's plane of 1 and layer of 3.5
  // are not tried in its place. A bad plane leaves the sprite's default of 0, a bad layer gives 2.
  Sprite plane = with("plane", Constant::string("5"));
  Sprite layer = with("layer", Constant::null());
  Sprite again = with("layer", Constant::null());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(plane.plane, 0);
  EXPECT_EQ(layer.layer, (Layer{2, 0}));
  EXPECT_EQ(again.layer, (Layer{2, 0}));
  // The whole output is compared, so a repeated report must not be merged with the one before it,
  // and the good layer read in the first call must print nothing.
  EXPECT_EQ(err,
            "not a plane: String(\"5\") on \"/obj/thing\"\n"
            "not a layer: Null(None) on \"/obj/thing\"\n"
            "not a layer: Null(None) on \"/obj/thing\"\n");
}

TEST(SpriteVars, GiveTheSpritesOfFromVars) {
  // The values found once for a type, with a prefab's in their place, give the sprite the atom's
  // own lookups give; and nothing where those would report.
  quillet::objtree::ObjectTree tree = test::tree_from_dm(
      "/obj/thing\n\ticon = 'thing.dmi'\n\ticon_state = \"idle\"\n\tlayer = 3.5\n\tpixel_x = 4\n"
      "/obj/thing/kind\n\tcolor = \"#f80\"\n\tdir = 8\n"
      "/obj/odd\n\tplane = \"top\"\n");
  auto vars = [](std::initializer_list<std::pair<const char*, Constant>> values) {
    quillet::constants::PopVars v;
    for (const auto& [name, value] : values) v.insert({name, value});
    return v;
  };
  struct Case {
    const char* what;
    const char* type;
    // No prefab and an empty one are separate cases: the first reaches `with` as a null pointer
    // and returns early, the second runs its loop over no entries.
    std::optional<quillet::constants::PopVars> prefab = std::nullopt;
    bool reports = false;
  };
  // The child type takes its color and dir from itself and its icon, state, layer and pixel_x from
  // its parent, so the values come from several levels of the chain. In the last case a text in
  // the prefab hides the type's good layer of 3.5.
  const Case cases[] = {
      {.what = "a type alone", .type = "/obj/thing/kind"},
      {.what = "an empty prefab", .type = "/obj/thing/kind", .prefab = vars({})},
      {.what = "a prefab of other vars", .type = "/obj/thing", .prefab = vars({{"name", Constant::string("x")}})},
      {.what = "a prefab of sprite vars",
       .type = "/obj/thing/kind",
       .prefab = vars({{"pixel_y", Constant::number(-7)},
                       {"icon_state", Constant::string("busy")},
                       {"alpha", Constant::number(128)},
                       {"step_x", Constant::number(2)},
                       {"layer", Constant::number(-1.25f)},
                       {"plane", Constant::number(3)}})},
      {.what = "a plane that is not a number", .type = "/obj/odd", .reports = true},
      {.what = "a layer that is not a number",
       .type = "/obj/thing",
       .prefab = vars({{"layer", Constant::string("high")}}),
       .reports = true},
  };
  for (const Case& c : cases) {
    const quillet::objtree::TypeRef type = *tree.find_type(c.type);
    // SpriteVars keeps addresses of the prefab's values, so this points into the case itself
    // rather than at a copy that could end too early.
    const quillet::constants::PopVars* prefab = c.prefab ? &*c.prefab : nullptr;
    atom::Atom atom(prefab, type);
    std::optional<Sprite> got = SpriteVars::of(type).with(prefab).quiet_sprite();
    EXPECT_EQ(got, quiet_sprite_from_vars(atom)) << c.what;
    // sprite_from_vars is called only for cases that report nothing, as it would print and still
    // return a sprite for the others. Comparing its result with the optional also fails when the
    // optional is empty.
    if (c.reports) {
      EXPECT_FALSE(got.has_value()) << c.what;
    } else {
      EXPECT_EQ(got, sprite_from_vars(atom)) << c.what;
    }
  }
}

TEST(Subpath, Table) {
  struct Case {
    std::string_view path;
    std::string_view parent;
    bool expected;
  };
  // Trailing slashes are removed from the parent first, so "/area//" acts as "/area". A parent of
  // slashes alone becomes empty, and then the path must be empty or start with '/', which
  // "relative" does not. A path shorter than the parent fails the prefix check before the
  // character after it is read.
  constexpr Case cases[] = {
      {.path = "/obj/structure/cable", .parent = "/obj/structure/cable/", .expected = true},
      {.path = "/obj/structure/cable/yellow", .parent = "/obj/structure/cable/", .expected = true},
      {.path = "/obj/structure/cables", .parent = "/obj/structure/cable/", .expected = false},
      {.path = "/obj/structure/cable/yellow", .parent = "/obj/structure/cable", .expected = true},
      {.path = "/obj/structure", .parent = "/obj/structure/cable/", .expected = false},
      {.path = "/area", .parent = "/area/", .expected = true},
      {.path = "/area", .parent = "/area//", .expected = true},
      {.path = "/areas", .parent = "/area/", .expected = false},
      // A parent of '/' characters alone holds for the empty path and every path from the root.
      {.path = "", .parent = "/", .expected = true},
      {.path = "/anything", .parent = "///", .expected = true},
      {.path = "relative", .parent = "/", .expected = false},
      {.path = "", .parent = "", .expected = true},
      {.path = "/obj", .parent = "", .expected = true},
      // Exact and case-sensitive.
      {.path = "/Obj/thing", .parent = "/obj/", .expected = false},
  };
  for (const Case& c : cases) EXPECT_EQ(subpath(c.path, c.parent), c.expected) << c.path << " under " << c.parent;
}

class GetVar : public ::testing::Test {
 protected:
  // The grandchild holds no vars of its own here: shade is found one step up, at the child, and
  // depth two steps up, at the parent.
  static constexpr std::string_view CODE =
      "/obj/parent\n"
      "\tvar/shade = \"parent\"\n"
      "\tvar/depth = 1\n"
      "\tvar/list/typed_list\n"
      "/obj/parent/child\n"
      "\tshade = \"child\"\n"
      "\tvar/gone = \"child value\"\n"
      "/obj/parent/child/grandchild\n";

  quillet::objtree::ObjectTree tree = test::tree_from_dm(CODE);

  quillet::objtree::TypeRef type(std::string_view path) { return *tree.find_type(path); }
  static std::string debug(const Constant& c) { return support::debug::to_debug(c); }
};

TEST_F(GetVar, PrefabThenOwnTypeThenParents) {
  quillet::constants::PopVars vars;
  vars.insert({"shade", Constant::string("prefab")});
  Atom with_prefab(&vars, type("/obj/parent/child/grandchild"));
  Atom without_prefab(type("/obj/parent/child/grandchild"));

  EXPECT_EQ(debug(with_prefab.get_var("shade")), "String(\"prefab\")");
  EXPECT_EQ(debug(without_prefab.get_var("shade")), "String(\"child\")");
  EXPECT_EQ(debug(without_prefab.get_var("depth")), "Float(1.0)");
  // A built-in var, from the root of the chain.
  EXPECT_EQ(debug(without_prefab.get_var("dir")), "Float(2.0)");
  // A var no type holds, and one the prefab sets that no type declares.
  EXPECT_EQ(debug(without_prefab.get_var("nowhere")), "Null(None)");
  // The atom holds a pointer to the map, not a copy, so a var added after the atom was made is
  // seen by its next lookup.
  vars.insert({"extra", Constant::number(3)});
  EXPECT_EQ(debug(with_prefab.get_var("extra")), "Float(3.0)");
  // A typed var declared without a value gives the null of its type.
  EXPECT_EQ(debug(without_prefab.get_var("typed_list")), "Null(Some([\"list\"]))");
}

TEST_F(GetVar, TheFirstTypeHoldingTheNameDecidesEvenWithoutAConstant) {
  // The child's own value did not fold: the lookup stops there with null rather than going on to
  // the parent's value.
  quillet::objtree::NodeIndex child = type("/obj/parent/child").index();
  // Only the folded constant is removed. The entry for shade stays among the child's vars, and
  // finding that entry is what ends the walk from the grandchild.
  tree[child].vars.find("shade").value().value.constant.reset();
  EXPECT_EQ(debug(get_var(type("/obj/parent/child/grandchild"), "shade")), "Null(None)");
  EXPECT_EQ(debug(get_var(type("/obj/parent"), "shade")), "String(\"parent\")");
}

TEST(NeighborhoodTest, EveryCellStartsAsTheSharedEmptyList) {
  Neighborhood n;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      // Addresses are compared, because any other empty list would pass a comparison of contents.
      EXPECT_EQ(&n.at(r, c), &Neighborhood::empty_cell());
      EXPECT_TRUE(n.at(r, c).empty());
    }
  }
}

}  // namespace
}  // namespace tessmap::atom
