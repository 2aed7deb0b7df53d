// The render-pass interface: the type-path test, the var lookup through prefab and type chain, the
// neighbourhood's empty cells, and the pass table.

#include "tessmap/render_pass.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/debug_form.hpp"
#include "tessmap/test_helpers.hpp"

namespace tessmap::render_passes {
namespace {

using quillet::constants::Constant;

TEST(Subpath, Table) {
  struct Case {
    std::string_view path;
    std::string_view parent;
    bool expected;
  };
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
  vars.insert({"extra", Constant::number(3)});
  EXPECT_EQ(debug(with_prefab.get_var("extra")), "Float(3.0)");
  // A typed var declared without a value gives the null of its type.
  EXPECT_EQ(debug(without_prefab.get_var("typed_list")), "Null(Some([\"list\"]))");
}

TEST_F(GetVar, TheFirstTypeHoldingTheNameDecidesEvenWithoutAConstant) {
  // The child's own value did not fold: the lookup stops there with null rather than going on to
  // the parent's value.
  quillet::objtree::NodeIndex child = type("/obj/parent/child").index();
  tree[child].vars.find("shade").value().value.constant.reset();
  EXPECT_EQ(debug(get_var(type("/obj/parent/child/grandchild"), "shade")), "Null(None)");
  EXPECT_EQ(debug(get_var(type("/obj/parent"), "shade")), "String(\"parent\")");
}

TEST(NeighborhoodTest, EveryCellStartsAsTheSharedEmptyList) {
  Neighborhood n;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_EQ(&n.at(r, c), &Neighborhood::empty_cell());
      EXPECT_TRUE(n.at(r, c).empty());
    }
  }
}

TEST(RenderPassTable, SeventeenPassesTwelveOnByDefault) {
  ASSERT_EQ(RENDER_PASS_TABLE.size(), 17u);
  std::vector<std::string_view> off;
  std::set<std::string_view> names;
  for (const RenderPassEntry& e : RENDER_PASS_TABLE) {
    names.insert(e.name);
    if (!e.default_on) off.push_back(e.name);
  }
  EXPECT_EQ(names.size(), 17u) << "names are distinct";
  EXPECT_EQ(off, (std::vector<std::string_view>{"only-powernet", "only-pipenet", "icon-smoothing-2016",
                                                "only-wires-and-pipes", "nanomaps"}));
}

// A pass that provides none of an operation keeps its default: every pass keeps everything but
// what it is for. Each family's own tests cover what its passes do.
TEST(RenderPassTable, EveryPassIsCreatedAndConfigured) {
  quillet::config::MapRenderer config;
  config.hide_invisible.push_back("/obj/thing");
  config.fancy_layers["/obj/thing"] = 9;
  for (const RenderPassEntry& e : RENDER_PASS_TABLE) {
    std::unique_ptr<RenderPass> pass = e.create();
    ASSERT_NE(pass, nullptr) << e.name;
    pass->configure(config);
  }
}

}  // namespace
}  // namespace tessmap::render_passes
