// A budget of memory shared by jobs side by side: shares fit or wait, and never add up past it.

#include "support/memory_budget.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace support {
namespace {

TEST(MemoryBudget, ASharePastTheWholeBudgetIsRefusedAtOnce) {
  MemoryBudget budget(std::uint64_t{10} << 20);
  auto all = budget.take(std::uint64_t{10} << 20);
  ASSERT_TRUE(all.has_value());
  // One byte past the budget is enough to be refused, and the message rounds the request up, so it
  // reads 11 MiB.
  auto more = budget.take((std::uint64_t{10} << 20) + 1);
  ASSERT_FALSE(more.has_value()) << "refused, not waited for, though the budget is held";
  EXPECT_EQ(more.error(), "it needs 11 MiB of memory, more than the budget of 10 MiB");
  // Zero bytes fit even while `all` still holds the whole budget.
  EXPECT_TRUE(budget.take(0).has_value());
}

TEST(MemoryBudget, AShareThatDoesNotFitWaitsForOneToComeBack) {
  MemoryBudget budget(100);
  // An optional holds the share so that it can be given back before the end of the scope.
  std::optional<MemoryBudget::Share> first(*budget.take(60));
  std::atomic<bool> taken{false};
  std::thread second([&] {
    auto share = budget.take(50);
    taken = share.has_value();
  });
  // A slow start of the thread cannot fail the check below, since `taken` stays false until a
  // share is granted.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(taken.load()) << "60 + 50 do not fit in 100";
  // The waiting thread gets its 50 only once these 60 are back, so this must come before the join.
  first.reset();
  second.join();
  EXPECT_TRUE(taken.load());
}

TEST(MemoryBudget, SharesSideBySideNeverAddUpPastIt) {
  MemoryBudget budget(1000);
  std::atomic<std::uint64_t> held{0};
  std::atomic<std::uint64_t> most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      for (int i = 0; i < 200; ++i) {
        // No single request passes 1000, so none is refused, but two can, as 600 + 500 do, and
        // then one has to wait.
        const std::uint64_t bytes = std::uniform_int_distribution<std::uint64_t>(1, 600)(random);
        auto share = budget.take(bytes);
        ASSERT_TRUE(share.has_value());
        // The count rises after the share is granted and falls before it is destroyed, so it never
        // exceeds what the budget has handed out.
        const std::uint64_t now = held.fetch_add(bytes) + bytes;
        std::uint64_t seen = most.load();
        // A failed exchange reloads `seen`, so the loop ends once `now` is stored or another
        // thread has recorded at least as much.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        held.fetch_sub(bytes);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_LE(most.load(), 1000u);
}

TEST(MemoryBudget, TheDefaultIsAtMostHalfTheMachineAndEightGiB) {
  EXPECT_LE(default_memory_budget(), MAX_DEFAULT_MEMORY_BUDGET);
  EXPECT_GT(default_memory_budget(), 0u);
}

}  // namespace
}  // namespace support
