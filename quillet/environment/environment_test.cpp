#include "quillet/environment/environment.hpp"

#include <gtest/gtest.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "quillet/dump/modes.hpp"
#include "testing/diagnostics.hpp"
#include "testing/generated_env.hpp"
#include "testing/golden.hpp"
#include "testing/process.hpp"
#include "testing/scratch_dir.hpp"

namespace quillet {
namespace {

namespace fs = std::filesystem;

std::size_t count(const error::Context& context, error::Severity severity) {
  return static_cast<std::size_t>(std::count_if(context.errors().begin(), context.errors().end(),
                                                [&](const error::DMError& e) { return e.severity() == severity; }));
}

// Each fixture's tree (the types and vars the sources give), the counts, and every kept diagnostic.
TEST(LoadEnvironment, Fixtures) {
  const fs::path root = test_support::source_dir() / "quillet/environment/testdata/load";
  test_support::InFixtureDir in(root);
  test_support::expect_fixture_goldens(root, 5, [](const std::string& name) {
    error::Context context;
    auto tree = load_environment(context, fs::path(name) / "env.dme");
    EXPECT_TRUE(tree.has_value()) << tree.error().to_string();
    if (!tree) return std::string();
    return test_support::with_diagnostics(dump::load_text(context, *tree, true, true), context);
  });
}

TEST(LoadEnvironment, AFailedConfigurationIsRegisteredFirst) {
  test_support::InFixtureDir in(test_support::source_dir() / "quillet/environment/testdata/load");
  error::Context context;
  auto tree = load_environment(context, "bad_config/env.dme");
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(context.file_path(1), "bad_config/Vantrel.toml");
  EXPECT_EQ(context.file_path(2), "bad_config/env.dme");
  // The environment is still loaded and folded.
  auto kept = tree->expect("/obj/kept");
  ASSERT_TRUE(kept.has_value());
  const auto& value = (*kept)->vars.at("value").value;
  ASSERT_TRUE(value.constant.has_value());
  EXPECT_EQ(fmt::format("{}", *value.constant), "3");
}

TEST(LoadEnvironment, AFatalParseKeepsTheTreeUnfolded) {
  test_support::InFixtureDir in(test_support::source_dir() / "quillet/environment/testdata/load");
  error::Context context;
  auto tree = load_environment(context, "fatal/env.dme");
  ASSERT_TRUE(tree.has_value());
  auto child = tree->expect("/obj/before/child");
  ASSERT_TRUE(child.has_value());
  ASSERT_TRUE(child->parent_type().has_value());
  EXPECT_EQ(child->parent_type()->get().path, "/obj/before");
  EXPECT_FALSE(tree->expect("/obj/before").value()->vars.at("value").value.constant.has_value());
  EXPECT_FALSE(tree->find_type("/obj/after").has_value());
  ASSERT_EQ(count(context, error::Severity::Error), 1u);
}

TEST(LoadEnvironment, AnUnreadableEnvironmentIsTheResult) {
  error::Context context;
  auto tree = load_environment(context, "/nonexistent/tessmap/env.dme");
  ASSERT_FALSE(tree.has_value());
  EXPECT_EQ(tree.error().to_string(), "1:1: error: i/o error opening file\n- No such file or directory (os error 2)");
}

// The demo game loads without a single diagnostic.
TEST(LoadEnvironment, TheDemoLoadsCleanly) {
  error::Context context;
  auto tree = load_environment(context, test_support::source_dir() / "demo/marrowick.dme");
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(test_support::printed_diagnostics(context), "");
  EXPECT_GT(tree->node_count(), 60u);
  auto lantern = tree->expect("/obj/item/lantern");
  ASSERT_TRUE(lantern.has_value());
  EXPECT_EQ(fmt::format("{}", *(*lantern)->vars.at("light_colour").value.constant), "\"#ffc85adc\"");
}

// A load on a pool of one thread reads the stages itself; on a larger pool they run on a thread of
// their own ahead of the parser. Both give the same tree, the same files with the same ids, and
// the same diagnostics in the same order: for the fixtures (a fatal parse stops reading the stream
// early), and for faults spread before, between and after thousands of batches' worth of a
// game-shaped environment, from every stage (lexer, preprocessor and its #if conditions,
// indentation, parser, completion).
TEST(LoadEnvironment, TheStagesOnTheirOwnThreadLoadTheSame) {
  test_support::ScratchDir dir;
  bench_env::write_game_environment(dir.path(), 120);
  dir.write(
      "faults_a.dm",
      "#define TWICE(x) x + x\n#if 1 +\n#endif\n#bogus\n/obj/a\n\tname = TWICE(\"a\")\n\tvar/big = 16777217\n"
      "#warn early\n// ends in a backslash \\\n\n#include \"faults_a.dm\"\n/obj/a/b\n\tvalue = undefined_thing\n");
  dir.write("faults_b.dm", "/obj/b\n  var/x = 1\n   var/y = 2\n#error late\n#if 1\n");
  // A fatal parse error, then macro uses that cost the whole budget: the parser stops at the
  // error, and the stages, though ahead of it, stop expanding once it has stopped.
  dir.write("fatal_then_costly.dme",
            "/obj/a\n\tname = 1 2\n#define A B B B B\n#define B C C C C\n#define C D D D D\n#define D E E E E\n"
            "#define E A A A A\nA\nA\nA\n");
  dir.write("mixed.dme",
            "#include \"faults_a.dm\"\n#include \"game.dme\"\n#include \"missing.dm\"\n#include \"faults_b.dm\"\n");
  struct Case {
    fs::path root;
    std::string env;
  };
  const fs::path fixtures = test_support::source_dir() / "quillet/environment/testdata/load";
  const Case cases[] = {
      {fixtures, "basic/env.dme"},           {fixtures, "bom/env.dme"},        {fixtures, "fatal/env.dme"},
      {fixtures, "relevel/env.dme"},         {fixtures, "bad_config/env.dme"}, {dir.path(), "mixed.dme"},
      {dir.path(), "fatal_then_costly.dme"},
  };
  auto load = [](const std::string& env, int threads) {
    std::string out;
    tbb::task_arena(threads).execute([&] {
      error::Context context;
      auto tree = load_environment(context, env);
      if (!tree) {
        out = tree.error().to_string();
        return;
      }
      out = test_support::with_diagnostics(dump::load_text(context, *tree, true, true), context);
      for (std::size_t id = 1; id <= context.file_list().size(); ++id)
        out += context.file_path(static_cast<error::FileId>(id)).string() + "\n";
    });
    return out;
  };
  for (const Case& c : cases) {
    test_support::InFixtureDir in(c.root);
    const std::string alone = load(c.env, 1);
    EXPECT_EQ(load(c.env, 4), alone) << c.env;
    if (c.env == "mixed.dme") {
      // The faults were met, on both sides of the game's files.
      EXPECT_NE(alone.find("#warn early"), std::string::npos) << alone;
      EXPECT_NE(alone.find("#error late"), std::string::npos) << alone;
      EXPECT_NE(alone.find("faults_b.dm"), std::string::npos) << alone;
    }
  }
}

// The built tool: "parsing" and the errors on stderr, the counts on stdout; an unreadable
// environment ends with status 1.
TEST(LoadEnvironment, QuilletDumpLoad) {
  const fs::path root = test_support::source_dir() / "quillet/environment/testdata/load";
  auto ok = test_support::run_process("'" QUILLET_DUMP_PATH "' load bad_config/env.dme", root);
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err,
            "parsing bad_config/env.dme\n"
            "bad_config/Vantrel.toml, line 1, column 9:\n"
            "error: Error reading configuration file\n"
            "- Error while parsing table header: expected ']', saw '\\n' at line 1 column 9\n\n");
  EXPECT_EQ(ok.out, "types 29, errors 1, warnings 0, infos 0, hints 0\n");

  auto tree = test_support::run_process("'" QUILLET_DUMP_PATH "' load --tree bom/env.dme", root);
  EXPECT_EQ(tree.status, 0);
  EXPECT_NE(tree.out.find("(global) parent=\n"), std::string::npos) << tree.out;
  EXPECT_NE(tree.out.find("/obj/marked parent=/obj\n  value = \"after the mark\"\n"), std::string::npos) << tree.out;

  auto missing = test_support::run_process("'" QUILLET_DUMP_PATH "' load nowhere.dme", root);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "parsing nowhere.dme\ni/o error opening environment:\n1:1: error: i/o error opening file\n"
            "- No such file or directory (os error 2)\n");

  auto usage = test_support::run_process("'" QUILLET_DUMP_PATH "' load --forest bom/env.dme", root);
  EXPECT_EQ(usage.status, 2);
}

// The tree the renderer reads, as `quillet-dump load --tree` prints it, byte for byte: for the demo
// game, and for a small environment of the benchmarks' shape made by their generator (its full
// size is compared by scripts/check_generated_load.sh, too slow for a test).
TEST(LoadTreeGoldens, TheDemo) {
  auto r = test_support::run_process("'" QUILLET_DUMP_PATH "' load --tree marrowick.dme",
                                     test_support::source_dir() / "demo");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "parsing marrowick.dme\n");
  test_support::expect_golden(test_support::source_dir() / "quillet/environment/testdata/load_tree/demo/expected.txt",
                              r.out);
}

TEST(LoadTreeGoldens, AGeneratedEnvironment) {
  // Forty modules hold every kind of file the generator writes: macro headers, modules, helpers.
  constexpr int MODULES = 40;
  test_support::ScratchDir dir;
  bench_env::write_environment(dir.path(), MODULES);
  auto r = test_support::run_process("'" QUILLET_DUMP_PATH "' load --tree environment.dme", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "parsing environment.dme\n");
  test_support::expect_golden(
      test_support::source_dir() / "quillet/environment/testdata/load_tree/generated/expected.txt", r.out);
}

}  // namespace
}  // namespace quillet
