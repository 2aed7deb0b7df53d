// The minimap command: its pure pieces, and the runs that no one case file can record (parallel
// runs, whose lines and turns come in the pool's order, and comparisons of two runs).

#include "tessmap-cli/minimap_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tessmap-cli/minimap_files.hpp"
#include "tessmap-cli/test_helpers.hpp"
#include "testing/cli_cases.hpp"
#include "testing/golden.hpp"
#include "testing/process.hpp"

namespace tessmap {
namespace {

using cli_test::DemoDir;
using test_support::pixel_hash;
using test_support::ProcessResult;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using Minimap = DemoDir;

TEST_F(Minimap, AParallelRunPrefixesItsLinesWithTheMapsName) {
  ProcessResult r = tessmap("--jobs 2 minimap -o out demo/maps/harbour.dmm demo/maps/harbour_edited.dmm");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> got = lines_of(r.out);
  std::vector<std::string> expected = {
      "harbour.dmm: demo/maps/harbour.dmm",
      "harbour.dmm: rendering from 1,1,1 to 24,16,2",
      "harbour.dmm: generating z=1",
      "harbour.dmm: saving out/harbour-1.png",
      "harbour.dmm: generating z=2",
      "harbour.dmm: saving out/harbour-2.png",
      "harbour_edited.dmm: demo/maps/harbour_edited.dmm",
      "harbour_edited.dmm: rendering from 1,1,1 to 24,17,2",
      "harbour_edited.dmm: generating z=1",
      "harbour_edited.dmm: saving out/harbour_edited-1.png",
      "harbour_edited.dmm: generating z=2",
      "harbour_edited.dmm: saving out/harbour_edited-2.png",
  };
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  // The same pixels as a serial run.
  ProcessResult serial = tessmap("minimap -o serial demo/maps/harbour.dmm");
  EXPECT_EQ(pixel_hash(dir.path() / "out/harbour-2.png"), pixel_hash(dir.path() / "serial/harbour-2.png"));
}

TEST_F(Minimap, EightWorkersDrawWhatOneDoes) {
  ProcessResult serial = tessmap("minimap --disable random -o serial demo/maps/works.dmm");
  EXPECT_EQ(serial.status, 0) << serial.err;
  ProcessResult parallel = tessmap("--jobs 8 minimap --disable random -o parallel demo/maps/works.dmm");
  EXPECT_EQ(parallel.status, 0) << parallel.err;
  for (const char* file : {"works-1.png", "works-2.png"})
    EXPECT_EQ(pixel_hash(dir.path() / "parallel" / file), pixel_hash(dir.path() / "serial" / file)) << file;
}

TEST(ClampBounds, Table) {
  const dmm::MapSize size{255, 255, 3};
  struct Case {
    const char* name;
    std::optional<CoordArg> min, max;
    CoordArg lo, hi;
  };
  const Case cases[] = {
      {"nothing given", std::nullopt, std::nullopt, {1, 1, 1}, {255, 255, 3}},
      {"a minimum of two coordinates", CoordArg{10, 10, 0}, std::nullopt, {10, 10, 1}, {255, 255, 3}},
      {"a maximum of two coordinates renders one level", std::nullopt, CoordArg{20, 20, 0}, {1, 1, 1}, {20, 20, 1}},
      {"a maximum of three", std::nullopt, CoordArg{20, 20, 3}, {1, 1, 1}, {20, 20, 3}},
      {"0,0,0 is no minimum", CoordArg{0, 0, 0}, std::nullopt, {1, 1, 1}, {255, 255, 3}},
      {"beyond the map", CoordArg{300, 1, 9}, CoordArg{400, 400, 400}, {255, 1, 3}, {255, 255, 3}},
      {"a maximum below the minimum", CoordArg{10, 10, 2}, CoordArg{5, 20, 1}, {10, 10, 2}, {10, 20, 2}},
  };
  for (const Case& c : cases) {
    auto [lo, hi] = clamp_bounds(c.min, c.max, size);
    EXPECT_EQ(lo, c.lo) << c.name;
    EXPECT_EQ(hi, c.hi) << c.name;
  }
  // Resizing: 0 keeps a side; the image's own size is no resize.
  EXPECT_EQ(resize_target(4096, 2048, 256, 0), (std::pair<std::uint32_t, std::uint32_t>{256, 2048}));
  EXPECT_EQ(resize_target(4096, 2048, 4096, 2048), std::nullopt);
  EXPECT_EQ(resize_target(4096, 2048, 0, 0), std::nullopt);
  // Names: the stem, and the file name of a path.
  EXPECT_EQ(file_stem("a.b.dmm"), "a.b");
  EXPECT_EQ(file_stem(".hidden"), ".hidden");
  EXPECT_EQ(file_stem("plain"), "plain");
  EXPECT_EQ(map_file_name("maps/a.dmm/"), "a.dmm");
  EXPECT_EQ(map_file_name("maps/.."), std::nullopt);
  EXPECT_EQ(output_stem("maps/a.b.dmm/"), "a.b");
  EXPECT_EQ(output_stem("/"), std::nullopt);
  EXPECT_EQ(minimap_file_name("out/", "a", 2), "out//a-2.png");
  EXPECT_EQ(optimiser_argument("-o/a-1.png"), "./-o/a-1.png");
}

TEST(SplitPassNames, EveryPieceAsWritten) {
  EXPECT_EQ(split_pass_names(""), (std::vector<std::string>{""}));
  EXPECT_EQ(split_pass_names("a,b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split_pass_names(",a,,"), (std::vector<std::string>{"", "a", "", ""}));
  EXPECT_EQ(split_pass_names(" Overlays, random"), (std::vector<std::string>{" Overlays", " random"}));
}

TEST_F(Minimap, TwoHundredAndFiftySixFailuresAreNoSuccess) {
  // The operating system keeps the status's low 8 bits only.
  std::string many = "minimap";
  for (int i = 0; i < 256; ++i) many += " missing" + std::to_string(i) + ".dmm";
  EXPECT_EQ(tessmap(many).status, 255);
}

TEST_F(Minimap, AFailingOptimiserStopsAParallelRun) {
  // Fake optimisers that record their arguments, complain on standard error (which must not show)
  // and exit as told; the serial runs are case files.
  for (const char* name : {"pngcrush", "optipng"}) {
    std::filesystem::path script =
        dir.write(std::string("bin/") + name, std::string("#!/bin/sh\necho \"$0 $*\" >> \"$RECORD\"\necho noise >&2\n"
                                                          "exit ${FAIL_") +
                                                  name + ":-0}\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  const std::string env = "PATH=\"" + (dir.path() / "bin").string() + ":$PATH\" RECORD=\"" +
                          (dir.path() / "record").string() + "\" FAIL_pngcrush=1";
  ProcessResult failed = tessmap("--jobs 2 minimap -o out --pngcrush --optipng demo/maps/harbour.dmm", "", env);
  // Both levels may fail before either sees the other stop the run.
  EXPECT_GE(failed.status, 1);
  EXPECT_NE(failed.err.find("pngcrush failed\n"), std::string::npos) << failed.err;
  EXPECT_EQ(failed.err.find("noise"), std::string::npos) << failed.err;
  EXPECT_EQ(failed.out.find("optipng"), std::string::npos) << failed.out;
}

TEST_F(Minimap, MapsOfOneStemTakeTurnsAtTheirFile) {
  // Two maps of one name in a parallel run write one file in turn: one whole image remains.
  std::filesystem::create_directories(dir.path() / "a");
  std::filesystem::create_directories(dir.path() / "b");
  std::filesystem::copy_file(test_support::source_dir() / "demo/maps/harbour.dmm", dir.path() / "a/harbour.dmm");
  std::filesystem::copy_file(test_support::source_dir() / "demo/maps/harbour_edited.dmm", dir.path() / "b/harbour.dmm");
  ProcessResult r = tessmap("--jobs 4 minimap -o out a/harbour.dmm b/harbour.dmm");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string hash = pixel_hash(dir.path() / "out/harbour-1.png");
  EXPECT_TRUE(hash.starts_with("768x512 ") || hash.starts_with("768x544 ")) << hash;
}

TEST_F(Minimap, DeepValuesFoldOnThePoolsThreads) {
  // Map values are folded where the map is read, on a worker of the pool in a parallel run: its
  // stack must hold nesting just below the parser's limit in every build.
  const std::string value = std::string(1900, '(') + "1" + std::string(1900, ')');
  for (const char* name : {"a.dmm", "b.dmm"})
    dir.write(name, "\"a\" = (/obj/structure/crate{pixel_x = " + value + "},/turf/floor)\n(1,1,1) = {\"\na\n\"}\n");
  ProcessResult r = tessmap("--jobs 2 minimap -o out a.dmm b.dmm");
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out/b-1.png"));
}

}  // namespace
}  // namespace tessmap
