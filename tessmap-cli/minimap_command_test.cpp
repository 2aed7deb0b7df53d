// The minimap command: its pure pieces, and the runs that no one case file can record (parallel
// runs, whose lines and turns come in the pool's order, and comparisons of two runs).

#include "tessmap-cli/minimap_command.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// Runs the tool in `dir` with `args`, not through the demo's environment.
ProcessResult run_tessmap_in(const std::filesystem::path& dir, const std::string& args) {
  return cli_test::run_tessmap(args, dir);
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
  EXPECT_EQ(minimap_file_name("", "a", 2), "a-2.png");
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

// An image is written whole or not at all: a link at its name is replaced, its target untouched.
TEST_F(Minimap, ALinkAtAnOutputNameIsReplacedNotFollowed) {
  std::filesystem::create_directories(dir.path() / "out");
  const std::filesystem::path victim = dir.write("victim.txt", "precious");
  std::filesystem::create_symlink(victim, dir.path() / "out/harbour-1.png");
  ProcessResult r = tessmap("minimap --max 1,1 -o out demo/maps/harbour.dmm");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test_support::read_file(victim).value_or(""), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "out/harbour-1.png"));
  EXPECT_TRUE(pixel_hash(dir.path() / "out/harbour-1.png").starts_with("32x32 "));
}

// An interrupted run leaves no part of an image behind: the image being optimised when the signal
// comes is under its temporary name, which goes, and its own name is not made.
TEST_F(Minimap, AnInterruptedRunLeavesNoPartOfAnImage) {
  dir.write("bin/optipng", "#!/bin/sh\ntouch \"$STARTED\"\nexec sleep 3\n");
  std::filesystem::permissions(dir.path() / "bin/optipng", std::filesystem::perms::owner_all);
  for (const char* signal : {"INT", "TERM"}) {
    const std::string out = fmt::format("out-{}", signal);
    // A shell's background job starts with SIGINT ignored; `env --default-signal` gives it back.
    dir.write("interrupt.sh",
              fmt::format("STARTED=started-{0} PATH=\"$PWD/bin:$PATH\" env --default-signal=INT '" TESSMAP_PATH
                          "' --env demo/marrowick.dme minimap --optipng -o {1} "
                          "demo/maps/harbour.dmm >/dev/null 2>&1 &\n"
                          "while [ ! -e started-{0} ]; do sleep 0.01; done\n"
                          "kill -{0} $!\nwait $!\necho $?\n",
                          signal, out));
    ProcessResult r = test_support::run_process("sh interrupt.sh", dir.path());
    EXPECT_EQ(r.out, fmt::format("{}\n", 128 + (signal == std::string_view("INT") ? 2 : 15))) << "ended by the signal";
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / out)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{}) << signal;
  }
}

// What a run reads whole must be a regular file: a FIFO would block it for ever and a link to a
// device would never end. The map is one failure, the run goes on.
TEST_F(Minimap, AMapThatIsNoRegularFileFailsToLoad) {
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.dmm").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.dmm");
  ProcessResult r = tessmap("minimap --max 1,1 -o out fifo.dmm zero.dmm demo/maps/harbour.dmm");
  EXPECT_EQ(r.status, 2) << r.err;
  for (const char* name : {"fifo.dmm", "zero.dmm"}) {
    EXPECT_NE(
        r.err.find(fmt::format("Failed to load {}:\n1:1: error: i/o error opening file\n- not a regular file\n", name)),
        std::string::npos)
        << r.err;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out/harbour-1.png"));
  ProcessResult env = run_tessmap_in(dir.path(), "--env fifo.dmm minimap");
  EXPECT_EQ(env.status, 1);
  EXPECT_EQ(env.err,
            "parsing fifo.dmm\ni/o error opening environment:\n1:1: error: i/o error opening file\n- not a "
            "regular file\n");
}

// Standard error that cannot be written stops the run, with status 1: diagnostics that cannot be
// shown must not pass for success (it was the fatal stop's status, 101).
TEST_F(Minimap, AClosedStandardErrorStopsTheRun) {
  ProcessResult r = test_support::run_process(
      "sh -c 'exec 2>&-; exec \"$0\" --env demo/marrowick.dme minimap -o out demo/maps/harbour.dmm' '" TESSMAP_PATH "'",
      dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out")) << "no map starts once standard error is gone";
}

}  // namespace
}  // namespace tessmap
