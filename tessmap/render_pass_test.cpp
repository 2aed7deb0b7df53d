// The render-pass interface: the type-path test, the var lookup through prefab and type chain, the
// neighbourhood's empty cells, and the pass table.

#include "tessmap/render_pass.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "support/debug_form.hpp"
#include "tessmap/test_helpers.hpp"

namespace tessmap::render_passes {
namespace {

using quillet::constants::Constant;

using Names = std::vector<std::string_view>;

// Must stay in table order, since the results are compared element by element as vectors.
const Names DEFAULTS = {"hide-space",  "hide-areas",   "hide-invisible", "random",
                        "pretty",      "spawners",     "overlays",       "transit-tube",
                        "gravity-gen", "fancy-layers", "icon-smoothing", "smart-cables"};

// Adding a name that is already present does not double it, because each row is emitted at most
// once. A name that no row carries is dropped, so a misspelt `added` gives back the input.
Names with(Names names, std::string_view added) {
  // In table order: find where the added pass stands among the table's rows.
  Names out;
  for (const auto& entry : RENDER_PASS_TABLE) {
    if (entry.name == added || std::find(names.begin(), names.end(), entry.name) != names.end())
      out.push_back(entry.name);
  }
  return out;
}

Names without(Names names, std::string_view removed) {
  std::erase(names, removed);
  return names;
}

Names all_passes() {
  Names out;
  for (const auto& entry : RENDER_PASS_TABLE) out.push_back(entry.name);
  return out;
}

// The names of a comma-separated list, each exactly as written, as the command line gives them.
std::vector<std::string> pass_names(std::string_view text) {
  // Nothing is trimmed: "Overlays, overlays" gives "Overlays" and " overlays" with its leading
  // space, and neither equals the row name "overlays". Empty text gives one empty name rather than
  // an empty list.
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    names.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return names;
    // After a trailing comma `start` equals the length of the text, which `substr` still accepts,
    // so "a," ends with an empty name.
    start = comma + 1;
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
  // The set drops duplicates, so a size of 17 shows that no two rows share a name; lookups by name
  // rely on that.
  EXPECT_EQ(names.size(), 17u) << "names are distinct";
  // Five rows off out of 17 leaves the twelve of `DEFAULTS`. The vector also pins the order of
  // these five rows in the table.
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
    // Nothing is asserted after this call: it is enough that each pass takes a configuration with
    // entries in it and returns.
    pass->configure(config);
  }
}

TEST(SelectRenderPasses, Table) {
  quillet::config::MapRenderer none;
  quillet::config::MapRenderer config;
  // One entry turns a default-on pass off and the other a default-off pass on, so a case shows
  // whether the configuration was followed or overridden in either direction.
  config.render_passes["hide-space"] = false;
  config.render_passes["only-powernet"] = true;
  struct Case {
    const char* name;
    const char* enable;
    const char* disable;
    const quillet::config::MapRenderer* config;
    Names expected;
  };
  // In the last case hide-space is on because its name in `enable` is tested first, although the
  // configuration says false. The row only-powernet is true in the configuration, but "all" in
  // `disable` is tested before the configuration, so it stays off.
  const Case cases[] = {
      {.name = "nothing given", .enable = "", .disable = "", .config = &none, .expected = DEFAULTS},
      {.name = "one more, in table order",
       .enable = "icon-smoothing-2016",
       .disable = "",
       .config = &none,
       .expected = with(DEFAULTS, "icon-smoothing-2016")},
      {.name = "all off but two, in table order",
       .enable = "overlays,random",
       .disable = "all",
       .config = &none,
       .expected = {"random", "overlays"}},
      {.name = "names are exact", .enable = "Overlays, overlays", .disable = "all", .config = &none, .expected = {}},
      {.name = "a name in both lists is on",
       .enable = "nanomaps",
       .disable = "nanomaps",
       .config = &none,
       .expected = with(DEFAULTS, "nanomaps")},
      {.name = "all in both lists", .enable = "all", .disable = "all", .config = &none, .expected = all_passes()},
      {.name = "a disabled default",
       .enable = "",
       .disable = "hide-space",
       .config = &none,
       .expected = without(DEFAULTS, "hide-space")},
      {.name = "unknown names are ignored",
       .enable = "no-such-pass",
       .disable = "",
       .config = &none,
       .expected = DEFAULTS},
      {.name = "the configuration",
       .enable = "",
       .disable = "",
       .config = &config,
       .expected = with(without(DEFAULTS, "hide-space"), "only-powernet")},
      {.name = "the command line over the configuration",
       .enable = "hide-space",
       .disable = "only-powernet",
       .config = &config,
       .expected = DEFAULTS},
      {.name = "enable all over the configuration",
       .enable = "all",
       .disable = "",
       .config = &config,
       .expected = all_passes()},
      {.name = "disable all over the configuration, a name over both",
       .enable = "hide-space",
       .disable = "all",
       .config = &config,
       .expected = {"hide-space"}},
  };
  for (const Case& c : cases) {
    // Named locals, because the functions under test take spans, which do not own the strings they
    // refer to.
    std::vector<std::string> enable = pass_names(c.enable);
    std::vector<std::string> disable = pass_names(c.disable);
    EXPECT_EQ(selected_pass_names(enable, disable, *c.config), c.expected) << c.name;

    // The passes themselves: one of each chosen row's type, in the same order.
    auto passes = select_render_passes(enable, disable, *c.config);
    // Stops the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(passes.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < passes.size(); ++i) {
      auto row = std::find_if(RENDER_PASS_TABLE.begin(), RENDER_PASS_TABLE.end(),
                              [&](const auto& e) { return e.name == c.expected[i]; });
      // A pass does not carry its name, so it is recognised by its dynamic type: `typeid` of a
      // dereferenced polymorphic object gives the derived class. The right-hand side creates a
      // fresh pass from the expected row just for this comparison, which also proves the order.
      EXPECT_EQ(typeid(*passes[i]), typeid(*row->create())) << c.name << " #" << i;
    }
  }
}

}  // namespace
}  // namespace tessmap::render_passes
