// The environment load's effect on the context.

#include "tessmap-cli/context.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tessmap/test_helpers.hpp"
#include "testing/golden.hpp"

namespace tessmap {
namespace {

TEST(EnvironmentLoad, IconsRootAndConfigurationComeFromTheEnvironmentsDirectory) {
  test::ScratchDir dir;
  dir.write("other/dir/x.dme", "/obj/thing\n");
  dir.write("other/dir/Vantrel.toml", "[map_renderer.render_passes]\nnanomaps = true\n");
  // The loads below name relative paths, so they depend on the scratch directory being the current
  // one.
  test_support::InFixtureDir in(dir.path());
  Context ctx;
  ASSERT_TRUE(ctx.load_environment("other/dir/x.dme"));
  // The root is the parent of the path as given, still relative: "other/dir/x.dme" gives
  // "other/dir".
  EXPECT_EQ(ctx.icon_cache.icons_root(), std::filesystem::path("other/dir"));
  // `at` throws for a missing key, so a configuration that was not read fails here too.
  EXPECT_EQ(ctx.dm_context.config().map_renderer.render_passes.at("nanomaps"), true);
  EXPECT_TRUE(ctx.object_tree.find_type("/obj/thing").has_value());

  // A bare name's directory is the current one.
  dir.write("here.dme", "/obj/here\n");
  ASSERT_TRUE(ctx.load_environment("here.dme"));
  // The same context is loaded again: the empty parent replaces "other/dir" rather than leaving it
  // in place.
  EXPECT_EQ(ctx.icon_cache.icons_root(), std::filesystem::path(""));
  EXPECT_TRUE(ctx.object_tree.find_type("/obj/here").has_value());
}

}  // namespace
}  // namespace tessmap
