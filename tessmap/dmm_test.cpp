// The map reader: one table of map texts with what each reads to (the map in short, or the error
// in its text form, located), the cases a table cannot show (two layouts of one grid, a leading
// byte-order mark under every case, files), key letters and prefab equality.

#include "tessmap/dmm.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "quillet/lexer/lexer.hpp"
#include "support/debug_form.hpp"
#include "support/fatal.hpp"
#include "testing/scratch_dir.hpp"

namespace tessmap::dmm {
namespace {

using quillet::constants::Constant;

// A map in short: key length, size, the dictionary (paths quoted, vars as DM text) and the grid's
// keys, rows split by '/' and levels by '|'; or the error's text form.
std::string describe(const std::expected<Map, Error>& r) {
  // A failed read shows as its error text alone, place first, as in "2:2: error: unexpected end of
  // file inside a dictionary key". Notes follow on lines of their own, so an expected text may
  // hold a line break, as "\n- 1:2: within key" does.
  if (!r) return r.error().text();
  const Map& m = *r;
  // Every part added after this one brings its own leading blank, so an empty file ends up as
  // exactly "len 0, 0x0x0, grid:" with nothing trailing.
  std::string out = fmt::format("len {}, {}x{}x{},", m.key_length, m.size().x, m.size().y, m.size().z);
  // Entries appear in the dictionary's own iteration order, and the expected texts depend on it.
  // The cases that read two keys write them in ascending order.
  for (const auto& [key, prefabs] : m.dictionary) {
    // The map's key length decides how many letters are written: key 1 shows as "ab" at length 2.
    // A list without a key has key 0 at length 0, which shows as no letters, hence " =(".
    out += fmt::format(" {}=(", key_text(FormatKey{key, m.key_length}));
    for (std::size_t i = 0; i < prefabs.size(); ++i) {
      if (i > 0) out += ", ";
      // The quotes make stray blanks in a path visible. In the case with a blank after the braces,
      // the second path is " /turf", which unquoted would look like plain separation.
      support::debug::write_quoted(out, prefabs[i].path);
      // A prefab without vars gets no braces at all; the jump also skips the closing brace below.
      // An empty var list and an absent one therefore look the same here.
      if (prefabs[i].vars.empty()) continue;
      out += " {";
      bool first = true;
      // Vars are written in stored order, which is how the table can show that a repeated name
      // keeps its first place: dir = 4, name, dir = 8 comes out as "dir = 8; name".
      for (const auto& [name, value] : prefabs[i].vars) {
        // Names go out unquoted, with their own blanks. In "{ dir = 4;  b" the blank before dir
        // belongs to the name, and so does the second of the two before b; the first one comes
        // from the separator.
        out += fmt::format("{}{} = {}", first ? "" : "; ", name, value);
        first = false;
      }
      out += '}';
    }
    out += ')';
  }
  out += " grid:";
  // Levels, rows and columns count from 0 here, while the map text counts from 1. When no grid was
  // read the size is 0x0x0, the loops do not run and the text stops at "grid:".
  for (std::uint32_t z = 0; z < m.grid.levels(); ++z) {
    if (z > 0) out += " |";
    for (std::uint32_t y = 0; y < m.grid.rows(); ++y) {
      // The first row of a level takes a plain blank, since the level's own " |" has already been
      // written. Two levels of two rows read "a b / c d | e f / g h".
      out += y > 0 ? " / " : " ";
      for (std::uint32_t x = 0; x < m.grid.cols(); ++x) {
        if (x > 0) out += ' ';
        // The arguments run from level to column, the reverse of the x, y, z order in which the
        // size is printed above. Exchanging them would transpose the output, or read outside a
        // grid that is not square.
        out += key_text(FormatKey{m.key_at(z, y, x), m.key_length});
      }
    }
  }
  return out;
}

// The text and the expected result own their bytes because some rows build them at run time, such
// as the key of 255 letters. The name can stay a view, since each row gives it a literal.
struct MapCase {
  std::string_view name;
  std::string text;
  std::string expected;
};

// Limits are probed from both sides. Key "ymp" is 24*2704 + 12*52 + 15 = 65535 and reads; "ymq"
// would be 65536 and overflows. Some rows prove success through a later error: with "ab" placed
// from column 65534, b lands in column 65535, and the complaint about missing tile 65533 shows
// that the column limit did not refuse it. In expected places, column 0 means that the last byte
// read was a line feed, as in "2:0".
const MapCase MAP_CASES[] = {
    // --- Maps that read ---
    {.name = "one tile",
     .text = "\"aa\" = (/turf)\n(1,1,1) = {\"\naa\n\"}\n",
     .expected = "len 2, 1x1x1, aa=(\"/turf\") grid: aa"},
    {.name = "CR LF line ends",
     .text = "\"a\" = (/turf/floor,\r\n/area)\r\n\r\n(1,1,1) = {\"\r\nab\r\n\"}\r\n",
     .expected = "len 1, 2x1x1, a=(\"/turf/floor\", \"/area\") grid: a b"},
    {.name = "a comment line before the first key is skipped whole",
     .text = "// \"zz\" = (/x) (1,1,1) = {\"\n\"aa\" = (/turf)\n(1,1,1) = {\"\naa\n\"}",
     .expected = "len 2, 1x1x1, aa=(\"/turf\") grid: aa"},
    {.name = "a slash, a tab and a slash begin a comment",
     .text = "\"a\" = (/obj)\n/\t/ (x\n\"b\" = (/turf)",
     .expected = "len 1, 0x0x0, a=(\"/obj\") b=(\"/turf\") grid:"},
    {.name = "dictionary only",
     .text = "\"aa\" = (/obj,/turf)\n\"ab\" = (/area)\n",
     .expected = "len 2, 0x0x0, aa=(\"/obj\", \"/turf\") ab=(\"/area\") grid:"},
    {.name = "an empty file", .text = "", .expected = "len 0, 0x0x0, grid:"},
    {.name = "a comment at the end of a dictionary",
     .text = "\"a\" = (/obj)\n// the end",
     .expected = "len 1, 0x0x0, a=(\"/obj\") grid:"},
    {.name = "a key met twice keeps its second list",
     .text = "\"a\" = (/obj,/turf)\n\"a\" = (/area)\n",
     .expected = "len 1, 0x0x0, a=(\"/area\") grid:"},
    {.name = "an empty list is one prefab with an empty path",
     .text = "\"a\" = ()",
     .expected = "len 1, 0x0x0, a=(\"\") grid:"},
    {.name = "bytes after a prefab's braces begin the next path",
     .text = "\"a\" = (/obj{x = 1} ,/turf)",
     .expected = "len 1, 0x0x0, a=(\"/obj\" {x = 1}, \" /turf\") grid:"},
    {.name = "a comment inside a list leaves its first slash in the path",
     .text = "\"a\" = (/obj // a table\n,/turf)",
     .expected = "len 1, 0x0x0, a=(\"/obj /\", \"/turf\") grid:"},
    {.name = "vars in order, the last without ';'",
     .text = "\"a\" = (/obj{dir = 4; pixel_x = 8})\n\"b\" = (/obj{dir = 4; pixel_x = 8;})",
     .expected = "len 1, 0x0x0, a=(\"/obj\" {dir = 4; pixel_x = 8}) b=(\"/obj\" {dir = 4; pixel_x = 8}) grid:"},
    {.name = "a var named twice keeps its place and takes the later value",
     .text = "\"a\" = (/obj{dir = 4; name = \"x\"; dir = 8})",
     .expected = "len 1, 0x0x0, a=(\"/obj\" {dir = 8; name = \"x\"}) grid:"},
    {.name = "equal texts fold to equal values, other texts to their own",
     .text = "\"a\" = (/obj{a = 1; b = 12; c = 1},/obj{d = 12})",
     .expected = "len 1, 0x0x0, a=(\"/obj\" {a = 1; b = 12; c = 1}, \"/obj\" {d = 12}) grid:"},
    {.name = "quoted values: an escaped quote, an escaped backslash last, slashes",
     .text = "\"a\" = (/obj{name = \"a \\\"b\\\"\"; desc = \"c\\\\\"; url = \"http://x\"})",
     .expected = "len 1, 0x0x0, a=(\"/obj\" {name = {\"a \\\"b\\\"\"}; desc = \"c\\\\\"; url = \"http://x\"}) grid:"},
    {.name = "tabs and line breaks inside quotes are dropped",
     .text = "\"a\" = (/obj{name = \"a\tb\nc\r\"})",
     .expected = "len 1, 0x0x0, a=(\"/obj\" {name = \"abc\"}) grid:"},
    {.name = "a name keeps leading blanks and loses trailing Latin-1 white space",
     .text = "\"a\" = (/obj{ dir\xA0\x85\x0B =  4;  b = list(\"x\" = 1)})",
     .expected = "len 1, 0x0x0, a=(\"/obj\" { dir = 4;  b = list(\"x\" = 1)}) grid:"},
    {.name = "a list without a key stands under key 0",
     .text = "(/obj)",
     .expected = "len 0, 0x0x0, =(\"/obj\") grid:"},
    {.name = "ymo is accepted",
     .text = "\"ymo\" = (/obj)\n(1,1,1) = {\"\nymo\n\"}",
     .expected = "len 3, 1x1x1, ymo=(\"/obj\") grid: ymo"},
    {.name = "ymp, the largest 16-bit key, is accepted",
     .text = "\"ymp\" = (/obj)\n(1,1,1) = {\"\nymp\n\"}",
     .expected = "len 3, 1x1x1, ymp=(\"/obj\") grid: ymp"},
    {.name = "255 letters are a key",
     .text = fmt::format("\"{0}\" = (/obj)\n(1,1,1) = {{\"\n{0}\n\"}}", std::string(255, 'a')),
     .expected = fmt::format("len 255, 1x1x1, {0}=(\"/obj\") grid: {0}", std::string(255, 'a'))},
    {.name = "a grid key that the dictionary lacks is read",
     .text = "\"a\" = (/obj)\n(1,1,1) = {\"\nab\n\"}",
     .expected = "len 1, 2x1x1, a=(\"/obj\") grid: a b"},
    {.name = "keys at coordinate 0 are not placed",
     .text = "\"a\" = ()\n(0,1,1) = {\"\nab\n\"}\n(1,1,0) = {\"\nc\n\"}",
     .expected = "len 1, 1x1x1, a=(\"\") grid: b"},
    {.name = "a block at y 0 with a line break reads on from row 1",
     .text = "\"a\" = ()\n(1,0,1) = {\"\na\nb\n\"}",
     .expected = "len 1, 1x1x1, a=(\"\") grid: b"},
    {.name = "a key split by a closing quote goes on in the next block",
     .text = "\"aa\" = ()\n(1,1,1) = {\"\naaa\"}(2,1,1) = {\"b\n\"}",
     .expected = "len 2, 2x1x1, aa=(\"\") grid: aa ab"},
    {.name = "levels of a block each",
     .text = "\"a\" = ()\n(1,1,1) = {\"\nab\ncd\n\"}\n(1,1,2) = {\"\nef\ngh\n\"}",
     .expected = "len 1, 2x2x2, a=(\"\") grid: a b / c d | e f / g h"},
    {.name = "a key in column 65535 is placed",
     .text = "\"a\" = ()\n(65534,1,1) = {\"\nab\n\"}",
     .expected = "4:2: error: no value for tile (65533, 1, 1)"},
    {.name = "a block at y 65535 is read",
     .text = "\"a\" = ()\n(1,65535,1) = {\"\na\n\"}",
     .expected = "4:2: error: no value for tile (1, 65534, 1)"},
    {.name = "a key split by a line break lands on the next row",
     .text = "\"aa\" = ()\n(1,1,1) = {\"\na\nb\n\"}",
     .expected = "5:2: error: no value for tile (1, 1, 1)"},

    // --- Errors ---
    // A text cut short inside something it opened: never the map it began, nor an empty one.
    {.name = "cut inside a key",
     .text = "\"a\" = (/obj)\n\"b",
     .expected = "2:2: error: unexpected end of file inside a dictionary key"},
    {.name = "cut between a key and its list",
     .text = "\"a\" = (/obj)\n\"b\" = ",
     .expected = "2:6: error: unexpected end of file inside a dictionary entry"},
    {.name = "cut inside a list",
     .text = "\"a\" = (/obj)\n\"b\" = (/turf",
     .expected = "2:12: error: unexpected end of file inside a prefab list"},
    {.name = "cut inside a comment inside a list",
     .text = "\"a\" = (/obj, // more\n",
     .expected = "2:0: error: unexpected end of file inside a prefab list"},
    {.name = "cut inside a var list",
     .text = "\"a\" = (/obj{dir = 4",
     .expected = "1:19: error: unexpected end of file inside a var list"},
    {.name = "cut inside a string",
     .text = "\"a\" = (/obj{name = \"x\\\"",
     .expected = "1:23: error: unexpected end of file inside a string"},
    {.name = "cut inside a coordinate group",
     .text = "\"a\" = (/obj)\n(1,1",
     .expected = "2:4: error: unexpected end of file inside map coordinates"},
    {.name = "cut right after the grid's first parenthesis",
     .text = "\"a\" = (/obj)\n(",
     .expected = "2:1: error: unexpected end of file inside map coordinates"},
    {.name = "cut inside a grid text",
     .text = "\"a\" = (/obj)\n(1,1,1) = {\"\naa\n",
     .expected = "4:0: error: unexpected end of file inside a grid text"},
    {.name = "a blank in grid text",
     .text = "\"a\" = (/obj)\n(1,1,1) = {\"\na a\n\"}",
     .expected = "3:2: error: Not a base-52 character: ' '"},
    {.name = "a byte of Latin-1 as a key letter",
     .text = "\"\xE9\" = (/obj)",
     .expected = "1:2: error: Not a base-52 character: '\xC3\xA9'"},
    {.name = "a control byte as a key letter",
     .text = "\"a\x7F\" = (/obj)",
     .expected = "1:3: error: Not a base-52 character: '\\u{7f}'"},
    {.name = "blanks after a coordinate's comma",
     .text = "\"a\" = (/obj)\n(1, 1,1) = {\"\na\n\"}",
     .expected = "2:4: error: bad digit 32 in map coordinate"},
    {.name = "four coordinates",
     .text = "\"a\" = (/obj)\n(1,1,1,1) = {\"\na\n\"}",
     .expected = "2:7: error: Incorrect number of coordinates"},
    {.name = "two coordinates",
     .text = "\"a\" = (/obj)\n(1,1) = {\"\na\n\"}",
     .expected = "2:5: error: Incorrect number of coordinates"},
    {.name = "one coordinate",
     .text = "\"a\" = (/obj)\n(1) = {\"\na\n\"}",
     .expected = "2:3: error: Incorrect number of coordinates"},
    {.name = "the first repeated tile is named",
     .text = "\"a\" = (/obj)\n(1,1,1) = {\"\nab\ncd\n\"}\n(2,1,1) = {\"\nb\nd\n\"}",
     .expected = "7:1: error: multiple entries for (2, 1, 1)"},
    {.name = "a repeat found at the key's last letter",
     .text = "\"aa\" = (/obj)\n(1,1,1) = {\"\naa\n\"}\n(1,1,1) = {\"\nab\n\"}",
     .expected = "6:2: error: multiple entries for (1, 1, 1)"},
    {.name = "a text without its first line break overwrites its first row",
     .text = "\"a\" = ()\n(1,1,1) = {\"a\nb\"}",
     .expected = "3:1: error: multiple entries for (1, 1, 1)"},
    {.name = "a missing tile is named at the last byte",
     .text = "\"a\" = (/obj)\n(1,1,1) = {\"\nab\nc\n\"}",
     .expected = "5:2: error: no value for tile (2, 2, 1)"},
    {.name = "a missing tile after a final line feed is named on the next line",
     .text = "\"a\" = (/obj)\n(1,1,1) = {\"\nab\nc\n\"}\n",
     .expected = "6:0: error: no value for tile (2, 2, 1)"},
    {.name = "of several missing tiles the last is named",
     .text = "\"a\" = ()\n(1,1,1) = {\"\nb\nab\n\"}\n(1,1,2) = {\"\nab\nb\n\"}",
     .expected = "9:2: error: no value for tile (2, 2, 2)"},
    {.name = "a grid key past 65535",
     .text = "\"aaaa\" = (/obj)\n(1,1,1) = {\"\naymq\n\"}",
     .expected = "3:4: error: Key overflow, max is 'ymo'"},
    {.name = "a dictionary key whose product overflows",
     .text = "\"baaa\" = (/obj)",
     .expected = "1:5: error: Key overflow, max is 'ymo'"},
    {.name = "a value that does not fold names its key",
     .text = "\"aa\" = (/obj)\n\"ab\" = (/obj{dir = 4; name = foo})",
     .expected = "2:30: error: cannot reference variable \"foo\" in this context\n- 2:2: within key: \"ab\""},
    {.name = "an empty value stands where it ends",
     .text = "\"aa\" = ({;})",
     .expected =
         "1:10: error: got EOF, expected one of: operator, literal, variable, proc call\n- 1:2: within key: \"aa\""},
    {.name = "a key of 256 letters",
     .text = fmt::format("\"{}\" = (/obj)", std::string(256, 'a')),
     .expected = "1:257: error: key longer than 255 letters"},
    {.name = "an empty key", .text = "\"\" = (/obj)", .expected = "1:2: error: empty key"},
    {.name = "a shorter key after the first",
     .text = "\"aa\" = (/obj)\n\"b\" = (/turf)",
     .expected = "2:3: error: key of 1 letter in a map of 2-letter keys"},
    {.name = "a longer key after the first",
     .text = "\"a\" = (/obj)\n\"bcd\" = (/turf)",
     .expected = "2:5: error: key of 3 letters in a map of 1-letter keys"},
    {.name = "a coordinate of 65536",
     .text = "\"a\" = ()\n(65536,1,1) = {\"\na\n\"}",
     .expected = "2:6: error: map too large"},
    {.name = "a coordinate of 30 digits",
     .text = "\"a\" = ()\n(1,1,123456789012345678901234567890) = {\"\na\n\"}",
     .expected = "2:11: error: map too large"},
    {.name = "30 bytes naming a grid of 2^28 tiles",
     .text = "\"a\"=()(65535,4096,1)={\"\na\n\"}",
     .expected = "3:2: error: map too large"},
    {.name = "a column pushed past 65535",
     .text = "\"a\" = ()\n(65535,1,1) = {\"\naa\n\"}",
     .expected = "3:2: error: map too large"},
    {.name = "a key on row 65536",
     .text = "\"a\" = ()\n(1,65535,1) = {\"\na\nb\n\"}",
     .expected = "4:1: error: map too large"},
    {.name = "a line feed pushing the row past 65536",
     .text = "\"a\" = ()\n(1,65535,1) = {\"\na\n\n\"}",
     .expected = "4:1: error: map too large"},
    {.name = "a text at y 0 without a line break",
     .text = "\"a\" = ()\n(1,0,1) = {\"a\"}",
     .expected = "2:14: error: grid text ends on row -1"},
    {.name = "a line of 70,000 bytes",
     .text = "\"a\" = (/obj)\n//" + std::string(70'000, 'x'),
     .expected = "2:65535: error: line longer than 65535 bytes"},
};

// Mismatches are reported with the row's name and the loop goes on, so one run shows all differing
// texts. Only an error without a location ends the test early.
TEST(DmmRead, Table) {
  for (const MapCase& c : MAP_CASES) {
    auto r = read::parse_map(c.text);
    EXPECT_EQ(describe(r), c.expected) << c.name;
    if (!r) {
      // This has to stop the test, because the next check dereferences the location.
      ASSERT_TRUE(r.error().location().has_value()) << c.name;
      // The text form prints line and column but not the file, so a wrong file id would pass the
      // comparison above unnoticed.
      EXPECT_EQ(r.error().location()->file, MAP_FILE_ID) << c.name;
    }
  }
}

// Expected texts stay as they are, so the three bytes of the mark must not count towards a place:
// an empty key on the first line is still reported at 1:2, not 1:5. The row with an empty text
// covers a file that holds nothing but the mark.
TEST(DmmRead, ByteOrderMarkChangesNothing) {
  for (const MapCase& c : MAP_CASES)
    EXPECT_EQ(describe(read::parse_map("\xEF\xBB\xBF" + c.text)), c.expected) << c.name;
}

TEST(DmmRead, BothLayoutsReadTheSameGrid) {
  // At two letters these keys are the numbers 1 to 4, all different, so any tile put in the wrong
  // place changes the grid.
  const std::string dictionary = "\"ab\" = (/turf)\n\"ac\" = (/obj)\n\"ad\" = (/area)\n\"ae\" = ()\n";
  // One block holds the whole level, and each line is split every two letters: "abac" gives ab and
  // ac, "adae" gives ad and ae.
  auto rows = read::parse_map(dictionary + "(1,1,1) = {\"\nabac\nadae\n\"}\n");
  // One block per column, each line holding a single key: the block at x 1 brings ab above ad, the
  // one at x 2 brings ac above ae.
  auto columns = read::parse_map(dictionary + "(1,1,1) = {\"\nab\nad\n\"}\n(2,1,1) = {\"\nac\nae\n\"}\n");
  // Both results are dereferenced from here on, so a failed read must end the test, showing its
  // error.
  ASSERT_TRUE(rows) << rows.error().text();
  ASSERT_TRUE(columns) << columns.error().text();
  // Sizes are compared apart from the data, because a flat run of four keys could equally be a
  // grid of 4x1. The extra parentheses keep the commas in the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(rows->size(), (MapSize{2, 2, 1}));
  EXPECT_EQ(columns->size(), (MapSize{2, 2, 1}));
  EXPECT_TRUE(std::ranges::equal(rows->grid.data(), columns->grid.data()));
  // Comparing the two grids with each other would not notice a mistake both share, such as swapped
  // axes. Fixed tiles settle it: row 0, column 1 is ac, while row 1, column 0 is ad.
  const LevelView level = columns->level(0);
  EXPECT_EQ(key_text(FormatKey{level.at(0, 0), 2}), "ab");
  EXPECT_EQ(key_text(FormatKey{level.at(0, 1), 2}), "ac");
  EXPECT_EQ(key_text(FormatKey{level.at(1, 0), 2}), "ad");
  EXPECT_EQ(columns->dictionary, rows->dictionary);
}

TEST(DmmRead, FromFile) {
  const std::filesystem::path dir = std::filesystem::path(TESSMAP_SOURCE_DIR) / "tessmap/testdata/dmm";
  const std::filesystem::path missing = dir / "missing.dmm";
  auto absent = Map::from_file(missing);
  ASSERT_FALSE(absent);
  // The expected text comes from the lexer's own attempt on the same path, so no wording of the
  // system's is fixed here. It also holds Error::text(), which puts place, message and notes
  // together itself, to the form that to_string() gives.
  EXPECT_EQ(absent.error().text(), quillet::lexer::buffer_file(MAP_FILE_ID, missing).error().to_string());

  // Only a regular file is read: a FIFO would block the run, a link to a device never end.
  test_support::ScratchDir scratch;
  // The mode lets the owner read, so a refusal is not merely one of permission. Creation is
  // asserted because a missing file would fail for another reason.
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo.dmm").c_str(), 0600), 0);
  // The link has an ordinary map name, so the refusal has to come from what it leads to. This
  // overload throws when it fails, hence no check of a result.
  std::filesystem::create_symlink("/dev/zero", scratch.path() / "zero.dmm");
  for (const char* name : {"fifo.dmm", "zero.dmm"}) {
    auto refused = Map::from_file(scratch.path() / name);
    ASSERT_FALSE(refused) << name;
    // The full text is compared so that the reason is pinned too: the note must say that this is
    // not a regular file, not merely that opening failed.
    EXPECT_EQ(refused.error().text(), "1:1: error: i/o error opening file\n- not a regular file") << name;
  }

  auto m = Map::from_file(dir / "small.dmm");
  ASSERT_TRUE(m) << m.error().text();
  // The adjacent literals join into one string, which is why each piece after the first starts
  // with a blank. Two levels of 3x3 make 18 keys, with the bar after the ninth.
  EXPECT_EQ(describe(m),
            "len 3, 3x3x2,"
            " aaa=(\"/turf/space\", \"/area/space\")"
            " aab=(\"/turf/floor\" {icon_state = \"dark\"}, \"/area/hall\")"
            " aac=(\"/obj/machinery/door\" {dir = 4; name = \"hall door\"}, \"/turf/floor\", \"/area/hall\")"
            " aad=(\"/turf/wall\", \"/area/hall\")"
            " grid: aaa aad aaa / aad aac aad / aab aab aab | aaa aaa aaa / aaa aab aaa / aaa aaa aaa");
}

TEST(DmmKey, Letters) {
  struct Case {
    FormatKey key;
    std::string_view text;
  };
  // Letters are base-52 digits, a to z for 0 to 25 and A to Z for 26 to 51, the most significant
  // first. So 52 is 1*52 + 0, "ba", and 2703 is 51*52 + 51, "ZZ". Shorter numbers are filled with
  // a on the left: 1 at four letters is "aaab". Length 0 with key 0 gives an empty text.
  const Case cases[] = {
      {.key = {0, 1}, .text = "a"},     {.key = {51, 1}, .text = "Z"},        {.key = {52, 2}, .text = "ba"},
      {.key = {2703, 2}, .text = "ZZ"}, {.key = {65534, 3}, .text = "ymo"},   {.key = {65535, 3}, .text = "ymp"},
      {.key = {1, 4}, .text = "aaab"},  {.key = {65535, 5}, .text = "aaymp"}, {.key = {0, 0}, .text = ""},
  };
  for (const Case& c : cases) EXPECT_EQ(key_text(c.key), c.text) << c.text;
  // Formatting a key must give the same letters as key_text, padding included.
  EXPECT_EQ(fmt::format("{}", FormatKey{1, 2}), "ab");
  // One letter reaches 51, so 52 does not fit and has to end the process rather than print a
  // shortened key. The macro runs the call in a child process and checks both its exit status and
  // the message on its error stream.
  EXPECT_EXIT(key_text(FormatKey{52, 1}), testing::ExitedWithCode(support::FATAL_EXIT_STATUS),
              "Attempted to format an out-of-range key");
}

TEST(DmmPrefab, Equality) {
  auto prefab = [](std::string path, std::initializer_list<std::pair<std::string, Constant>> vars) {
    Prefab p{.path = std::move(path), .vars = {}};
    // A name given twice would keep its later value, as a var list read from a map does.
    for (const auto& [name, value] : vars) p.vars.insert_or_assign(name, value);
    return p;
  };
  const Constant four = Constant::number(4);
  const Constant one = Constant::number(1);
  const Constant one_point_zero = Constant::number(1.0f);
  // Two rules in one check: the order of the vars does not matter, although describe() shows it,
  // and a value of 1 equals one of 1.0f.
  EXPECT_EQ(prefab("/obj", {{"a", four}, {"b", one}}), prefab("/obj", {{"b", one_point_zero}, {"a", four}}));
  // Paths are compared as written: a trailing slash makes another prefab.
  EXPECT_NE(prefab("/obj", {{"a", four}}), prefab("/obj/", {{"a", four}}));
  EXPECT_NE(prefab("/obj", {{"a", four}}), prefab("/obj", {{"a", one}}));
  // The left vars are all present on the right with equal values, so a comparison that only looked
  // them up there would wrongly call these equal. The extra var has to count.
  EXPECT_NE(prefab("/obj", {{"a", four}}), prefab("/obj", {{"a", four}, {"b", one}}));
  // Var names differ by letter case.
  EXPECT_NE(prefab("/obj", {{"a", four}}), prefab("/obj", {{"A", four}}));
  // The kind of a value counts as well: the number 4 and the string "4" are different.
  EXPECT_NE(prefab("/obj", {{"a", four}}), prefab("/obj", {{"a", Constant::string("4")}}));
}

}  // namespace
}  // namespace tessmap::dmm
