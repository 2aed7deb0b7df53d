// render-many: the request reader with its positions, the chunk checks, and the runs that no one
// case file can record.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tessmap-cli/render_many_request.hpp"
#include "tessmap-cli/test_helpers.hpp"
#include "testing/cli_cases.hpp"
#include "testing/golden.hpp"
#include "testing/process.hpp"

namespace tessmap {
namespace {

using test_support::ProcessResult;

// Both spellings go through the same `record` function and must give equal records, so a field
// added to one of the records needs a place in the array form as well as a name in the object
// form.
TEST(RenderManyRequest, ObjectAndArrayFormsReadAlike) {
  // An absent chunk list and an empty one are different values: the first file holds
  // `std::nullopt`, the third an empty vector. The comparison below keeps them apart, so a reader
  // that turned `[]` into "none" would fail here.
  const RenderManyCommand expected{
      .output_directory = "out",
      .files = {RenderManyFile{.path = "a.dmm", .chunks = std::nullopt},
                RenderManyFile{
                    .path = "b \"c\".dmm",
                    .chunks =
                        std::vector<RenderManyChunk>{
                            {.z = 1, .min_x = 1, .min_y = 1, .max_x = 10, .max_y = 10},
                            {.z = 2, .min_x = std::nullopt, .min_y = 5, .max_x = std::nullopt, .max_y = std::nullopt}}},
                RenderManyFile{.path = "\xC3\xA9.dmm", .chunks = std::vector<RenderManyChunk>{}}},
      .enable = {"overlays"},
      .disable = {"all"},
  };
  // The object form also carries what the array form cannot: unknown members at two levels
  // (`comment`, `note`), `chunks` given before `path`, and a chunk that leaves out `min_x` but
  // gives `max_x` as null, both of which read as no bound. The third path is an escape in one form
  // and plain UTF-8 in the other, and both must become the bytes C3 A9.
  const char* forms[] = {
      R"({"output_directory": "out", "comment": {"nested": [1, {"x": null}]},
          "files": [{"path": "a.dmm"},
                    {"chunks": [{"z": 1, "min_x": 1, "min_y": 1, "max_x": 10, "max_y": 10},
                                {"z": 2, "min_y": 5, "max_x": null}], "path": "b \"c\".dmm", "note": 1},
                    {"path": "\u00e9.dmm", "chunks": []}],
          "enable": ["overlays"], "disable": ["all"]})",
      R"(["out", [["a.dmm", null], ["b \"c\".dmm", [[1, 1, 1, 10, 10], [2, null, 5, null, null]]],
                  ["é.dmm", []]], ["overlays"], ["all"]])",
  };
  for (const char* form : forms) {
    auto read = parse_render_many_request(form);
    // Stops the test before `*read` below, which is undefined when there is no value. The message
    // calls `error()` only when the check fails, which is just when an error exists.
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, expected) << form;
  }
  // The array form may leave enable and disable off; the object form too.
  auto shortest = parse_render_many_request(R"(["out", []])");
  // Two elements meet the minimum of 2 that `read` passes to `record`. The last two members are
  // then never read and keep their empty defaults.
  ASSERT_TRUE(shortest.has_value()) << shortest.error();
  EXPECT_TRUE(shortest->enable.empty() && shortest->disable.empty());
  // Empty paths are read as given (the empty directory is the current one), and a NUL byte is
  // refused in paths only: a pass name is no file.
  auto empty = parse_render_many_request(R"(["", [["", null]], ["a\u0000b"]])");
  ASSERT_TRUE(empty.has_value()) << empty.error();
  // The length 3 is needed: built from the literal alone, the string would end at the NUL and hold
  // just "a". The parentheses keep the macro from splitting the initializer at its commas.
  EXPECT_EQ(*empty, (RenderManyCommand{.output_directory = "",
                                       .files = {RenderManyFile{.path = ""}},
                                       .enable = {std::string("a\0b", 3)},
                                       .disable = {}}));
  EXPECT_EQ(expected.files[1].chunks->at(1).debug_text(),
            "RenderManyChunk { z: 2, min_x: None, min_y: Some(5), max_x: None, max_y: None }");
}

// Columns count bytes from 1 and name the last byte read when the problem was found.
// `{"output_directory": "x"}` is 25 bytes long and a missing member is known once the closing
// brace is read, hence column 25. A duplicate is named at the closing quote of its second key,
// although the reader has by then also passed the colon.
TEST(RenderManyRequest, Errors) {
  // `error` is the whole text with its position, compared exactly, so rewording a message or
  // finding a problem one byte earlier or later breaks its row.
  struct Case {
    const char* request;
    const char* error;
  };
  // In array form a file needs both its elements and a chunk all five, while the object form
  // requires just `path` and `z`; `["a"]` therefore fails with length 1. A container of the wrong
  // kind is reported at its opening bracket, its content unread. 18446744073709551616 is 2^64, one
  // more than a `u64` holds: the reader refuses it at the last digit, before multiplying, so the
  // value never wraps. Rows with raw control or non-UTF-8 bytes use ordinary literals, since a raw
  // literal would keep `\x01` as four characters.
  const Case cases[] = {
      {R"({"output_directory": "x"})", "missing field `files` at line 1 column 25"},
      {R"({"files": []})", "missing field `output_directory` at line 1 column 13"},
      {"{\"output_directory\": \"x\",\n \"files\": [], \"files\": []}", "duplicate field `files` at line 2 column 21"},
      {R"({"output_directory": "x", "files": []} {})", "trailing characters at line 1 column 40"},
      {R"(["x"])", "invalid length 1, expected struct RenderManyCommand with 4 elements at line 1 column 5"},
      {R"(["x", [["a"]]])", "invalid length 1, expected struct RenderManyFile with 2 elements at line 1 column 12"},
      {R"(["x", [["a", [[1, 2, 3, 4]]]]])",
       "invalid length 4, expected struct RenderManyChunk with 5 elements at line 1 column 26"},
      {R"(["x", [], [], [], []])", "trailing characters at line 1 column 19"},
      {R"(["x", [["a", null, 3]]])", "trailing characters at line 1 column 20"},
      {R"("out")", "invalid type: string \"out\", expected struct RenderManyCommand at line 1 column 5"},
      {R"(["x", [5]])", "invalid type: integer `5`, expected struct RenderManyFile at line 1 column 8"},
      {R"(["x", {}])", "invalid type: map, expected a sequence at line 1 column 7"},
      {R"(["x", [], [5]])", "invalid type: integer `5`, expected a string at line 1 column 12"},
      {R"(["x", [], null])", "invalid type: null, expected a sequence at line 1 column 14"},
      {R"([7, []])", "invalid type: integer `7`, expected a string at line 1 column 2"},
      {R"(["x", [["a", [{"z": 1.0}]]]])", "invalid type: floating point `1.0`, expected u64 at line 1 column 23"},
      {R"(["x", [["a", [{"z": 1e2}]]]])", "invalid type: floating point `1e2`, expected u64 at line 1 column 23"},
      {R"(["x", [["a", [{"z": -1}]]]])", "invalid value: integer `-1`, expected u64 at line 1 column 22"},
      {R"(["x", [["a", [{"z": -0}]]]])", "invalid value: integer `-0`, expected u64 at line 1 column 22"},
      {R"(["x", [["a", [{"z": 18446744073709551616}]]]])", "number out of range at line 1 column 40"},
      {R"(["x", [["a", [{"z": null}]]]])", "invalid type: null, expected u64 at line 1 column 24"},
      {R"(["x", [["a", [{"min_x": 1}]]]])", "missing field `z` at line 1 column 26"},
      {R"(["x", [["a", [{"z": true}]]]])", "invalid type: boolean `true`, expected u64 at line 1 column 24"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"output_directory": "x", "files": [)", "EOF while parsing a value at line 1 column 36"},
      {R"({"output_directory": "x" "files": []})", "expected `,` or `}` at line 1 column 26"},
      {R"({"output_directory": "x", "files": [],})", "trailing comma at line 1 column 39"},
      {R"({"output_directory": "x\q", "files": []})", "invalid escape at line 1 column 25"},
      {R"({"output_directory": "\ud800", "files": []})", "lone leading surrogate in hex escape at line 1 column 28"},
      {"{\"output_directory\": \"a\x01\", \"files\": []}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 24"},
      {"{\"output_directory\": \"\xFF\", \"files\": []}", "invalid UTF-8 in string at line 1 column 23"},
      {R"({"output_directory": "x", "files": [], "skip": [1, {"a": tru}]})", "expected value at line 1 column 61"},
      // A path ends at a NUL byte for the system: refused in every path, wherever it stands.
      {R"({"output_directory": "rq\u0000x", "files": []})",
       "`output_directory` contains a NUL byte at line 1 column 32"},
      {R"({"output_directory": "\u0000", "files": []})", "`output_directory` contains a NUL byte at line 1 column 29"},
      {R"(["out", [["a.dmm", null], ["b.dmm\u0000", null]]])", "`path` contains a NUL byte at line 1 column 40"},
      {"{\"files\": [{\"chunks\": [],\n \"path\": \"\\u0000a.dmm\"}], \"output_directory\": \"out\"}",
       "`path` contains a NUL byte at line 2 column 22"},
  };
  for (const Case& c : cases) {
    auto read = parse_render_many_request(c.request);
    ASSERT_FALSE(read.has_value()) << c.request;
    EXPECT_EQ(read.error(), c.error) << c.request;
  }
}

TEST(RenderManyRequest, LimitsOfSizeAndNesting) {
  // Unknown members are skipped at any depth up to the limit, without recursion.
  auto nested = [](std::size_t depth) {
    // The text before the first bracket is 47 bytes long, and the column expected below depends on
    // that. The request object is itself one level of nesting, so `depth` brackets reach a depth
    // of `depth` + 1; the empty `files` list goes one deeper and comes back before `deep` starts.
    return R"({"output_directory": "x", "files": [], "deep": )" + std::string(depth, '[') + std::string(depth, ']') +
           "}";
  };
  // 127 brackets inside the object make 128, exactly the limit, which is still accepted.
  EXPECT_TRUE(parse_render_many_request(nested(MAX_REQUEST_DEPTH - 1)).has_value());
  auto deep = parse_render_many_request(nested(MAX_REQUEST_DEPTH));
  ASSERT_FALSE(deep.has_value());
  // Bracket 128 would be level 129. It is refused before it is taken, at its own place: 47 + 128 =
  // column 175.
  EXPECT_EQ(deep.error(), "request nested too deeply at line 1 column 175");
  // About two million bytes, well under the size limit, so it is the depth check that must answer.
  // It does so at the same bracket as above, and the rest is never read.
  auto far_too_deep = parse_render_many_request(nested(1'000'000));
  ASSERT_FALSE(far_too_deep.has_value());
  EXPECT_TRUE(far_too_deep.error().starts_with("request nested too deeply")) << far_too_deep.error();

  // The string alone fills the limit, so the text around it takes the request over. Size is
  // checked before any parsing, so it does not matter that the JSON is well formed.
  std::string huge = R"({"output_directory": ")" + std::string(MAX_REQUEST_BYTES, 'a') + R"(", "files": []})";
  auto large = parse_render_many_request(huge);
  ASSERT_FALSE(large.has_value());
  // The message is cut to 80 characters so that a wrong result cannot flood the test log.
  EXPECT_TRUE(large.error().starts_with("request too large at line 1 column ")) << large.error().substr(0, 80);
}

TEST(ChunkBoundsTest, Table) {
  // 20 columns, 10 rows and 3 levels. The sides differ, so swapping x and y anywhere would show in
  // the expected bounds.
  const dmm::MapSize size{20, 10, 3};
  struct Case {
    const char* name;
    RenderManyChunk chunk;
    // Set for a chunk that must be accepted, in which case `error` is not looked at; empty for one
    // that must be refused.
    std::optional<ChunkBounds> bounds;
    const char* error;
  };
  // Requests count from 1 and bounds from 0, both inclusive: columns 1 to 10 become 0 to 9. A
  // maximum of 99 is cut to 20 and becomes 19, but a minimum is never cut: 21 is refused. The
  // order of the checks shows in the rows with two problems: 21 to 5 is reported as backwards,
  // while 25 to 30 runs forwards and so is reported as past the map.
  const Case cases[] = {
      {"the whole level", {.z = 2}, ChunkBounds{1, {0, 0}, {19, 9}}, ""},
      {"a corner", {.z = 1, .min_x = 1, .min_y = 1, .max_x = 10, .max_y = 5}, ChunkBounds{0, {0, 0}, {9, 4}}, ""},
      {"0 counts as 1", {.z = 1, .min_x = 0, .min_y = 0}, ChunkBounds{0, {0, 0}, {19, 9}}, ""},
      {"beyond the map is cut", {.z = 3, .min_x = 5, .max_x = 99, .max_y = 99}, ChunkBounds{2, {4, 0}, {19, 9}}, ""},
      {"level 0", {.z = 0}, std::nullopt, "level 0 is not in the map, which has 3 levels"},
      {"a level too high", {.z = 4}, std::nullopt, "level 4 is not in the map, which has 3 levels"},
      {"max_x 0", {.z = 1, .max_x = 0}, std::nullopt, "max_x is 0; bounds count from 1"},
      {"max_y 0", {.z = 1, .max_y = 0}, std::nullopt, "max_y is 0; bounds count from 1"},
      {"the last column and row alone", {.z = 1, .min_x = 20, .min_y = 10}, ChunkBounds{0, {19, 9}, {19, 9}}, ""},
      {"one column", {.z = 1, .min_x = 5, .max_x = 5}, ChunkBounds{0, {4, 0}, {4, 9}}, ""},
      {"min_x beyond the map", {.z = 1, .min_x = 21}, std::nullopt, "min_x 21 is beyond the last column, 20"},
      {"min_x beyond the map, max_x too",
       {.z = 1, .min_x = 25, .max_x = 30},
       std::nullopt,
       "min_x 25 is beyond the last column, 20"},
      {"min_y beyond the map", {.z = 1, .min_y = 11}, std::nullopt, "min_y 11 is beyond the last row, 10"},
      // A range given backwards, whether or not its minimum lies in the map.
      {"max_x before min_x", {.z = 1, .min_x = 3, .max_x = 2}, std::nullopt, "max_x 2 is before min_x 3"},
      {"max_y before min_y", {.z = 1, .min_y = 6, .max_y = 5}, std::nullopt, "max_y 5 is before min_y 6"},
      {"max_x before a min_x beyond the map",
       {.z = 1, .min_x = 21, .max_x = 5},
       std::nullopt,
       "max_x 5 is before min_x 21"},
      {"x is named before y",
       {.z = 1, .min_x = 3, .min_y = 6, .max_x = 2, .max_y = 5},
       std::nullopt,
       "max_x 2 is before min_x 3"},
      // Worked out in 64 bits: 2^32 + 1 must not become 1.
      {"a 64-bit minimum",
       {.z = 1, .min_x = 4294967297},
       std::nullopt,
       "min_x 4294967297 is beyond the last column, 20"},
      {"a 64-bit range backwards",
       {.z = 1, .min_x = 4294967297, .max_x = 4294967296},
       std::nullopt,
       "max_x 4294967296 is before min_x 4294967297"},
  };
  for (const Case& c : cases) {
    auto got = chunk_bounds(c.chunk, size);
    if (c.bounds) {
      ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error();
      // Compared member by member, as `ChunkBounds` declares no equality of its own; a member
      // added to it needs a line here.
      EXPECT_EQ(got->level, c.bounds->level) << c.name;
      EXPECT_EQ(got->min, c.bounds->min) << c.name;
      EXPECT_EQ(got->max, c.bounds->max) << c.name;
    } else {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(got.error(), c.error) << c.name;
    }
  }
  // The level asked for does exist here, so it is the zero width alone that refuses the chunk.
  EXPECT_EQ(chunk_bounds({.z = 1}, dmm::MapSize{0, 5, 1}).error(), "the map has no tiles to render");
  // A map with one level takes the singular "level" in the message.
  EXPECT_EQ(chunk_bounds({.z = 2}, dmm::MapSize{20, 10, 1}).error(), "level 2 is not in the map, which has 1 level");
  // The sides in pixels are 65535 x 32 = 2097120. At 4 bytes a pixel that is about 1.8 x 10^13
  // bytes, far past 32 bits, so the product has to be formed in 64 bits to be compared rightly
  // with the limit.
  EXPECT_TRUE(
      chunk_bounds({.z = 1}, dmm::MapSize{65535, 65535, 1}).error().starts_with("an image of 2097120 x 2097120"));
}

using test_support::pixel_hash;
using RenderManyRun = cli_test::DemoDir;

// Every demo map, whole and in chunks of several shapes: the case file render-many/demo records
// what this request does with one thread.
constexpr const char* DEMO_REQUEST = R"({
  "output_directory": "out",
  "disable": ["random"],
  "files": [
    {"path": "demo/maps/harbour.dmm"},
    {"path": "demo/maps/harbour_columns.dmm", "chunks": null},
    {"path": "demo/maps/harbour_edited.dmm", "chunks": [
      {"z": 1, "min_x": 1, "min_y": 1, "max_x": 10, "max_y": 10},
      {"z": 2, "min_x": 0, "min_y": 12, "max_x": 99},
      {"z": 1, "min_x": 20, "min_y": 14},
      {"z": 2}
    ]}
  ]
})";

// Must stay equal in meaning to `DEMO_REQUEST`, as the runs of both are compared. Members go by
// position here: the empty third list stands for `enable`, and without it "random" would be
// enabled instead of disabled. A chunk reads as z, min_x, min_y, max_x, max_y.
constexpr const char* DEMO_REQUEST_ARRAY = R"(["out", [
    ["demo/maps/harbour.dmm", null],
    ["demo/maps/harbour_columns.dmm", null],
    ["demo/maps/harbour_edited.dmm", [[1, 1, 1, 10, 10], [2, 0, 12, 99, null], [1, 20, 14, null, null], [2, null, null, null, null]]]
  ], [], ["random"]])";

// What a run of the demo request did: its answer, its images' hashes, and its progress lines in
// line order (their order is the pool's).
struct DemoRun {
  int status;
  std::string answer;
  std::string hashes;
  std::vector<std::string> progress;
};

TEST_F(RenderManyRun, TheDemoInEitherFormAndOnAnyNumberOfThreads) {
  auto run = [&](const char* request, const std::string& args) {
    // Clears the images of the run before, so that a file this run failed to write cannot be
    // matched by an old one.
    std::filesystem::remove_all(dir.path() / "out");
    ProcessResult r = tessmap(args + " render-many", request);
    DemoRun got{.status = r.status, .answer = r.out, .hashes = {}, .progress = {}};
    // The chunk number is the chunk's place in its file's list, from 0, which keeps apart two
    // chunks of the same level, such as chunks 0 and 2 of `harbour_edited`. The files without
    // chunks get one for each level.
    for (const char* name :
         {"harbour_z1_chunk0.png", "harbour_z2_chunk1.png", "harbour_columns_z1_chunk0.png",
          "harbour_columns_z2_chunk1.png", "harbour_edited_z1_chunk0.png", "harbour_edited_z2_chunk1.png",
          "harbour_edited_z1_chunk2.png", "harbour_edited_z2_chunk3.png"}) {
      got.hashes += std::string(name) + " " + pixel_hash(dir.path() / "out" / name) + "\n";
    }
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) got.progress.push_back(line);
    // Progress on standard error, every line of it whole; its order is the pool's.
    EXPECT_TRUE(r.err.starts_with("parsing demo/marrowick.dme\n")) << args << "\n" << r.err;
    // `2/1` is the third file and its second chunk, both counted from 0. The bounds are printed as
    // the request gave them: 0 and 99 are neither raised to 1 nor cut to the map.
    EXPECT_NE(
        r.err.find(
            "2/1: render RenderManyChunk { z: 2, min_x: Some(0), min_y: Some(12), max_x: Some(99), max_y: None }\n"),
        std::string::npos)
        << args << "\n"
        << r.err;
    EXPECT_NE(r.err.find("2/1: save harbour_edited_z2_chunk1.png\n"), std::string::npos) << args << "\n" << r.err;
    // Sorted so that runs can be compared whatever order their threads reported in; a missing,
    // extra or altered line still shows.
    std::sort(got.progress.begin(), got.progress.end());
    return got;
  };
  // The run the others are measured against: object form, with no `--jobs` given.
  const DemoRun one = run(DEMO_REQUEST, "");
  EXPECT_EQ(one.status, 0);
  for (auto [request, args] : {std::pair{DEMO_REQUEST_ARRAY, "--jobs 1"}, std::pair{DEMO_REQUEST, "--jobs 8"}}) {
    const DemoRun other = run(request, args);
    EXPECT_EQ(other.status, 0) << args;
    EXPECT_EQ(other.answer, one.answer) << args;
    EXPECT_EQ(other.hashes, one.hashes) << args;
    EXPECT_EQ(other.progress, one.progress) << args;
  }
}

// A file that fails late (its last key letter is wrong, found once its three levels are read)
// beside one that renders: the run stops with status 1 and no answer, the render beside it
// finishing whole. Cancelling the other files once reached the renderer's and the encoder's own
// loops, which gave back bands never drawn or compressed: a crash in the encoder, a use after free
// in the draw.
TEST_F(RenderManyRun, AFileThatFailsLateBesideARenderStopsTheRunCleanly) {
  // The first map is the one that renders; the second, with three levels, is the one with the bad
  // key.
  dir.write("a.dmm", cli_test::large_map(1, false));
  dir.write("b.dmm", cli_test::large_map(3, true));
  // How far the render has come when the other file fails depends on timing, so the run is
  // repeated. `out` is not cleared between rounds, and the second one meets whatever the first
  // left there.
  for (int round = 0; round < 2; ++round) {
    // Two jobs let the load of one file fail while the other is still at work.
    ProcessResult r = tessmap("--jobs 2 render-many", R"({"output_directory": "out", "files": [{"path": "a.dmm"},
        {"path": "b.dmm"}], "disable": ["random"]})");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "") << "no answer";
    EXPECT_NE(r.err.find("Failed to load b.dmm:\n"), std::string::npos) << r.err;
    // Iterating throws if `out` does not exist, so the test also relies on the directory being
    // made in a run that fails. Finished images may remain in it; names with the temporary marker
    // may not.
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "out"))
      EXPECT_EQ(e.path().filename().string().find(".tessmap-"), std::string::npos) << "a temporary file left behind";
  }
}

}  // namespace
}  // namespace tessmap
