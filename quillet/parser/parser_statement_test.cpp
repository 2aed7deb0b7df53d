// The proc-body mode: the statement case table and the environment fixtures (golden files), what
// the mode counts and reports, bodies of real shape (the demo game, the generated environment),
// and statements nested without end, which must end in the nesting error on a worker's stack.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "quillet/builtins/builtins.hpp"
#include "quillet/dump/modes.hpp"
#include "quillet/indents/indents.hpp"
#include "quillet/lexer/lexer.hpp"
#include "quillet/parser/parser.hpp"
#include "testing/generated_env.hpp"
#include "testing/golden.hpp"
#include "testing/process.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/stack.hpp"
#include "testing/text.hpp"

namespace quillet::parser {
namespace {

namespace fs = std::filesystem;

// The whole environment parse over a text, as a load parses, with the proc-body mode as given.
EnvironmentParse parse_text(error::Context& context, std::string_view text, bool proc_bodies) {
  // The text goes through the lexer and then the indentation processor, which turns line ends and
  // indents into the ";" and braces that `Parser::block` reads. Tests here can therefore write
  // procs with tabs and newlines instead of braces. The builder starts out from the builtins, as
  // the parser adds to a tree that is already there.
  auto lexer = std::make_unique<lexer::Lexer>(lexer::Lexer::with_location(context, error::Location{1, 1, 1}, text));
  return Parser::parse_environment(context, std::make_unique<indents::IndentProcessor>(context, std::move(lexer)),
                                   builtins::environment_builder(), ParseOptions{.parse_proc_bodies = proc_bodies});
}

// The reference returned points into the tree that `parsed` holds, so `parsed` has to outlive its
// use. Just the first value of the proc is looked at, which is enough while each text here defines
// a proc once.
const objtree::ProcValue& only_value(const EnvironmentParse& parsed, std::string_view type, std::string_view proc) {
  auto t = parsed.builder.tree().find_type(type);
  EXPECT_TRUE(t.has_value()) << type;
  return t->get().procs.at(proc).values.front();
}

// Descriptions leave out locations and notes, so a test can compare a whole error list without
// tying itself to columns. The strings are copies and stay usable once the context is gone, which
// the nesting test below relies on.
std::vector<std::string> descriptions(const error::Context& context) {
  std::vector<std::string> out;
  for (const error::DMError& e : context.errors()) out.push_back(e.description());
  return out;
}

// ---------------------------------------------------------------------------------------------
// Golden files

TEST(StatementGoldens, ProcBodyCaseTable) {
  // Each line of the table is one proc body. It is echoed after "> " ahead of its dump, so the
  // golden text shows which input gave which tree.
  test_support::expect_case_table(test_support::source_dir() / "quillet/parser/testdata/statements",
                                  [](std::string_view line, std::string& out) {
                                    out += "> " + std::string(line) + "\n" + dump::proc_body_text(line);
                                  });
}

TEST(StatementGoldens, ProcBodyFixtures) {
  const fs::path root = test_support::source_dir() / "quillet/parser/testdata/proc_bodies";
  test_support::expect_fixture_goldens(root, 3, [&](const std::string& name) {
    // "env.dme" is a relative name, so this guard has to live until the parse is done.
    test_support::InFixtureDir in(root / name);
    error::Context context;
    std::optional<std::string> out = dump::parse_text(context, "env.dme", {.parse_proc_bodies = true});
    // An ASSERT macro returns without a value and would not compile in a lambda that returns a
    // string. A missing dump is noted here and then compared as empty text.
    EXPECT_TRUE(out.has_value());
    return out.value_or("");
  });
}

// ---------------------------------------------------------------------------------------------
// Blocks over raw tokens, where no indentation processor closes what is open

TEST(Block, OverRawTokens) {
  struct Case {
    std::string_view text;
    std::size_t statements;
    std::string_view error;  // empty: the block is read
    std::string_view next;   // the token left after the block
  };
  // The order follows the code: `block` tries "}" and then ";", after which `statement` tries
  // STATEMENT_KEYWORDS from the front. Reordering either one changes this text.
  constexpr std::string_view START_OF_STATEMENT = "'}', ';', 'if', 'while', 'do', 'for', 'spawn', 'switch'";
  // The first two rows show that a terminator ends an unbraced block in two ways: ";" is consumed,
  // while "}" is left for whoever opened the brace. In "{ a; b } }" the first "}" both terminates
  // `b` and closes the block, so the second is the token left over. "a; b" without braces stops
  // after one statement and its ";".
  const Case cases[] = {
      {.text = "}", .statements = 0, .error = "", .next = "}"},
      {.text = ";", .statements = 0, .error = "", .next = "__EOF__"},
      {.text = "{ ; ; } x", .statements = 0, .error = "", .next = "x"},
      {.text = "{ a; b } }", .statements = 2, .error = "", .next = "}"},
      {.text = "a; b", .statements = 1, .error = "", .next = "b"},
      {.text = "{ a;", .statements = 0, .error = "got EOF, expected one of: ", .next = ""},
      {.text = "{", .statements = 0, .error = "got EOF, expected one of: ", .next = ""},
  };
  for (const Case& tc : cases) {
    error::Context context;
    auto lexer = std::make_unique<lexer::Lexer>(lexer::Lexer::with_location(context, {1, 1, 1}, tc.text));
    // `WithoutLayout` stands where the indentation processor would, so no ";" or "}" is added and
    // an open "{" runs into the end of the text.
    Parser p(context, std::make_unique<lexer::WithoutLayout>(std::move(lexer)));
    ParseOutcome<ast::Block> block = p.block();
    if (tc.error.empty()) {
      ASSERT_TRUE(block.has_value()) << tc.text;
      EXPECT_EQ(block.value().size(), tc.statements) << tc.text;
      EXPECT_EQ(lexer::to_text(p.peek()), tc.next) << tc.text;
    } else {
      ASSERT_TRUE(block.is_error()) << tc.text;
      // The comparison covers a prefix: the "got EOF" text and the first eight expected tokens.
      // What follows in the message is left open.
      EXPECT_EQ(block.error().description().substr(0, tc.error.size() + START_OF_STATEMENT.size()),
                std::string(tc.error) + std::string(START_OF_STATEMENT))
          << tc.text;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The mode and its counters

constexpr std::string_view TWO_GOOD_ONE_BAD =
    "/proc/good()\n\treturn 1\n/proc/bad()\n\tfor (1 in L)\n\t\tf()\n/obj/proc/also_good()\n\tif (x) y()\n";

// The text holds a body that fails when read, so the empty error list at the end shows that `bad`
// was skipped and not merely tolerated.
TEST(ProcBodyMode, OffLeavesEveryProcWithoutCodeAndCountsNothing) {
  error::Context context;
  EnvironmentParse parsed = parse_text(context, TWO_GOOD_ONE_BAD, false);
  EXPECT_FALSE(parsed.had_fatal_error);
  EXPECT_EQ(parsed.proc_bodies_parsed, 0u);
  EXPECT_EQ(parsed.proc_bodies_failed, 0u);
  EXPECT_FALSE(only_value(parsed, "", "good").code.has_value());
  EXPECT_FALSE(only_value(parsed, "/obj", "also_good").code.has_value());
  EXPECT_TRUE(context.errors().empty());
}

// In `for (1 in L)` the header reads as the expression `1 in L`. `for_without_separator` finds the
// `in`, but `bare_identifier` gives nothing for `1`, hence the for-list error.
TEST(ProcBodyMode, AFailedBodyIsRegisteredAndCountedAndTheParseGoesOn) {
  error::Context context;
  EnvironmentParse parsed = parse_text(context, TWO_GOOD_ONE_BAD, true);
  EXPECT_FALSE(parsed.had_fatal_error);
  EXPECT_EQ(parsed.proc_bodies_parsed, 2u);
  EXPECT_EQ(parsed.proc_bodies_failed, 1u);
  EXPECT_TRUE(only_value(parsed, "", "good").code.has_value());
  EXPECT_FALSE(only_value(parsed, "", "bad").code.has_value());
  // The proc after the failed one is still declared and read.
  ASSERT_TRUE(only_value(parsed, "/obj", "also_good").code.has_value());
  // `if (x) y()` counts as one statement: the call sits in the block of the `if` arm, not in the
  // proc's own block.
  EXPECT_EQ(only_value(parsed, "/obj", "also_good").code->size(), 1u);
  EXPECT_EQ(descriptions(context), std::vector<std::string>{"for-list must start with variable"});
}

// The report line goes to standard error, only when a body failed, its percentage truncated.
TEST(ProcBodyMode, TheDumpReportsTheCountsWhenABodyFailed) {
  test_support::ScratchDir dir;
  dir.write("env.dme", std::string(TWO_GOOD_ONE_BAD));
  dir.write("clean.dme", "/proc/good()\n\treturn 1\n");
  auto failed = test_support::run_process("'" QUILLET_DUMP_PATH "' parse --proc-bodies env.dme", dir.path());
  // A failed body does not change the exit status; it shows up in the error text and the counts.
  EXPECT_EQ(failed.status, 0);
  // Column 13 is the ")" of the fourth line, counting its tab as one column. The separators ";"
  // and "," are tried before the header's first statement is judged, so the parser already stands
  // at the ")". Two of three bodies is 66.67 percent, printed as 66.
  EXPECT_EQ(failed.err,
            "env.dme, line 4, column 13:\nerror: for-list must start with variable\n\n"
            "parsed 2/3 proc bodies (66%)\n");
  EXPECT_NE(failed.out.find("proc bodies: 2 parsed, 1 failed\n"), std::string::npos);
  auto clean = test_support::run_process("'" QUILLET_DUMP_PATH "' parse --proc-bodies clean.dme", dir.path());
  EXPECT_EQ(clean.err, "");
  EXPECT_NE(clean.out.find("proc bodies: 1 parsed, 0 failed\n"), std::string::npos);
  // Without the flag the same environment parses without reading any body.
  auto off = test_support::run_process("'" QUILLET_DUMP_PATH "' parse env.dme", dir.path());
  // This is the environment with the bad `for`, yet nothing is reported, because its body is not
  // read without the flag.
  EXPECT_EQ(off.err, "");
  EXPECT_EQ(off.out.find("proc bodies"), std::string::npos);
  // An option the tool does not know ends in status 2, unlike the failed body above.
  auto bad = test_support::run_process("'" QUILLET_DUMP_PATH "' parse --bodies env.dme", dir.path());
  EXPECT_EQ(bad.status, 2);
}

// A fatal parse error after a failed body: both are reported, the body's first.
TEST(ProcBodyMode, AFatalErrorAfterAFailedBodyKeepsBoth) {
  error::Context context;
  EnvironmentParse parsed = parse_text(context, "/proc/f()\n\tset x\n/obj\n\tvar/v = \n", true);
  EXPECT_TRUE(parsed.had_fatal_error);
  EXPECT_EQ(parsed.proc_bodies_failed, 1u);
  ASSERT_EQ(context.errors().size(), 2u);
  // The source has no brace. The "}" is the one the indentation processor puts where the indent of
  // `set x` ends, and `setting_statement` meets it while looking for "=" or "in".
  EXPECT_EQ(context.errors()[0].description(), "got '}', expected one of: '=', 'in'");
  EXPECT_EQ(context.errors()[1].notes().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Code of real shape

TEST(ProcBodyMode, TheDemoGameParsesWithoutAFailure) {
  test_support::InFixtureDir in(test_support::source_dir() / "demo");
  error::Context context;
  std::optional<std::string> out = dump::parse_text(context, "marrowick.dme", {.parse_proc_bodies = true});
  ASSERT_TRUE(out.has_value());
  EXPECT_NE(out->find("proc bodies: "), std::string::npos);
  // The ", " before the zero keeps a count such as 10 from matching.
  EXPECT_NE(out->find(", 0 failed\n"), std::string::npos) << out->substr(out->rfind("proc bodies"));
  EXPECT_EQ(out->find("no code"), std::string::npos);
  EXPECT_NE(out->find("fatal: false"), std::string::npos);
  // The streamed message is evaluated just when the expectation fails, so `front()` is not called
  // on an empty list.
  EXPECT_TRUE(context.errors().empty()) << context.errors().front().to_string();
}

TEST(ProcBodyMode, AGeneratedEnvironmentWithBodiesParsesWithoutAFailure) {
  constexpr int MODULES = 60;
  test_support::ScratchDir dir;
  bench_env::write_environment(dir.path(), MODULES, bench_env::Options{.proc_bodies = true});
  test_support::InFixtureDir in(dir.path());
  error::Context context;
  std::optional<std::string> out = dump::parse_text(context, "environment.dme", {.parse_proc_bodies = true});
  ASSERT_TRUE(out.has_value());
  // `rfind` takes the last mention of the counts, and `ends_with` below also requires that they
  // close the dump.
  const std::string counts = out->substr(out->rfind("proc bodies"));
  EXPECT_TRUE(counts.ends_with(", 0 failed\n")) << counts;
  EXPECT_EQ(out->find("no code"), std::string::npos);
  EXPECT_TRUE(context.errors().empty()) << context.errors().front().to_string();
}

// ---------------------------------------------------------------------------------------------
// Hostile input: statements nested without end give the nesting error, never a stack overflow,
// in the parse and when what was built is dropped.

using test_support::HOSTILE;
using test_support::repeat;

TEST(HostileInput, DeeplyNestedStatementsEndInTheNestingError) {
  struct Case {
    const char* name;
    std::string body;
    bool fails;
  };
  // Each nested `if` costs two levels, one in `statement` and one in `block`. The shallow chain of
  // 300 thus needs 600 levels and one more for `x`, and lowering the bound beneath that breaks it.
  // In the `else if` chain `if_statement` loops over the arms, and each arm's block gives its
  // level back before the next is read.
  const Case cases[] = {
      {.name = "if chain", .body = repeat("if(a) ", HOSTILE) + "x", .fails = true},
      {.name = "while chain", .body = repeat("while(1) ", HOSTILE) + "x", .fails = true},
      {.name = "spawn chain", .body = repeat("spawn ", HOSTILE) + "x", .fails = true},
      {.name = "do chain", .body = repeat("do ", HOSTILE) + "x;" + repeat(" while(1);", HOSTILE), .fails = true},
      {.name = "labels", .body = repeat("a: ", HOSTILE) + "x", .fails = true},
      {.name = "for chain", .body = repeat("for(var/i in L) ", HOSTILE) + "x", .fails = true},
      {.name = "try chain", .body = repeat("try ", HOSTILE) + "x;" + repeat(" catch y;", HOSTILE), .fails = true},
      // Long but flat: each arm is one more element of the same statement.
      {.name = "else if chain", .body = "if(a) x;" + repeat(" else if(a) x;", HOSTILE), .fails = false},
      {.name = "shallow chain", .body = repeat("if(a) ", 300) + "x", .fails = false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<std::string> kept;
    // The starting values are ones the checks below reject, so a lambda that did not run cannot
    // pass as a good parse.
    bool fatal = true;
    std::uint64_t parsed = 0;
    std::uint64_t failed = 0;
    test_support::run_with_stack(test_support::WORKER_STACK, [&] {
      error::Context context;
      // The statements built are dropped on the same stack when the parse goes.
      EnvironmentParse p = parse_text(context, "/proc/f()\n\t" + tc.body + "\n/proc/after()\n\treturn\n", true);
      // The results are copied out here because the context and the parse both end with the
      // lambda.
      kept = descriptions(context);
      fatal = p.had_fatal_error;
      parsed = p.proc_bodies_parsed;
      failed = p.proc_bodies_failed;
    });
    EXPECT_FALSE(fatal);
    EXPECT_EQ(failed, tc.fails ? 1u : 0u);
    // `/proc/after` is read in either case. A failing body leaves it as the one parsed, and a good
    // body makes two.
    EXPECT_EQ(parsed, tc.fails ? 1u : 2u);
    if (tc.fails) {
      // The list holds a single entry: the error passes up through the open statements without any
      // of them adding its own. Statements share the expressions' bound, hence the wording.
      EXPECT_EQ(kept, std::vector<std::string>{"expression nested too deeply"});
    } else {
      EXPECT_TRUE(kept.empty()) << kept.front();
    }
  }
}

}  // namespace
}  // namespace quillet::parser
