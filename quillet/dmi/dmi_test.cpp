/*
 * Exercises the parser, the state lookup and the sheet arithmetic through the public interface,
 * largely with tables of cases run in a loop. Bodies are put behind a valid header and parsed,
 * then the resulting states or the exact error text are compared. Sheet positions are checked on
 * hand-built values too, including ones at the 64-bit limit. The last test reads metadata files
 * from the source tree and checks the number of states and the last offset, which depends on the
 * image counts of all the states before it.
 */
#include "quillet/dmi/dmi.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::dmi {
namespace {

// The value that saturated offsets and coordinates are expected to stop at.
constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();

// The header lines, then `body`.
std::string with_header(std::string_view body) {
  return std::string("# BEGIN DMI\nversion = 4.0\n") + std::string(body);
}

// Reports a failed parse without stopping the test, since a fatal ASSERT needs a function
// returning void. The caller then gets default metadata with no states, so its own check of the
// state count stops it before any indexing.
Metadata parse_ok(std::string_view text) {
  auto m = parse_metadata(text);
  EXPECT_TRUE(m.has_value()) << text << "\n" << (m ? "" : m.error().text());
  return m ? std::move(*m) : Metadata{};
}

// Covers texts that succeed with the default size and no states, and headers that fail. The whole
// message is compared, including None for an absent line and the escaping of quotes, tabs and
// carriage returns.
TEST(DmiMetadata, Header) {
  struct Case {
    std::string_view what;
    std::string_view text;
    std::string_view error;  // empty: the parse succeeds with no states
  } cases[] = {
      {.what = "empty text", .text = "", .error = ""},
      {.what = "header and end", .text = "# BEGIN DMI\nversion = 4.0\n# END DMI\n", .error = ""},
      {.what = "header without a line feed", .text = "# BEGIN DMI\nversion = 4.0", .error = ""},
      {.what = "CRLF", .text = "# BEGIN DMI\r\nversion = 4.0\r\n# END DMI\r\n", .error = ""},
      {.what = "wrong version",
       .text = "# BEGIN DMI\nversion = 3.0\n",
       .error =
           R"(Wrong dmi metadata header. Expected (Some("# BEGIN DMI"), Some("version = 4.0")), got (Some("# BEGIN DMI"), Some("version = 3.0")))"},
      {.what = "one line",
       .text = "hello",
       .error =
           R"(Wrong dmi metadata header. Expected (Some("# BEGIN DMI"), Some("version = 4.0")), got (Some("hello"), None))"},
      {.what = "a line feed only",
       .text = "\n",
       .error =
           R"(Wrong dmi metadata header. Expected (Some("# BEGIN DMI"), Some("version = 4.0")), got (Some(""), None))"},
      {.what = "quotes and a tab are escaped, a lone CR is kept",
       .text = "\"x\"\t\\\nversion = 4.0\r",
       .error =
           R"(Wrong dmi metadata header. Expected (Some("# BEGIN DMI"), Some("version = 4.0")), got (Some("\"x\"\t\\"), Some("version = 4.0\r")))"},
      {.what = "header line with a trailing blank",
       .text = "# BEGIN DMI \nversion = 4.0\n",
       .error =
           R"(Wrong dmi metadata header. Expected (Some("# BEGIN DMI"), Some("version = 4.0")), got (Some("# BEGIN DMI "), Some("version = 4.0")))"},
  };
  for (const Case& c : cases) {
    auto m = parse_metadata(c.text);
    if (c.error.empty()) {
      // The streamed operands are evaluated only when the assertion fails, so `error()` is not
      // called on a successful parse.
      ASSERT_TRUE(m.has_value()) << c.what << ": " << m.error().text();
      EXPECT_EQ(m->width, 32u) << c.what;
      EXPECT_EQ(m->height, 32u) << c.what;
      EXPECT_TRUE(m->states.empty()) << c.what;
    } else {
      // Must be fatal: `error()` below is undefined on a result that holds a value.
      ASSERT_FALSE(m.has_value()) << c.what;
      EXPECT_EQ(m.error().text(), c.error) << c.what;
    }
  }
}

// What follows the end line is a second state, a line with no " = " and a blank line. Reading on
// would add a state or fail, so one state named "a" shows that the parse stopped.
TEST(DmiMetadata, EndLineStopsTheParse) {
  // The second form shows that the end line is matched by its beginning alone.
  for (std::string_view end : {"# END DMI\n", "# END DMI and more\n"}) {
    Metadata m = parse_ok(with_header("state = \"a\"\n" + std::string(end) + "state = \"b\"\nnot a line\n\n"));
    ASSERT_EQ(m.states.size(), 1u) << end;
    EXPECT_EQ(m.states[0].name, "a") << end;
  }
}

// Follows the offsets through three states of different shape: 2 frames in 4 directions fill 0 to
// 7, 3 frames in 1 direction fill 8 to 10, and the last state starts at 11. The settings left out
// of a state must keep their defaults and not carry over from the one before.
TEST(DmiMetadata, StatesOffsetsAndSettings) {
  Metadata m =
      parse_ok(with_header("width = 16\n"
                           "height = +24\n"
                           "state = \"walk\"\n"
                           "\tdirs = 4\n"
                           "\tframes = 2\n"
                           "\tloop = 3\n"
                           "\tmovement = 1\n"
                           "state = \"\"\n"
                           "\tdirs = 1\n"
                           "\tframes = 3\n"
                           "\trewind = 7\n"
                           "state = \"\xC3\xA9t\xC3\xA9\"\n"
                           "\tdirs = 8\n"
                           "# END DMI\n"));
  EXPECT_EQ(m.width, 16u);
  EXPECT_EQ(m.height, 24u);
  ASSERT_EQ(m.states.size(), 3u);
  const State& walk = m.states[0];
  EXPECT_EQ(walk.name, "walk");
  EXPECT_EQ(walk.offset, 0u);
  EXPECT_EQ(walk.dirs, Dirs::Four);
  EXPECT_EQ(walk.frames, Frames{Frames::Count{2}});
  EXPECT_EQ(walk.loop, 3u);
  EXPECT_TRUE(walk.movement);
  EXPECT_FALSE(walk.rewind);
  const State& unnamed = m.states[1];
  EXPECT_EQ(unnamed.name, "");
  EXPECT_EQ(unnamed.offset, 8u);
  // Given as 7 in the text; every nonzero value that fits 8 bits counts as true.
  EXPECT_TRUE(unnamed.rewind);
  EXPECT_FALSE(unnamed.movement);
  EXPECT_EQ(unnamed.loop, 0u);
  const State& third = m.states[2];
  // Two-byte characters inside the quotes pass unchanged, as the parser needs just the first and
  // last byte of the value to be ASCII. In the literal, 't' is no hex digit and so ends the escape
  // before it.
  EXPECT_EQ(third.name, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(third.offset, 11u);
  EXPECT_EQ(third.frames, Frames{Frames::One{}});
  // With no frames line the state counts as 1 frame, times 8 directions.
  EXPECT_EQ(third.image_count(), 8u);
  // Compares addresses, so the lookup must return the element of `states` itself.
  EXPECT_EQ(m.state_by_name("\xC3\xA9t\xC3\xA9"), &third);
  EXPECT_EQ(m.state_by_name(""), &unnamed);
}

// A repeated name keeps both states: the second "open" gets occurrence 1 and its own map key,
// while lookup by name alone finds the first.
TEST(DmiMetadata, SameNameStatesAndLookup) {
  Metadata m = parse_ok(with_header("state = \"open\"\nstate = \"shut\"\nstate = \"open\"\n\tdirs = 4\n"));
  ASSERT_EQ(m.states.size(), 3u);
  EXPECT_EQ(m.states[0].occurrence, 0u);
  EXPECT_EQ(m.states[1].occurrence, 0u);
  EXPECT_EQ(m.states[2].occurrence, 1u);
  using Key = std::pair<std::string, std::uint32_t>;
  EXPECT_EQ(m.state_names.at(Key("open", 0)), 0u);
  EXPECT_EQ(m.state_names.at(Key("shut", 0)), 1u);
  EXPECT_EQ(m.state_names.at(Key("open", 1)), 2u);
  EXPECT_EQ(m.state_by_name("open"), &m.states[0]);
  EXPECT_EQ(m.state_by_name("shut"), &m.states[1]);
  // A prefix and a different case both miss, because names are compared whole and byte for byte.
  EXPECT_EQ(m.state_by_name("ope"), nullptr);
  EXPECT_EQ(m.state_by_name("Open"), nullptr);
}

// Size lines apply to the sheet wherever they stand, so the height after a state line is still
// accepted. A hotspot line passes before and after the first state, with numbers or with other
// text.
TEST(DmiMetadata, NoStateKeysBeforeTheFirstState) {
  Metadata m = parse_ok(with_header("hotspot = 1,2,3\nwidth = 8\nstate = \"a\"\nhotspot = anything\nheight = 4\n"));
  EXPECT_EQ(m.width, 8u);
  EXPECT_EQ(m.height, 4u);
  EXPECT_EQ(m.states.size(), 1u);
}

TEST(DmiMetadata, LinesAreTrimmedOfUnicodeWhiteSpace) {
  // U+3000 IDEOGRAPHIC SPACE before, U+00A0 NO-BREAK SPACE after; the value keeps inner blanks.
  Metadata m = parse_ok(with_header("\xE3\x80\x80 state = \"a b\" \xC2\xA0\n \t dirs = 8\t\r\n"));
  ASSERT_EQ(m.states.size(), 1u);
  EXPECT_EQ(m.states[0].name, "a b");
  EXPECT_EQ(m.states[0].dirs, Dirs::Eight);
}

// Shows how frames and delay combine. Three delays of 1 become a count of 3; a list longer than
// the frame count is cut first, so 1,1,5 for 2 frames is again all ones. With 0 frames nothing is
// left of the list and the count stays 0.
TEST(DmiMetadata, DelaysAndFrames) {
  struct Case {
    std::string_view lines;
    Frames frames;
  } cases[] = {
      {.lines = "delay = 1,1,1\n", .frames = {Frames::Count{3}}},
      {.lines = "delay = 1,2.5\n", .frames = {Frames::Delays{{1.0f, 2.5f}}}},
      {.lines = "frames = 2\ndelay = 1,2,3\n", .frames = {Frames::Delays{{1.0f, 2.0f}}}},
      {.lines = "frames = 2\ndelay = 1,1\n", .frames = {Frames::Count{2}}},
      {.lines = "frames = 2\ndelay = 1,1,5\n", .frames = {Frames::Count{2}}},
      // Fewer delays than frames: the list is kept as it is and gives the frame count.
      {.lines = "frames = 3\ndelay = 1,2\n", .frames = {Frames::Delays{{1.0f, 2.0f}}}},
      {.lines = "frames = 0\ndelay = 4\n", .frames = {Frames::Count{0}}},
      {.lines = "delay = +0.5,-1,1e1,.25\n", .frames = {Frames::Delays{{0.5f, -1.0f, 10.0f, 0.25f}}}},
  };
  for (const Case& c : cases) {
    Metadata m = parse_ok(with_header("state = \"a\"\n" + std::string(c.lines)));
    ASSERT_EQ(m.states.size(), 1u) << c.lines;
    EXPECT_EQ(m.states[0].frames, c.frames) << c.lines;
    EXPECT_EQ(m.states[0].frames.count(), c.frames.count()) << c.lines;
  }
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ((Frames{Frames::Delays{{1.0f, 2.0f}}}.count()), 2u);
}

// Each kind of state has its own offset, so an expected index is the offset plus the place within
// the group: 16 + 5 = 21 for south-west (10) with eight directions. Values that are no direction,
// and diagonals on a four-direction state, must give the south image.
TEST(DmiMetadata, IndexOfDir) {
  // Sets just the two fields that `index_of_dir` reads.
  auto state = [](std::uint64_t offset, Dirs dirs) {
    State s;
    s.offset = offset;
    s.dirs = dirs;
    return s;
  };
  // The table below holds references to these states, so they need to live as long as it does.
  const State one = state(5, Dirs::One);
  const State four = state(10, Dirs::Four);
  const State eight = state(16, Dirs::Eight);
  struct Case {
    const State& state;
    std::uint8_t dir;
    std::uint64_t index;
  } cases[] = {
      {one, 1, 5},     {one, 8, 5},      {one, 9, 5},    {four, 2, 10},  {four, 1, 11},  {four, 4, 12},
      {four, 8, 13},   {four, 5, 10},    {four, 6, 10},  {four, 9, 10},  {four, 10, 10}, {four, 0, 10},
      {four, 255, 10}, {eight, 2, 16},   {eight, 1, 17}, {eight, 4, 18}, {eight, 8, 19}, {eight, 6, 20},
      {eight, 10, 21}, {eight, 5, 22},   {eight, 9, 23}, {eight, 3, 16}, {eight, 0, 16}, {eight, 12, 16},
      {eight, 16, 16}, {eight, 255, 16},
  };
  for (const Case& c : cases) {
    // The casts make both values print as numbers: a `uint8_t` streams as a character, and a
    // scoped enum has no stream output of its own.
    EXPECT_EQ(c.state.index_of_dir(c.dir), c.index) << "dirs " << int(c.state.dirs) << " dir " << int(c.dir);
  }
  // North-west is place 7, which would wrap round to index 4 if the sum did not saturate.
  EXPECT_EQ(state(U64_MAX - 2, Dirs::Eight).index_of_dir(9), U64_MAX) << "saturates";
}

// A 128-pixel sheet holds 4 frames to a row, so index 5 is column 1 of row 1, at (32, 32). In the
// last row of the table one frame fits a row, which leaves x at 0 while the row number times 32
// saturates y.
TEST(DmiMetadata, FrameRect) {
  Metadata m;  // 32 by 32
  struct Case {
    std::string_view what;
    std::uint64_t index;
    std::uint32_t sheet_width;
    Rect rect;
  } cases[] = {
      {.what = "first", .index = 0, .sheet_width = 128, .rect = {0, 0, 32, 32}},
      {.what = "second row", .index = 5, .sheet_width = 128, .rect = {32, 32, 32, 32}},
      {.what = "partial frame width left over", .index = 3, .sheet_width = 100, .rect = {0, 32, 32, 32}},
      {.what = "no frame fits a row", .index = 0, .sheet_width = 31, .rect = {U64_MAX, 0, 32, 32}},
      {.what = "beyond every row", .index = U64_MAX, .sheet_width = 32, .rect = {0, U64_MAX, 32, 32}},
  };
  for (const Case& c : cases) EXPECT_EQ(m.frame_rect(c.index, c.sheet_width), c.rect) << c.what;

  Metadata zero_width;
  zero_width.width = 0;
  // A rectangle of width 0 would fit at any x up to 64, so it is the huge x that places this one
  // outside.
  EXPECT_FALSE(zero_width.frame_rect(7, 64).inside(64, 64)) << "a zero frame width divides nothing";

  // Edges may touch: 96 + 32 is exactly 128 and 32 + 32 is exactly 64. The next two cases are one
  // pixel too far right and one too low.
  EXPECT_TRUE((Rect{96, 32, 32, 32}.inside(128, 64)));
  EXPECT_FALSE((Rect{97, 32, 32, 32}.inside(128, 64)));
  EXPECT_FALSE((Rect{96, 33, 32, 32}.inside(128, 64)));
  EXPECT_FALSE((Rect{U64_MAX, 0, 32, 32}.inside(128, 64)));
  // The width has to be compared before it is subtracted, since 128 - 129 wraps to a large
  // unsigned number that x = 0 would pass.
  EXPECT_FALSE((Rect{0, 0, 129, 1}.inside(128, 64)));
}

// The frame count is the largest that 64 bits can hold. Times 8 directions it saturates, and so
// does the offset of the state after it.
TEST(DmiMetadata, HugeFrameCountsLeaveTheSheet) {
  Metadata m = parse_ok(with_header("state = \"a\"\n\tdirs = 8\n\tframes = 18446744073709551615\nstate = \"b\"\n"));
  ASSERT_EQ(m.states.size(), 2u);
  EXPECT_EQ(m.states[0].image_count(), U64_MAX);
  EXPECT_EQ(m.states[1].offset, U64_MAX);
  // With 128 frames to a row, this index has x = 4064, still within the sheet; y is close to 2^62
  // and puts the rectangle outside.
  Rect r = m.frame_rect(m.states[1].index_of_dir(2), 4096);
  EXPECT_FALSE(r.inside(4096, 4096));
}

// Pairs each rejected body with its exact message. The line number tells which line was refused: 3
// for the first line of the body, 4 or more when a valid state line or setting has to come first.
TEST(DmiMetadata, Malformed) {
  struct Case {
    std::string_view body;
    std::string_view error;
  } cases[] = {
      {.body = "state = \"a\"\n\n# END DMI\n", .error = "line 4: empty line before \"# END DMI\""},
      {.body = "   \t\n", .error = "line 3: empty line before \"# END DMI\""},
      {.body = "dirs=4\n", .error = "line 3: no \" = \" in \"dirs=4\""},
      {.body = "  # END DMI\n", .error = "line 3: no \" = \" in \"# END DMI\""},
      {.body = "colour = red\n", .error = "line 3: unknown key \"colour\""},
      {.body = "Width = 3\n", .error = "line 3: unknown key \"Width\""},
      {.body = "width = 3x\n", .error = "line 3: width value \"3x\" is not an unsigned 32-bit number"},
      {.body = "width = -3\n", .error = "line 3: width value \"-3\" is not an unsigned 32-bit number"},
      {.body = "height = 4294967296\n",
       .error = "line 3: height value \"4294967296\" is not an unsigned 32-bit number"},
      {.body = "width = +\n", .error = "line 3: width value \"+\" is not an unsigned 32-bit number"},
      {.body = "width = 0\n", .error = "line 3: width 0: a frame must be at least one pixel"},
      {.body = "height = 00\n", .error = "line 3: height 0: a frame must be at least one pixel"},
      {.body = "dirs = 4\n", .error = "line 3: dirs before the first state"},
      {.body = "frames = 2\n", .error = "line 3: frames before the first state"},
      {.body = "delay = 1\n", .error = "line 3: delay before the first state"},
      {.body = "loop = 1\n", .error = "line 3: loop before the first state"},
      {.body = "rewind = 1\n", .error = "line 3: rewind before the first state"},
      {.body = "movement = 1\n", .error = "line 3: movement before the first state"},
      {.body = "state = \"a\"\ndirs = 2\n", .error = "line 4: dirs 2 is not 1, 4 or 8"},
      {.body = "state = \"a\"\ndirs = 0\n", .error = "line 4: dirs 0 is not 1, 4 or 8"},
      {.body = "state = \"a\"\ndirs = 260\n", .error = "line 4: dirs value \"260\" is not an unsigned 8-bit number"},
      {.body = "state = \"a\"\nrewind = 256\n",
       .error = "line 4: rewind value \"256\" is not an unsigned 8-bit number"},
      {.body = "state = \"a\"\nloop = 1.5\n", .error = "line 4: loop value \"1.5\" is not an unsigned 32-bit number"},
      {.body = "state = \"a\"\nframes = 2\nframes = 2\n",
       .error = "line 5: frames after the frames of state \"a\" were set"},
      {.body = "state = \"a\"\ndelay = 1,2\nframes = 2\n",
       .error = "line 5: frames after the frames of state \"a\" were set"},
      {.body = "state = \"a\"\ndelay = 1,1\nframes = 2\n",
       .error = "line 5: frames after the frames of state \"a\" were set"},
      {.body = "state = \"a\"\ndelay = 1\ndelay = 1\n", .error = "line 5: second delay line for state \"a\""},
      {.body = "state = \"a\"\nframes = 2\ndelay = 1,1\ndelay = 2\n",
       .error = "line 6: second delay line for state \"a\""},
      {.body = "state = \"a\"\ndelay = 1,,2\n", .error = "line 4: delay \"\" is not a 32-bit float"},
      {.body = "state = \"a\"\ndelay = 1, 2\n", .error = "line 4: delay \" 2\" is not a 32-bit float"},
      {.body = "state = \"a\"\ndelay = 1e39\n", .error = "line 4: delay \"1e39\" is not a 32-bit float"},
      {.body = "state = \"a\"\ndelay = +-1\n", .error = "line 4: delay \"+-1\" is not a 32-bit float"},
      {.body = "state = \"a\"\ndelay = 0x10\n", .error = "line 4: delay \"0x10\" is not a 32-bit float"},
      {.body = "state = \"a\"\nframes = -1\n", .error = "line 4: frames value \"-1\" is not an unsigned number"},
      {.body = "state = \"\n", .error = "line 3: state value \"\\\"\" is not a quoted name"},
      {.body = "state = \"\xC3\xA9\n", .error = "line 3: state value \"\\\"\xC3\xA9\" is not a quoted name"},
      {.body = "state = \xC3\xA9x\xC3\xA9\n",
       .error = "line 3: state value \"\xC3\xA9x\xC3\xA9\" is not a quoted name"},
      {.body = "state = \"a\\b\"\n", .error = "line 3: state name \"a\\\\b\" holds a backslash or a double quote"},
      {.body = "state = \"a\"b\"\n", .error = "line 3: state name \"a\\\"b\" holds a backslash or a double quote"},
  };
  for (const Case& c : cases) {
    auto m = parse_metadata(with_header(c.body));
    ASSERT_FALSE(m.has_value()) << c.body;
    // The table leaves out the beginning shared by all these messages, so it is added here.
    EXPECT_EQ(m.error().text(), "Bad dmi metadata, " + std::string(c.error)) << c.body;
  }
}

// The fixtures (also the fuzzer's seeds) are metadata as icon editors write it, and some looser.
TEST(DmiMetadata, Fixtures) {
  // `last_offset` is the offset of the final state, that is, the images of all the states before
  // it; the sum 4 + 16 + 1 keeps three such counts visible.
  struct Case {
    std::string_view file;
    std::size_t states;
    std::uint64_t last_offset;
  } cases[] = {
      {.file = "states.txt", .states = 4, .last_offset = 4 + 16 + 1},
      {.file = "crlf_same_names.txt", .states = 2, .last_offset = 3},
      {.file = "loose.txt", .states = 3, .last_offset = U64_MAX},
      {.file = "end_line.txt", .states = 1, .last_offset = 0},
  };
  for (const Case& c : cases) {
    // Binary mode keeps carriage returns as they are in the file, on platforms that would
    // otherwise translate line ends.
    std::ifstream in(std::filesystem::path(TESSMAP_SOURCE_DIR) / "quillet/dmi/testdata/dmi" / c.file, std::ios::binary);
    // The parentheses around the first iterator stop this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty text, which would parse successfully, so this
    // check is what reports it.
    ASSERT_FALSE(text.empty()) << c.file;
    auto m = parse_metadata(text);
    ASSERT_TRUE(m.has_value()) << c.file << ": " << m.error().text();
    // Fatal because `back()` below is undefined on an empty vector.
    ASSERT_EQ(m->states.size(), c.states) << c.file;
    EXPECT_EQ(m->states.back().offset, c.last_offset) << c.file;
  }
}

}  // namespace
}  // namespace quillet::dmi
