// Pass selection and the pieces of the subcommands that run in-process.

#include "tessmap-cli/commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace tessmap {
namespace {

using Names = std::vector<std::string_view>;

const Names DEFAULTS = {"hide-space",  "hide-areas",   "hide-invisible", "random",
                        "pretty",      "spawners",     "overlays",       "transit-tube",
                        "gravity-gen", "fancy-layers", "icon-smoothing", "smart-cables"};

Names with(Names names, std::string_view added) {
  // In table order: find where the added pass stands among the table's rows.
  Names out;
  for (const auto& entry : render_passes::RENDER_PASS_TABLE) {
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
  for (const auto& entry : render_passes::RENDER_PASS_TABLE) out.push_back(entry.name);
  return out;
}

TEST(SplitPassNames, EveryPieceAsWritten) {
  EXPECT_EQ(split_pass_names(""), (std::vector<std::string>{""}));
  EXPECT_EQ(split_pass_names("a,b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split_pass_names(",a,,"), (std::vector<std::string>{"", "a", "", ""}));
  EXPECT_EQ(split_pass_names(" Overlays, random"), (std::vector<std::string>{" Overlays", " random"}));
}

TEST(SelectRenderPasses, Table) {
  quillet::config::MapRenderer none;
  quillet::config::MapRenderer config;
  config.render_passes["hide-space"] = false;
  config.render_passes["only-powernet"] = true;
  struct Case {
    const char* name;
    const char* enable;
    const char* disable;
    const quillet::config::MapRenderer* config;
    Names expected;
  };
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
    std::vector<std::string> enable = split_pass_names(c.enable);
    std::vector<std::string> disable = split_pass_names(c.disable);
    EXPECT_EQ(selected_pass_names(enable, disable, *c.config), c.expected) << c.name;

    // The passes themselves: one of each chosen row's type, in the same order.
    auto passes = select_render_passes(enable, disable, *c.config);
    ASSERT_EQ(passes.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < passes.size(); ++i) {
      auto row = std::find_if(render_passes::RENDER_PASS_TABLE.begin(), render_passes::RENDER_PASS_TABLE.end(),
                              [&](const auto& e) { return e.name == c.expected[i]; });
      EXPECT_EQ(typeid(*passes[i]), typeid(*row->create())) << c.name << " #" << i;
    }
  }
}

}  // namespace
}  // namespace tessmap
