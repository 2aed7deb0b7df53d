// The DM literal forms: numbers as DM writes them, and texts as DM string literals.

#include "quillet/lexer/lexer_literal.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

namespace quillet::lexer {
namespace {

TEST(FormatFloat, MatchesDmNumberText) {
  struct Case {
    float value;
    std::string_view text;
  };
  // Negating this value flips its sign bit, and that bit alone separates "1.#IND" from "-1.#IND",
  // as a NaN compares false with zero either way.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {.value = 1000000.0f, .text = "1e6"},
      {.value = 1234567.0f, .text = "1.23457e6"},
      {.value = 123456.0f, .text = "123456"},
      {.value = 1e20f, .text = "1e20"},
      {.value = 2147483648.0f, .text = "2.14748e9"},
      {.value = 0.00001f, .text = "1e-5"},
      {.value = 0.00001234f, .text = "1.234e-5"},
      {.value = 0.0001f, .text = "0.0001"},
      {.value = 0.5f, .text = "0.5"},
      {.value = 1.0f / 3.0f, .text = "0.333333"},
      {.value = 3.14159265f, .text = "3.14159"},
      {.value = -1000000.0f, .text = "-1e6"},
      {.value = -2.5e-7f, .text = "-2.5e-7"},
      // The decimal logarithm is taken in float: log10f(9999995) rounds to 7.
      {.value = 9999995.0f, .text = "1e7"},
      {.value = 9999994.0f, .text = "9.99999e6"},
      {.value = 1e-40f, .text = "9.99995e-41"},
      {.value = 0.0f, .text = "0"},
      {.value = -0.0f, .text = "0"},
      {.value = 1.0f, .text = "1"},
      {.value = nan, .text = "1.#IND"},
      {.value = -nan, .text = "-1.#IND"},
      {.value = inf, .text = "1.#INF"},
      {.value = -inf, .text = "-1.#INF"},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(fmt::format("{}", FormatFloat{tc.value}), tc.text) << tc.text;
  }
}

// The order of the tests decides the form. The row that holds a quote, a brace and a line feed
// meets the conditions of both long forms, and must take the "@@" one, since its own quote and
// brace would end the brace form early.
TEST(Quote, ChoosesTheFirstFormThatFits) {
  struct Case {
    std::string_view text;
    std::string_view quoted;
  };
  const Case cases[] = {
      {.text = "", .quoted = "\"\""},
      {.text = "abc", .quoted = "\"abc\""},
      {.text = "a\nb", .quoted = "{\"a\nb\"}"},
      {.text = "say \"hi\"", .quoted = "{\"say \"hi\"\"}"},
      {.text = "x\"}\n\"y", .quoted = "@@x\"}\n\"y@"},
      {.text = "a[b]\\n", .quoted = "\"a[b]\\n\""},
  };
  for (const Case& tc : cases) EXPECT_EQ(fmt::format("{}", Quote{tc.text}), tc.quoted) << tc.text;
}

}  // namespace
}  // namespace quillet::lexer
