// The minimap command end to end: progress lines, the images it writes, bounds, resizing, the
// optimisers and the failures it counts.

#include "tessmap-cli/minimap_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tessmap-cli/minimap_files.hpp"
#include "tessmap/png.hpp"
#include "tessmap/test_helpers.hpp"
#include "testing/golden.hpp"
#include "testing/process.hpp"

namespace {

using test_support::ProcessResult;

std::filesystem::path testdata() { return test_support::source_dir() / "tessmap-cli/testdata/minimap"; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// FNV-1a of an image's size and decoded pixels: a render compared by what it shows, not by the
// bytes its PNG encoder happened to write.
std::string pixel_hash(const std::filesystem::path& file) {
  auto bytes = test_support::read_file(file);
  if (!bytes) return "missing";
  auto decoded = tessmap::png::decode(*bytes, tessmap::image::MAX_IMAGE_BYTES);
  if (!decoded) return "undecodable: " + decoded.error().text();
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto feed = [&](std::uint8_t b) {
    h ^= b;
    h *= 0x100000001b3ULL;
  };
  for (std::uint32_t v : {decoded->image.width, decoded->image.height})
    for (int s = 0; s < 32; s += 8) feed(static_cast<std::uint8_t>(v >> s));
  for (std::uint8_t b : decoded->image.rgba) feed(b);
  return fmt::format("{}x{} {:016x}", decoded->image.width, decoded->image.height, h);
}

std::pair<std::uint32_t, std::uint32_t> image_size(const std::filesystem::path& file) {
  auto bytes = test_support::read_file(file);
  if (!bytes) return {0, 0};
  auto decoded = tessmap::png::decode(*bytes, tessmap::image::MAX_IMAGE_BYTES);
  if (!decoded) return {0, 0};
  return {decoded->image.width, decoded->image.height};
}

// Runs in a scratch directory where "demo" is the demo game, so that paths print short.
class Minimap : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory_symlink(test_support::source_dir() / "demo", dir.path() / "demo");
  }

  ProcessResult tessmap(const std::string& args, const std::string& env = "") {
    return test_support::run_process(env + " '" TESSMAP_PATH "' --env demo/marrowick.dme " + args, dir.path());
  }

  tessmap::test::ScratchDir dir;
};

TEST_F(Minimap, ASerialRunOfTheDemo) {
  ProcessResult r = tessmap("minimap --disable all -o out demo/maps/harbour.dmm demo/maps/harbour_columns.dmm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "parsing demo/marrowick.dme\n");
  test_support::expect_golden(testdata() / "serial.out", r.out);
  // The bare render of each level: reviewed as a picture when recorded. Both layouts are one map.
  std::string hashes;
  for (const char* file : {"harbour-1.png", "harbour-2.png"})
    hashes += std::string(file) + " " + pixel_hash(dir.path() / "out" / file) + "\n";
  test_support::expect_golden(testdata() / "demo_bare.hashes", hashes);
  for (const char* level : {"1", "2"}) {
    EXPECT_EQ(pixel_hash(dir.path() / "out" / (std::string("harbour-") + level + ".png")),
              pixel_hash(dir.path() / "out" / (std::string("harbour_columns-") + level + ".png")));
  }
}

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

TEST_F(Minimap, BoundsAndResizing) {
  ProcessResult r = tessmap("minimap -o out --min 3,2 --max 6,5 --width 64 demo/maps/harbour.dmm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "demo/maps/harbour.dmm\n"
            "    rendering from 3,2,1 to 6,5,1\n"
            "    generating z=1\n"
            "    resizing out/harbour-1.png to 64x128\n"
            "    saving out/harbour-1.png\n");
  EXPECT_EQ(image_size(dir.path() / "out/harbour-1.png"), (std::pair<std::uint32_t, std::uint32_t>{64, 128}));

  // The image's own size asks for no resize.
  ProcessResult same = tessmap("minimap -o same --max 2,2,2 --width 64 --height 64 demo/maps/harbour.dmm");
  EXPECT_EQ(same.out,
            "demo/maps/harbour.dmm\n"
            "    rendering from 1,1,1 to 2,2,2\n"
            "    generating z=1\n"
            "    saving same/harbour-1.png\n"
            "    generating z=2\n"
            "    saving same/harbour-2.png\n");
}

// Every state the works' types and the passes ask for is in the demo's icons, and every type the
// map names is in its code: with any choice of passes the works render without a message.
TEST_F(Minimap, TheWorksRenderWithoutAMessage) {
  for (const char* passes : {"", "--enable icon-smoothing-2016", "--disable all", "--disable all --enable nanomaps",
                             "--disable all --enable only-wires-and-pipes"}) {
    ProcessResult r = tessmap(std::string("minimap -o out ") + passes + " demo/maps/works.dmm");
    EXPECT_EQ(r.status, 0) << passes;
    EXPECT_EQ(r.err, "parsing demo/marrowick.dme\n") << passes;
    EXPECT_EQ(r.out,
              "demo/maps/works.dmm\n"
              "    rendering from 1,1,1 to 40,30,2\n"
              "    generating z=1\n"
              "    saving out/works-1.png\n"
              "    generating z=2\n"
              "    saving out/works-2.png\n")
        << passes;
  }
}

// The lumber room holds one fault a tile, and the render reports each and goes on.
TEST_F(Minimap, TheLumberRoomReportsEachFaultAndGoesOn) {
  ProcessResult r = tessmap("minimap --disable all -o out demo/test_maps/faults.dmm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "demo/test_maps/faults.dmm\n"
            "    rendering from 1,1,1 to 8,5,1\n"
            "    generating z=1\n"
            "bad path: /obj/structure/not_in_the_code\n"
            "no icon: /obj/structure/oddity/fog_lamp\n"
            "    saving out/faults-1.png\n");
  std::vector<std::string> err = lines_of(r.err);
  std::sort(err.begin(), err.end());
  // The last line is the system's own text for the missing file.
  ASSERT_EQ(err.size(), 6u) << r.err;
  EXPECT_TRUE(err[0].starts_with("  ")) << r.err;
  EXPECT_EQ(
      std::vector<std::string>(err.begin() + 1, err.end()),
      (std::vector<std::string>{
          "bad icon: \"icons/objects.dmi\", state: \"crate_lost\"", "error loading icon: demo/icons/oddities/lost.dmi",
          "not a layer: String(\"high\") on \"/obj/structure/crate\"",
          "not a plane: String(\"5\") on \"/obj/structure/crate\"", "parsing demo/marrowick.dme"}));
  EXPECT_EQ(image_size(dir.path() / "out/faults-1.png"), (std::pair<std::uint32_t, std::uint32_t>{256, 160}));
}

// The demo's maps through every view of the passes, random left out: each image was looked at
// when it was recorded (walls joined, cables connected, overlays on the right side).
TEST_F(Minimap, TheDemoThroughThePasses) {
  struct View {
    const char* name;
    const char* args;
  };
  const View views[] = {
      {"defaults", "--disable random"},
      {"defaults-and-2016", "--disable random --enable icon-smoothing-2016"},
      {"only-powernet", "--disable all --enable only-powernet"},
      {"only-pipenet", "--disable all --enable only-pipenet"},
      {"only-wires-and-pipes", "--disable all --enable only-wires-and-pipes"},
      {"nanomaps", "--disable all --enable nanomaps"},
  };
  std::string hashes;
  for (const View& v : views) {
    ProcessResult r =
        tessmap(std::string("minimap ") + v.args + " -o " + v.name + " demo/maps/harbour.dmm demo/maps/works.dmm");
    EXPECT_EQ(r.status, 0) << v.name << "\n" << r.err;
    for (const char* file : {"harbour-1.png", "harbour-2.png", "works-1.png", "works-2.png"})
      hashes += fmt::format("{} {} {}\n", v.name, file, pixel_hash(dir.path() / v.name / file));
  }
  test_support::expect_golden(testdata() / "demo_passes.hashes", hashes);

  // Eight workers draw what one does.
  ProcessResult parallel = tessmap("--jobs 8 minimap --disable random -o parallel demo/maps/works.dmm");
  EXPECT_EQ(parallel.status, 0) << parallel.err;
  for (const char* file : {"works-1.png", "works-2.png"})
    EXPECT_EQ(pixel_hash(dir.path() / "parallel" / file), pixel_hash(dir.path() / "defaults" / file)) << file;
}

TEST(ClampBounds, Table) {
  using tessmap::CoordArg;
  const tessmap::dmm::MapSize size{255, 255, 3};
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
    auto [lo, hi] = tessmap::clamp_bounds(c.min, c.max, size);
    EXPECT_EQ(lo, c.lo) << c.name;
    EXPECT_EQ(hi, c.hi) << c.name;
  }
  // Resizing: 0 keeps a side; the image's own size is no resize.
  EXPECT_EQ(tessmap::resize_target(4096, 2048, 256, 0), (std::pair<std::uint32_t, std::uint32_t>{256, 2048}));
  EXPECT_EQ(tessmap::resize_target(4096, 2048, 4096, 2048), std::nullopt);
  EXPECT_EQ(tessmap::resize_target(4096, 2048, 0, 0), std::nullopt);
  // Names: the stem, and the file name of a path.
  EXPECT_EQ(tessmap::file_stem("a.b.dmm"), "a.b");
  EXPECT_EQ(tessmap::file_stem(".hidden"), ".hidden");
  EXPECT_EQ(tessmap::file_stem("plain"), "plain");
  EXPECT_EQ(tessmap::map_file_name("maps/a.dmm/"), "a.dmm");
  EXPECT_EQ(tessmap::map_file_name("maps/.."), std::nullopt);
  EXPECT_EQ(tessmap::output_stem("maps/a.b.dmm/"), "a.b");
  EXPECT_EQ(tessmap::output_stem("/"), std::nullopt);
  EXPECT_EQ(tessmap::minimap_file_name("out/", "a", 2), "out//a-2.png");
  EXPECT_EQ(tessmap::optimiser_argument("-o/a-1.png"), "./-o/a-1.png");
}

TEST(SplitPassNames, EveryPieceAsWritten) {
  using tessmap::split_pass_names;
  EXPECT_EQ(split_pass_names(""), (std::vector<std::string>{""}));
  EXPECT_EQ(split_pass_names("a,b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split_pass_names(",a,,"), (std::vector<std::string>{"", "a", "", ""}));
  EXPECT_EQ(split_pass_names(" Overlays, random"), (std::vector<std::string>{" Overlays", " random"}));
}

TEST_F(Minimap, FailuresAreCountedAndTheRunGoesOn) {
  // Three of five maps cannot be read; the others are rendered.
  ProcessResult r = tessmap(
      "minimap -o out demo/maps/harbour.dmm missing1.dmm missing2.dmm demo/maps/harbour_edited.dmm demo/maps/..");
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out/harbour-2.png"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out/harbour_edited-2.png"));
  EXPECT_NE(r.err.find("Failed to load missing1.dmm:\n1:1: error: i/o error opening file\n- No such file or directory"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Failed to load demo/maps/..:\nthe path does not end in a file name\n"), std::string::npos)
      << r.err;

  // 256 failures must not read as success.
  std::string many = "minimap";
  for (int i = 0; i < 256; ++i) many += " missing" + std::to_string(i) + ".dmm";
  EXPECT_EQ(tessmap(many).status, 255);

  // An output directory that cannot be made fails every level, and the run goes on.
  dir.write("blocker", "");
  ProcessResult blocked = tessmap("minimap -o blocker/out demo/maps/harbour.dmm");
  EXPECT_EQ(blocked.status, 2);
  EXPECT_NE(blocked.err.find("Failed to create output directory blocker/out:\n"), std::string::npos) << blocked.err;

  // An image beyond the size limit fails its level.
  ProcessResult huge = tessmap("minimap -o huge --width 4294967295 --max 1,1,1 demo/maps/harbour.dmm");
  EXPECT_EQ(huge.status, 1);
  EXPECT_NE(huge.err.find("Failed to resize huge/harbour-1.png:\n"), std::string::npos) << huge.err;
}

TEST_F(Minimap, AMapWithoutTilesRendersNothing) {
  dir.write("empty.dmm", "\"a\" = (/turf/floor)\n");
  dir.write("zero.dmm", "\"a\" = (/turf/floor)\n(0,0,1) = {\"\na\n\"}\n");
  ProcessResult r = tessmap("minimap -o out empty.dmm zero.dmm");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "empty.dmm\n    rendering from 1,1,1 to 0,0\n"
            "zero.dmm\n    rendering from 1,1,1 to 0,0,1\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

TEST_F(Minimap, AWriteThatFailsStopsTheRun) {
  // A directory stands where the first level's image would go.
  std::filesystem::create_directories(dir.path() / "out/harbour-1.png");
  ProcessResult r = tessmap("minimap -o out demo/maps/harbour.dmm demo/maps/harbour_edited.dmm");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Failed to save out/harbour-1.png:\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("generating z=2"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out/harbour_edited-1.png"));
}

TEST_F(Minimap, TheOptimisersRunWithTheirOwnArguments) {
  // Fake optimisers that record their arguments, complain on standard error (which must not show)
  // and exit as told.
  for (const char* name : {"pngcrush", "optipng"}) {
    std::filesystem::path script =
        dir.write(std::string("bin/") + name, std::string("#!/bin/sh\necho \"$0 $*\" >> \"$RECORD\"\necho noise >&2\n"
                                                          "exit ${FAIL_") +
                                                  name + ":-0}\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  const std::string env =
      "PATH=\"" + (dir.path() / "bin").string() + ":$PATH\" RECORD=\"" + (dir.path() / "record").string() + "\"";
  ProcessResult r = tessmap("minimap -o -out --max 1,1 --pngcrush --optipng demo/maps/harbour.dmm", env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "parsing demo/marrowick.dme\n");
  EXPECT_EQ(r.out,
            "demo/maps/harbour.dmm\n"
            "    rendering from 1,1,1 to 1,1,1\n"
            "    generating z=1\n"
            "    saving -out/harbour-1.png\n"
            "    pngcrush -out/harbour-1.png\n"
            "    optipng -out/harbour-1.png\n");
  // A name that starts with '-' reaches them behind "./".
  std::string bin = (dir.path() / "bin").string();
  EXPECT_EQ(
      test_support::read_file(dir.path() / "record"),
      bin + "/pngcrush -ow ./-out/harbour-1.png ./-out/harbour-1.png.temp\n" + bin + "/optipng ./-out/harbour-1.png\n");

  // One that fails stops the run.
  ProcessResult failed =
      tessmap("--jobs 2 minimap -o out --pngcrush --optipng demo/maps/harbour.dmm", env + " FAIL_pngcrush=1");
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
