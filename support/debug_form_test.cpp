/*
 * Checks the debug text of records, tuples, containers, strings, characters and floats against
 * exact output, then two numeric conversions from support/numeric.hpp. Small local types supply
 * debug_fmt overloads, which Writer::value finds by argument-dependent lookup, also when they are
 * nested in containers. The larger tests walk a table of cases and print the input or the expected
 * text on a mismatch.
 */
#include "support/debug_form.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/numeric.hpp"

namespace support::debug {
namespace {

struct Point {
  int x;
  std::optional<std::string> label;
};
void debug_fmt(Writer& w, const Point& p) { w.record("Point").field("x", p.x).field("label", p.label).finish(); }

struct Wrapper {
  std::vector<Point> points;
};
void debug_fmt(Writer& w, const Wrapper& v) { w.tuple("Wrapper").item(v.points).item(true).finish(); }

// Has no fields, so Record::finish writes no braces and just the name remains.
struct Unit {};
void debug_fmt(Writer& w, const Unit&) { w.record("Unit").finish(); }

TEST(DebugForm, Shapes) {
  EXPECT_EQ(to_debug(Point{3, std::nullopt}), "Point { x: 3, label: None }");
  EXPECT_EQ(to_debug(Point{-1, "a"}), "Point { x: -1, label: Some(\"a\") }");
  EXPECT_EQ(to_debug(Wrapper{{{1, {}}, {2, {}}}}),
            "Wrapper([Point { x: 1, label: None }, Point { x: 2, label: None }], true)");
  EXPECT_EQ(to_debug(Wrapper{}), "Wrapper([], true)");
  EXPECT_EQ(to_debug(Unit{}), "Unit");
  EXPECT_EQ(to_debug(std::pair<int, std::string>{1, "b"}), "(1, \"b\")");
  EXPECT_EQ(to_debug(std::map<std::string, int>{{"a", 1}, {"b", 2}}), "{\"a\": 1, \"b\": 2}");
  // The outer optional holds an empty one, so the two levels stay distinguishable in the text.
  EXPECT_EQ(to_debug(std::optional<std::optional<int>>{std::optional<int>{}}), "Some(None)");
}

TEST(DebugForm, AlternateLayout) {
  // The indent grows by one level per open builder, Some included, and each last element keeps its
  // trailing comma.
  EXPECT_EQ(to_debug(Wrapper{{{1, "x"}}}, true),
            "Wrapper(\n"
            "    [\n"
            "        Point {\n"
            "            x: 1,\n"
            "            label: Some(\n"
            "                \"x\",\n"
            "            ),\n"
            "        },\n"
            "    ],\n"
            "    true,\n"
            ")");
  // Empty containers never reach newline, so both layouts give the same text.
  EXPECT_EQ(to_debug(std::vector<int>{}, true), "[]");
  EXPECT_EQ(to_debug(std::map<std::string, int>{}, true), "{}");
  EXPECT_EQ(to_debug(Unit{}, true), "Unit");
}

TEST(DebugForm, QuotedStrings) {
  // The NUL row passes its length because a string built from the bare literal would end at the
  // zero byte. The bytes c2 85 are valid UTF-8 for U+0085 and give one escape, while ff and fe can
  // start no sequence and are escaped byte by byte.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"t\tr\rn\n", "\"t\\tr\\rn\\n\""},
      {std::string("nul\0x", 5), "\"nul\\0x\""},
      {"esc\x1b del\x7f", "\"esc\\u{1b} del\\u{7f}\""},
      {"it's", "\"it's\""},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
      {"c1 \xc2\x85", "\"c1 \\u{85}\""},
      {"bad \xff\xfe", "\"bad \\xff\\xfe\""},
  };
  for (const Case& c : cases) EXPECT_EQ(to_debug(c.in), c.out) << c.in;
}

TEST(DebugForm, QuotedChars) {
  struct Case {
    char32_t in;
    std::string out;
  } cases[] = {
      {U'a', "'a'"},           {U' ', "' '"},        {U'"', "'\"'"},
      {U'\'', "'\\''"},        {U'\\', "'\\\\'"},    {U'\t', "'\\t'"},
      {U'\r', "'\\r'"},        {U'\n', "'\\n'"},     {U'\0', "'\\0'"},
      {0x1B, "'\\u{1b}'"},     {0x7F, "'\\u{7f}'"},  {0x85, "'\\u{85}'"},
      {0x9F, "'\\u{9f}'"},     {0xA0, "'\\u{a0}'"},  {0xAD, "'\\u{ad}'"},
      {0xE9, "'\xc3\xa9'"},    {0xFF, "'\xc3\xbf'"}, {0x20AC, "'\xe2\x82\xac'"},
      {0xD800, "'\\u{d800}'"},
  };
  for (const Case& c : cases) {
    std::string out;
    // Called directly, since to_debug would take a char32_t for an integer and print its number.
    write_quoted_char(out, c.in);
    EXPECT_EQ(out, c.out) << static_cast<unsigned>(c.in);
  }
}

TEST(DebugForm, FloatsUseShortestDigits) {
  // Both ends of the positional range are covered: 1e-4 is inside, 1e16 outside.
  struct Case {
    float in;
    const char* out;
  } cases[] = {
      {1.0f, "1.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.1f, "0.1"},
      {100000.0f, "100000.0"},
      {1e-4f, "0.0001"},
      {1.5f, "1.5"},
      {-2.25f, "-2.25"},
      {1e15f, "1000000000000000.0"},
      {1e16f, "1e16"},
      {1.5e17f, "1.5e17"},
      {1e-5f, "1e-5"},
      {1.234e-5f, "1.234e-5"},
      {16777216.0f, "16777216.0"},
      {3.4028235e38f, "3.4028235e38"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_debug(c.in), c.out) << c.out;
  EXPECT_EQ(to_debug(0.1), "0.1");
  std::string positional;
  write_f64_positional(positional, 1e-7);
  // One digit with exponent -7 puts the point at -6: "0.", six zeros, then 1.
  EXPECT_EQ(positional, "0.0000001");
}

TEST(Numeric, SaturatingCast) {
  // The cases expect truncation toward zero, clamping to the target's range and 0 for NaN;
  // 2147483648.0 is the first whole number past the int32 maximum.
  struct Case {
    double in;
    std::int32_t out;
  } cases[] = {
      {1.9, 1},
      {-1.9, -1},
      {2147483647.0, 2147483647},
      {2147483648.0, 2147483647},
      {1e30, 2147483647},
      {-1e30, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<double>::infinity(), 2147483647},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(saturating_cast<std::int32_t>(c.in), c.out) << c.in;
  EXPECT_EQ(saturating_cast<std::int32_t>(3e9f), 2147483647);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-5.0f), 0);
  EXPECT_EQ(saturating_cast<std::uint8_t>(300.0f), 255);
}

TEST(Numeric, NarrowToF32) {
  EXPECT_EQ(narrow_to_f32(1.5), 1.5f);
  EXPECT_EQ(narrow_to_f32(1e300), std::numeric_limits<float>::infinity());
  EXPECT_EQ(narrow_to_f32(-1e300), -std::numeric_limits<float>::infinity());
  // As a double this literal lies slightly above the largest float, yet less than half a step
  // away, so it rounds down to it.
  EXPECT_EQ(narrow_to_f32(3.4028235e38), std::numeric_limits<float>::max());
  // NaN compares unequal to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(narrow_to_f32(std::nan(""))));
}

}  // namespace
}  // namespace support::debug
