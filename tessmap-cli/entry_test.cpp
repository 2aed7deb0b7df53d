// The thread pool's size, the exit status, and the environment load's effect on the context.

#include "tessmap-cli/entry.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <cstdint>

#include "tessmap-cli/context.hpp"
#include "tessmap/test_helpers.hpp"
#include "testing/golden.hpp"

namespace tessmap {
namespace {

int affinity_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  return CPU_COUNT(&set);
}

TEST(ThreadPool, ThreadsOfJobs) {
  EXPECT_EQ(pool_threads(1), 1);
  EXPECT_EQ(pool_threads(8), 8);
  EXPECT_EQ(pool_threads(1024), 1024);
  EXPECT_EQ(pool_threads(0), affinity_count());
  EXPECT_EQ(pool_threads(1025).error(), "--jobs 1025 asks for more than 1024 threads");
  EXPECT_FALSE(pool_threads(UINT64_MAX).has_value());
}

TEST(ThreadPool, NestedLoopsOnOneThreadFinish) {
  // A waiting thread runs queued work itself, so nested loops on a pool of one cannot deadlock.
  auto pool = ThreadPool::create(1);
  ASSERT_TRUE(pool.has_value()) << pool.error();
  EXPECT_EQ((*pool)->concurrency(), 1);
  std::atomic<int> cells{0};
  (*pool)->execute(
      [&] { tbb::parallel_for(0, 8, [&](int) { tbb::parallel_for(0, 8, [&](int) { cells.fetch_add(1); }); }); });
  EXPECT_EQ(cells.load(), 64);
}

TEST(ThreadPool, EightThreads) {
  auto pool = ThreadPool::create(8);
  ASSERT_TRUE(pool.has_value()) << pool.error();
  EXPECT_EQ((*pool)->concurrency(), 8);
}

TEST(ExitStatus, CountsFailuresUpTo255) {
  struct Case {
    std::uint64_t failures;
    int status;
  };
  constexpr Case cases[] = {{0, 0}, {3, 3}, {255, 255}, {256, 255}, {4294967296, 255}, {UINT64_MAX, 255}};
  for (const Case& c : cases) EXPECT_EQ(exit_status_of(c.failures), c.status) << c.failures;
}

TEST(EnvironmentLoad, IconsRootAndConfigurationComeFromTheEnvironmentsDirectory) {
  test::ScratchDir dir;
  dir.write("other/dir/x.dme", "/obj/thing\n");
  dir.write("other/dir/Vantrel.toml", "[map_renderer.render_passes]\nnanomaps = true\n");
  test_support::InFixtureDir in(dir.path());
  Context ctx;
  Opt opt;
  opt.environment = "other/dir/x.dme";
  ASSERT_TRUE(ctx.objtree(opt));
  EXPECT_EQ(ctx.icon_cache.icons_root(), std::filesystem::path("other/dir"));
  EXPECT_EQ(ctx.dm_context.config().map_renderer.render_passes.at("nanomaps"), true);
  EXPECT_TRUE(ctx.object_tree.find_type("/obj/thing").has_value());

  // A bare name's directory is the current one.
  dir.write("here.dme", "/obj/here\n");
  opt.environment = "here.dme";
  ASSERT_TRUE(ctx.objtree(opt));
  EXPECT_EQ(ctx.icon_cache.icons_root(), std::filesystem::path(""));
  EXPECT_TRUE(ctx.object_tree.find_type("/obj/here").has_value());
}

}  // namespace
}  // namespace tessmap
