// End-to-end checks of the quillet-dump tool: stdout, stderr and exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/golden.hpp"
#include "testing/process.hpp"
#include "testing/scratch_dir.hpp"

namespace {

using test_support::ProcessResult;

// Only the tool's path is quoted here. The arguments are pasted in as they are, so a test that
// passes spaces or brackets must quote them itself, as the eval tests do.
ProcessResult dump(const std::string& args, const std::filesystem::path& dir) {
  return test_support::run_process("'" QUILLET_DUMP_PATH "' " + args, dir);
}

TEST(QuilletDump, ConfigPrintsTheConfigurationAndItsDiagnostics) {
  auto dir = test_support::source_dir() / "quillet/config/testdata/config";
  ProcessResult ok = dump("config every_section/env.dme", dir);
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_NE(ok.out.find("engine: Auxtools"), std::string::npos) << ok.out;
  EXPECT_TRUE(ok.out.ends_with("environment: FileId(1)\n")) << ok.out;

  ProcessResult bad = dump("config palaver_missing/env.dme", dir);
  // A configuration that fails to load does not fail the mode: the diagnostic goes to standard
  // error and the rest is still printed.
  EXPECT_EQ(bad.status, 0);
  EXPECT_EQ(bad.err,
            "palaver_missing/Vantrel.toml, line 1, column 1:\n"
            "error: Error reading configuration file\n"
            "- missing field `lintwell` for key `palaver` at line 1 column 1\n\n");
  EXPECT_TRUE(bad.out.ends_with("environment: FileId(2)\n")) << bad.out;
}

TEST(QuilletDump, EvalPrintsTheValueOrTheError) {
  ProcessResult ok = dump("eval 'list(1, \"a\" = rgb(255, 0, 0))'", test_support::source_dir());
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.out,
            "list(1,\"a\" = \"#ff0000\")\nList([(Float(1.0), None), (String(\"a\"), Some(String(\"#ff0000\")))])\n");

  ProcessResult bad = dump("eval 'rgb(256, 0, 0)'", test_support::source_dir());
  // The eval mode puts its error text on standard output, so standard error stays empty and only
  // the status tells failure.
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "");
  EXPECT_EQ(bad.out, "1:1: warning: malformed rgb() call, 256 is not within the valid range (0..255)\n");
}

// Nesting just below the parser's depth limit must load on the tool's own thread, whatever the
// build: the main thread's stack is too small for it in the sanitizer build.
TEST(QuilletDump, NestingBelowTheDepthLimitLoads) {
  constexpr int DEPTH = 1900;
  std::string parens = std::string(DEPTH, '(') + "1" + std::string(DEPTH, ')');
  std::string interpolations = "\"x\"";
  // Each turn wraps the text so far in one more string with an embedded expression: "x", then
  // "["x"]", and so on, 1900 levels deep.
  for (int i = 0; i < DEPTH; ++i) interpolations = "\"[" + interpolations + "]\"";
  struct Case {
    const char* name;
    std::string text;
  };
  // The second case nests inside a preprocessor condition, the other two inside a var's value.
  const Case cases[] = {
      {.name = "parentheses", .text = "var/x = " + parens + "\n"},
      {.name = "condition", .text = "#if " + parens + "\n#endif\n"},
      {.name = "interpolations", .text = "var/x = " + interpolations + "\n"},
  };
  test_support::ScratchDir dir;
  for (const Case& c : cases) {
    dir.write("env.dme", c.text);
    ProcessResult r = dump("load env.dme", dir.path());
    // The error output is cut to 2000 characters to keep a failure message readable.
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err.substr(0, 2000);
    // None of the cases defines a type, so all three give the same count.
    EXPECT_EQ(r.out, "types 28, errors 0, warnings 0, infos 0, hints 0\n") << c.name;
  }
}

TEST(QuilletDump, AnnotatePrintsWhatTheTreeCollected) {
  auto dir = test_support::source_dir() / "quillet/annotation/testdata/annotate/macro_use";
  ProcessResult ok = dump("annotate env.dme", dir);
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  // If the golden file cannot be read, the placeholder makes the comparison fail instead of
  // comparing with empty text.
  EXPECT_EQ(ok.out, test_support::read_file(dir / "expected.txt").value_or("(no golden)"));

  ProcessResult missing = dump("annotate absent.dme", dir);
  EXPECT_EQ(missing.status, 1);
  // Nothing reaches standard output, not even a heading, when the environment cannot be read.
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("absent.dme"), std::string::npos) << missing.err;
}

TEST(QuilletDump, BadUsage) {
  ProcessResult r = dump("frobnicate", test_support::source_dir());
  // Status 2 marks wrong usage, apart from 1 for a run that failed.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("usage: quillet-dump")) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
