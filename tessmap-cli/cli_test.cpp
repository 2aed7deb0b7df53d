// End-to-end checks of the `tessmap` executable: what it prints on each stream and its exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>

#include "tessmap/test_helpers.hpp"
#include "testing/golden.hpp"
#include "testing/process.hpp"

namespace {

using test_support::ProcessResult;

std::filesystem::path testdata() { return test_support::source_dir() / "tessmap-cli/testdata"; }

// Runs the tool in `dir` with `args` (already quoted for the shell).
ProcessResult tessmap(const std::string& args, const std::filesystem::path& dir = test_support::source_dir()) {
  return test_support::run_process("'" TESSMAP_PATH "' " + args, dir);
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(Cli, ExitsStreamsAndStatuses) {
  enum Stream { OUT, ERR };
  struct Case {
    const char* args;
    int status;
    Stream stream;
    const char* text;
  };
  const Case cases[] = {
      // No arguments at all: the help, but as a usage error.
      {.args = "", .status = 2, .stream = ERR, .text = "list-passes"},
      {.args = "--help", .status = 0, .stream = OUT, .text = "Show information about the render-pass list"},
      {.args = "help minimap", .status = 0, .stream = OUT, .text = "Run output through pngcrush automatically"},
      {.args = "--jobs 4", .status = 2, .stream = ERR, .text = ""},
      {.args = "minimap --jobs 4", .status = 2, .stream = ERR, .text = ""},
      {.args = "--jobs -1 list-passes", .status = 2, .stream = ERR, .text = "invalid digit found in string"},
      {.args = "minimap --min 1,x,3,4", .status = 2, .stream = ERR, .text = "invalid digit found in string"},
      {.args = "-v -v list-passes", .status = 2, .stream = ERR, .text = ""},
      {.args = "diff-maps a.dmm", .status = 2, .stream = ERR, .text = ""},
      {.args = "--jobs 1025 list-passes",
       .status = 1,
       .stream = ERR,
       .text = "failed to initialize thread pool: --jobs 1025 asks for more than 1024 threads\n"},
      {.args = "--jobs 0 list-passes", .status = 0, .stream = OUT, .text = "default passes:\n"},
      {.args = "--jobs 8 -v list-passes", .status = 0, .stream = OUT, .text = "default passes:\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = tessmap(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    const std::string& shown = c.stream == OUT ? r.out : r.err;
    const std::string& other = c.stream == OUT ? r.err : r.out;
    EXPECT_TRUE(contains(shown, c.text)) << c.args << " printed:\n" << shown;
    EXPECT_EQ(other, "") << c.args;
    if (c.status != 0) {
      EXPECT_FALSE(shown.empty()) << c.args;
    }
  }
}

TEST(Cli, VersionIsFixedAtBuildTime) {
  ProcessResult r = tessmap("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("tessmap 1\\.11\\.0\ncommit: [0-9a-f]{40}\nbuild date: "
                                                 "[0-9]{4}-[0-9]{2}-[0-9]{2}\n")))
      << r.out;
}

TEST(Cli, ListPassesMatchesItsGoldens) {
  for (const char* name : {"text", "json"}) {
    ProcessResult r = tessmap(std::string("list-passes") + (std::string_view(name) == "json" ? " --json" : ""));
    EXPECT_EQ(r.status, 0) << name;
    // Never the environment: no "parsing" line, nothing on standard error.
    EXPECT_EQ(r.err, "") << name;
    test_support::expect_golden(testdata() / "list-passes" / (std::string(name) + ".out"), r.out);
  }
}

TEST(Cli, AFailedWriteToStandardOutputIsAFailure) {
  ProcessResult r = tessmap("list-passes >&-");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("error writing to standard output: ")) << r.err;
}

TEST(Cli, DiffMaps) {
  struct Case {
    const char* left;
    const char* right;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {.left = "base.dmm", .right = "base.dmm", .out = "", .err = ""},
      // Other keys, vars in another order, 1.0 for 1: the same tiles.
      {.left = "base.dmm", .right = "respelled.dmm", .out = "", .err = ""},
      // The order of prefabs on a tile matters; lines run south to north, west to east.
      {.left = "base.dmm",
       .right = "swapped.dmm",
       .out = "    different tile: (2, 1, 1)\n    different tile: (1, 2, 1)\n",
       .err = ""},
      // One row taller at the north: the southern rows line up and match.
      {.left = "base.dmm", .right = "taller.dmm", .out = "    different size: (2, 2, 1) (2, 3, 1)\n", .err = ""},
      {.left = "base.dmm",
       .right = "undefined.dmm",
       .out = "    different tile: (1, 1, 1)\n    different tile: (2, 2, 1)\n",
       .err = "note: undefined.dmm places the key \"c\", which its dictionary does not define; such tiles compare "
              "as undefined\n"},
      // An undefined tile equals only another undefined tile; each map is noted once.
      {.left = "undefined.dmm",
       .right = "undefined.dmm",
       .out = "",
       .err = "note: undefined.dmm places the key \"c\", which its dictionary does not define; such tiles compare "
              "as undefined\n"
              "note: undefined.dmm places the key \"c\", which its dictionary does not define; such tiles compare "
              "as undefined\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = tessmap(std::string("diff-maps ") + c.left + " " + c.right, testdata() / "diff-maps");
    std::string label = std::string(c.left) + " " + c.right;
    EXPECT_EQ(r.status, 0) << label;
    EXPECT_EQ(r.out, std::string(c.left) + "\n" + c.right + "\n" + c.out) << label;
    EXPECT_EQ(r.err, c.err) << label;
  }
}

TEST(Cli, DiffMapsStopsAtAMapItCannotRead) {
  ProcessResult r = tessmap("diff-maps base.dmm broken.dmm", testdata() / "diff-maps");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "base.dmm\nbroken.dmm\n");
  EXPECT_EQ(r.err, "Failed to load broken.dmm:\n6:0: error: no value for tile (2, 2, 1)\n");

  r = tessmap("diff-maps missing.dmm base.dmm", testdata() / "diff-maps");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "missing.dmm\n");
  EXPECT_EQ(r.err,
            "Failed to load missing.dmm:\n1:1: error: i/o error opening file\n"
            "- No such file or directory (os error 2)\n");
}

TEST(Cli, DemoMaps) {
  // The two layouts of the harbour are one map.
  ProcessResult same = tessmap("diff-maps demo/maps/harbour.dmm demo/maps/harbour_columns.dmm");
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "demo/maps/harbour.dmm\ndemo/maps/harbour_columns.dmm\n");
  EXPECT_EQ(same.err, "");

  ProcessResult edited = tessmap("diff-maps demo/maps/harbour.dmm demo/maps/harbour_edited.dmm");
  EXPECT_EQ(edited.status, 0);
  EXPECT_EQ(edited.out,
            "demo/maps/harbour.dmm\ndemo/maps/harbour_edited.dmm\n"
            "    different size: (24, 16, 2) (24, 17, 2)\n"
            "    different tile: (11, 5, 2)\n");
  EXPECT_EQ(edited.err, "");

  ProcessResult info =
      tessmap("map-info --json demo/maps/harbour.dmm demo/maps/harbour_columns.dmm demo/maps/harbour_edited.dmm");
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.err, "");
  test_support::expect_golden(testdata() / "map-info" / "demo.out", info.out);
}

TEST(Cli, MapInfo) {
  const auto dir = testdata() / "diff-maps";
  ProcessResult none = tessmap("map-info", dir);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "{}\n");
  EXPECT_EQ(none.err, "non-JSON output is not yet supported\n");

  // One entry for paths that are one path component by component; the first spelling names it.
  // Entries in command-line order.
  ProcessResult twice =
      tessmap("map-info -j ../diff-maps/taller.dmm base.dmm ..//diff-maps/taller.dmm ./base.dmm", dir);
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.out,
            "{\"../diff-maps/taller.dmm\":{\"size\":[2,3,1],\"key_length\":1,\"num_keys\":2},"
            "\"base.dmm\":{\"size\":[2,2,1],\"key_length\":1,\"num_keys\":2},"
            // A leading "." is a component of its own.
            "\"./base.dmm\":{\"size\":[2,2,1],\"key_length\":1,\"num_keys\":2}}\n");
  EXPECT_EQ(twice.err, "");

  ProcessResult broken = tessmap("map-info --json base.dmm broken.dmm", dir);
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out, "");
  EXPECT_EQ(broken.err, "Failed to load broken.dmm:\n6:0: error: no value for tile (2, 2, 1)\n");
}

// Where the environment comes from: `--env`, else the current directory's listing.
class Environment : public ::testing::Test {
 protected:
  tessmap::test::ScratchDir dir;
  static constexpr std::string_view CODE = "/obj/thing\n\tvar/value = 1\n";
};

TEST_F(Environment, MarrowickWinsOverOtherEnvironments) {
  dir.write("a.dme", CODE);
  dir.write("b.dme", CODE);
  dir.write("marrowick.dme", CODE);
  ProcessResult r = tessmap("minimap", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "parsing marrowick.dme\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(Environment, OtherwiseAnyEnvironmentOfTheDirectory) {
  dir.write("a.dme", CODE);
  dir.write("b.dme", CODE);
  ProcessResult r = tessmap("minimap", dir.path());
  EXPECT_EQ(r.status, 0);
  // The last one listed, which depends on the file system.
  EXPECT_TRUE(r.err == "parsing a.dme\n" || r.err == "parsing b.dme\n") << r.err;
}

TEST_F(Environment, NoEnvironmentAtAll) {
  dir.write("notes.txt", "");
  ProcessResult r = tessmap("minimap", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "parsing marrowick.dme\n"
            "i/o error opening environment:\n"
            "1:1: error: i/o error opening file\n"
            "- No such file or directory (os error 2)\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(Environment, ADirectoryNamedLikeAnEnvironmentCounts) {
  std::filesystem::create_directory(dir.path() / "x.dme");
  ProcessResult r = tessmap("minimap", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("parsing x.dme\ni/o error opening environment:\n")) << r.err;
}

TEST_F(Environment, ANameThatIsNotUtf8IsOpenedByItsBytes) {
  dir.write("caf\xE9.dme", CODE);
  ProcessResult r = tessmap("minimap", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "parsing caf\xEF\xBF\xBD.dme\n");
}

TEST_F(Environment, EnvOptionNamesAnotherDirectory) {
  // The configuration is read beside the environment, not in the current directory.
  dir.write("other/dir/x.dme", CODE);
  dir.write("other/dir/Vantrel.toml", "[display\n");
  dir.write("work/marrowick.dme", "#error not this one\n");
  ProcessResult r = tessmap("--env ../other/dir/x.dme minimap", dir.path() / "work");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.starts_with("parsing ../other/dir/x.dme\n../other/dir/Vantrel.toml, line 1, column 9:\n")) << r.err;
  // An error in the configuration is a parse error of the run.
  EXPECT_EQ(r.out, "there were some parsing errors; render may be inaccurate\n");
}

TEST_F(Environment, ErrorsArePrintedAndWarningsKept) {
  // An unused define is no diagnostic; a redefinition is a warning, kept without a word.
  dir.write("warn.dme", "#define A 1\n#define A 2\n/obj/thing\n");
  ProcessResult warned = tessmap("--env warn.dme minimap", dir.path());
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.err, "parsing warn.dme\n");
  EXPECT_EQ(warned.out, "");

  dir.write("error.dme", "#define A 1\n#define A 2\n/obj/thing\n\tvar/value = missing_name\n");
  ProcessResult failed = tessmap("--env error.dme minimap", dir.path());
  EXPECT_EQ(failed.status, 0);
  EXPECT_TRUE(failed.err.starts_with("parsing error.dme\nerror.dme, line 4, column ")) << failed.err;
  EXPECT_FALSE(contains(failed.err, "warning")) << failed.err;
  EXPECT_EQ(failed.out, "there were some parsing errors; render may be inaccurate\n");
}

}  // namespace
