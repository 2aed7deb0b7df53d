// The exit status of a run from its counted failures.

#include "tessmap-cli/entry.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace tessmap {
namespace {

TEST(ExitStatus, CountsFailuresUpTo255) {
  struct Case {
    std::uint64_t failures;
    int status;
  };
  // 256 and 4294967296 both have zero low 8 bits, and the latter is also zero in 32 bits: the cap
  // has to be applied to the full 64-bit count before the cast.
  constexpr Case cases[] = {{0, 0}, {3, 3}, {255, 255}, {256, 255}, {4294967296, 255}, {UINT64_MAX, 255}};
  for (const Case& c : cases) EXPECT_EQ(exit_status_of(c.failures), c.status) << c.failures;
}

}  // namespace
}  // namespace tessmap
