// Maps read ahead while the environment loads, taken at their turn or waited for when none comes.

#include "tessmap-cli/map_load.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessmap/test_helpers.hpp"

namespace tessmap {
namespace {

TEST(MapReads, AMapReadAheadIsTheMapAtItsTurnAndAFailureIsPrintedThere) {
  test::ScratchDir dir;
  const std::string good = dir.write("good.dmm", "\"a\" = (/turf)\n(1,1,1) = {\"\naa\n\"}\n").string();
  const std::string missing = (dir.path() / "missing.dmm").string();
  const std::string later = dir.write("later.dmm", "\"a\" = (/turf)\n(1,1,1) = {\"\na\n\"}\n").string();

  MapReads reads;
  reads.start({good, missing, later}, 2);
  testing::internal::CaptureStderr();
  std::optional<dmm::Map> first = reads.take(0, good);
  const std::string before = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size().x, 2u);
  EXPECT_EQ(before, "") << "reading ahead prints nothing";

  testing::internal::CaptureStderr();
  EXPECT_FALSE(reads.take(1, missing).has_value());
  // The third was not read ahead: it is read at its turn.
  std::optional<dmm::Map> third = reads.take(2, later);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("Failed to load " + missing + ":\n")) << err;
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(third->size().x, 1u);
}

// Reads that no turn takes (the load failed, the run stopped) are waited for and dropped; a map
// asked for after that is read then.
TEST(MapReads, ReadsNoTurnTookAreWaitedFor) {
  test::ScratchDir dir;
  const std::string path = dir.write("a.dmm", "\"a\" = (/turf)\n(1,1,1) = {\"\na\n\"}\n").string();
  MapReads reads;
  reads.start({path, path}, 2);
  reads.wait();
  std::optional<dmm::Map> map = reads.take(0, path);
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->size().x, 1u);
}

}  // namespace
}  // namespace tessmap
