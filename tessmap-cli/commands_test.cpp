// Pass selection and the pieces of the subcommands that run in-process.

#include "tessmap-cli/commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tessmap {
namespace {

TEST(SplitPassNames, EveryPieceAsWritten) {
  EXPECT_EQ(split_pass_names(""), (std::vector<std::string>{""}));
  EXPECT_EQ(split_pass_names("a,b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split_pass_names(",a,,"), (std::vector<std::string>{"", "a", "", ""}));
  EXPECT_EQ(split_pass_names(" Overlays, random"), (std::vector<std::string>{" Overlays", " random"}));
}

}  // namespace
}  // namespace tessmap
