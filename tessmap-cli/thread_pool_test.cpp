// The thread pool's size from `--jobs`, and nested loops on it.

#include "tessmap-cli/thread_pool.hpp"

#include <gtest/gtest.h>
#include <oneapi/tbb/parallel_for.h>
#include <sched.h>

#include <atomic>
#include <cstdint>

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

}  // namespace
}  // namespace tessmap
