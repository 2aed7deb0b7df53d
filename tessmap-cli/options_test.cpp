// Reading numbers and coordinates from the command line.

#include "tessmap-cli/options.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace tessmap {
namespace {

constexpr std::string_view EMPTY = "cannot parse integer from empty string";
constexpr std::string_view DIGIT = "invalid digit found in string";
constexpr std::string_view LARGE = "number too large to fit in target type";
constexpr std::string_view COUNT = "must specify 2 or 3 coordinates";

TEST(ParseU64, DigitsWithAnOptionalPlus) {
  struct Case {
    std::string_view text;
    std::expected<std::uint64_t, std::string> want;
  };
  const Case cases[] = {
      {.text = "0", .want = 0},
      {.text = "+7", .want = 7},
      {.text = "0012", .want = 12},
      {.text = "18446744073709551615", .want = 18446744073709551615u},
      {.text = "18446744073709551616", .want = std::unexpected(std::string(LARGE))},
      {.text = "99999999999999999999", .want = std::unexpected(std::string(LARGE))},
      {.text = "", .want = std::unexpected(std::string(EMPTY))},
      {.text = "+", .want = std::unexpected(std::string(DIGIT))},
      {.text = "-", .want = std::unexpected(std::string(DIGIT))},
      {.text = "-1", .want = std::unexpected(std::string(DIGIT))},
      {.text = "++1", .want = std::unexpected(std::string(DIGIT))},
      {.text = " 1", .want = std::unexpected(std::string(DIGIT))},
      {.text = "1 ", .want = std::unexpected(std::string(DIGIT))},
      {.text = "0x10", .want = std::unexpected(std::string(DIGIT))},
  };
  for (const Case& tc : cases) EXPECT_EQ(parse_u64(tc.text), tc.want) << '"' << tc.text << '"';
}

TEST(CoordArg, ReadsTwoOrThreeNumbersAndTheFirstBadPieceWins) {
  struct Case {
    std::string_view text;
    std::expected<CoordArg, std::string> want;
    // The text form of a good value.
    std::string_view text_form = "";
  };
  const Case cases[] = {
      {.text = "1,2", .want = CoordArg{.x = 1, .y = 2, .z = 0}, .text_form = "1,2"},
      {.text = "1,2,0", .want = CoordArg{.x = 1, .y = 2, .z = 0}, .text_form = "1,2"},
      {.text = "+3,4", .want = CoordArg{.x = 3, .y = 4, .z = 0}, .text_form = "3,4"},
      {.text = "0,0,18446744073709551615",
       .want = CoordArg{.x = 0, .y = 0, .z = 18446744073709551615u},
       .text_form = "0,0,18446744073709551615"},
      {.text = "5", .want = std::unexpected(std::string(COUNT))},
      {.text = "1,2,3,4", .want = std::unexpected(std::string(COUNT))},
      {.text = "1,,3", .want = std::unexpected(std::string(EMPTY))},
      {.text = "1,2,", .want = std::unexpected(std::string(EMPTY))},
      {.text = ",1,2", .want = std::unexpected(std::string(EMPTY))},
      {.text = "", .want = std::unexpected(std::string(EMPTY))},
      {.text = "1, 2", .want = std::unexpected(std::string(DIGIT))},
      {.text = "1,x,3,4", .want = std::unexpected(std::string(DIGIT))},
      {.text = "1,2,3,4,x", .want = std::unexpected(std::string(DIGIT))},
      {.text = "+", .want = std::unexpected(std::string(DIGIT))},
      {.text = "-1,2", .want = std::unexpected(std::string(DIGIT))},
      {.text = "18446744073709551616,1", .want = std::unexpected(std::string(LARGE))},
      {.text = "1,18446744073709551616,x", .want = std::unexpected(std::string(LARGE))},
  };
  for (const Case& tc : cases) {
    std::expected<CoordArg, std::string> got = CoordArg::from_str(tc.text);
    EXPECT_EQ(got, tc.want) << '"' << tc.text << '"';
    if (got && tc.want) {
      EXPECT_EQ(got->to_string(), tc.text_form) << tc.text;
      EXPECT_EQ(fmt::format("{}", *got), tc.text_form) << tc.text;
    }
  }
}

}  // namespace
}  // namespace tessmap
