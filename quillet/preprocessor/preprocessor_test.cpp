// The preprocessor: golden outputs of quillet-dump's preprocess mode over the fixtures, the
// adversarial inputs, and the #if condition seam.

#include "quillet/preprocessor/preprocessor.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quillet/dump/modes.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/indents/indents.hpp"
#include "support/paths.hpp"
#include "testing/diagnostics.hpp"
#include "testing/golden.hpp"
#include "testing/process.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/stack.hpp"

namespace quillet::preprocessor {
namespace {

namespace fs = std::filesystem;
using lexer::LocatedToken;
using lexer::Punctuation;
using lexer::Token;

TEST(Goldens, PreprocessorFixtures) {
  const fs::path root = test_support::source_dir() / "quillet/preprocessor/testdata/pp";
  test_support::InFixtureDir in(root);
  test_support::expect_fixture_goldens(root, 6, [](const std::string& name) {
    error::Context context;
    std::optional<std::string> out = dump::preprocess_text(context, fs::path(name) / "env.dme");
    return test_support::with_diagnostics(out, context);
  });
}

// The built tool prints the same stream on stdout and the errors (only) on stderr.
TEST(QuilletDumpEndToEnd, PreprocessAndTokens) {
  const fs::path pp = test_support::source_dir() / "quillet/preprocessor/testdata/pp";
  auto r = test_support::run_process("'" QUILLET_DUMP_PATH "' preprocess cond/env.dme", pp);
  EXPECT_EQ(r.status, 0);
  error::Context context;
  std::optional<std::string> out;
  {
    test_support::InFixtureDir in(pp);
    out = dump::preprocess_text(context, "cond/env.dme");
  }
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(r.out, *out);
  EXPECT_EQ(r.err, test_support::printed_diagnostics(context, error::Severity::Error));
  EXPECT_NE(r.err.find("unknown directive: #iff, did you mean #if"), std::string::npos) << r.err;

  const fs::path lex = test_support::source_dir() / "quillet/lexer/testdata/lex";
  auto t = test_support::run_process("'" QUILLET_DUMP_PATH "' tokens no_eol.dm", lex / "no_eol");
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(t.out, "1:1 Ident(\"abc\", false)\n1:4 Punct(Newline)\n");
  EXPECT_EQ(t.err, "");

  auto missing = test_support::run_process("'" QUILLET_DUMP_PATH "' preprocess nowhere.dme", lex);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(
      missing.err,
      "nowhere.dme, line 1, column 1:\nerror: i/o error opening file\n- No such file or directory (os error 2)\n\n");
}

// ----- In-memory environments ---------------------------------------------------------------

using Scratch = test_support::ScratchDir;

struct Run {
  error::Context context;
  std::vector<LocatedToken> tokens;

  std::string text() const {
    std::string out;
    for (const LocatedToken& t : tokens) {
      if (t.token.is(Punctuation::Newline)) {
        out += "\\n ";
        continue;
      }
      lexer::write_text(out, t.token);
      out += ' ';
    }
    return out;
  }
  std::string diagnostics() const {
    std::string out;
    for (const error::DMError& e : context.errors()) out += e.to_string() + "\n";
    return out;
  }
};

// Preprocesses an environment file (no indentation processing).
std::unique_ptr<Run> preprocess(const fs::path& env, ConditionEvaluator evaluator = evaluate_condition) {
  auto run = std::make_unique<Run>();
  auto pp = Preprocessor::from_environment(run->context, env, std::move(evaluator));
  EXPECT_TRUE(pp.has_value());
  if (!pp) return run;
  while (auto t = pp->next()) run->tokens.push_back(std::move(*t));
  EXPECT_FALSE(pp->next().has_value());
  return run;
}

std::unique_ptr<Run> preprocess_text(std::string_view source, ConditionEvaluator evaluator = evaluate_condition) {
  Scratch scratch;
  return preprocess(scratch.write("env.dme", source), std::move(evaluator));
}

std::size_t count_containing(const error::Context& context, std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(context.errors().begin(), context.errors().end(),
                    [&](const error::DMError& e) { return e.description().find(text) != std::string::npos; }));
}

TEST(Adversarial, SelfIncludingMultipleFileStopsAtTheNestingBound) {
  Scratch scratch;
  scratch.write("self.dm", "#pragma multiple\n#include \"self.dm\"\n/x\n");
  auto run = preprocess(scratch.write("env.dme", "#include \"self.dm\"\n/end\n"));
  EXPECT_EQ(count_containing(run->context, "would nest more than 256 files"), 1u) << run->diagnostics();
  std::size_t xs = std::count_if(run->tokens.begin(), run->tokens.end(),
                                 [](const LocatedToken& t) { return to_text(t.token) == "x"; });
  EXPECT_EQ(xs, MAX_INCLUDE_DEPTH - 1);
}

TEST(Adversarial, DoublyRecursiveIncludesStopAtTheInclusionBudget) {
  Scratch scratch;
  scratch.write("twice.dm", "#pragma multiple\n#include \"twice.dm\"\n#include \"twice.dm\"\n");
  auto run = preprocess(scratch.write("env.dme", "#include \"twice.dm\"\n"));
  EXPECT_GE(count_containing(run->context, "would exceed 65536 file inclusions"), 1u);
}

TEST(Adversarial, NulInIncludePathIsNotFound) {
  Scratch scratch;
  scratch.write("a.dm", "/a\n");
  auto run = preprocess(scratch.write("env.dme", std::string("#include \"a.dm\0.txt\"\n", 21)));
  EXPECT_EQ(run->diagnostics(), std::string("1:1: error: failed to find #include \"a.dm\\0.txt\"\n"));
  EXPECT_EQ(run->text(), "\\n ");
}

TEST(Adversarial, MutuallyDoublingMacrosEndWithTheBudgetError) {
  auto run = preprocess_text("#define A B B\n#define B A A\nA\nafter\n");
  EXPECT_EQ(count_containing(run->context, "exceeds the budget of 1048576 tokens"), 1u) << run->diagnostics();
  // The depth limit is met on many branches but reported once for the use.
  EXPECT_EQ(count_containing(run->context, "would exceed max recursion depth of 32 levels"), 1u);
  ASSERT_FALSE(run->tokens.empty());
  EXPECT_EQ(to_text(run->tokens[run->tokens.size() - 3].token), "after");
}

// Preprocesses without keeping the tokens (adversarial inputs make millions of them): the run's
// diagnostics, and how many tokens had the text of each of `words`.
std::pair<std::unique_ptr<Run>, std::vector<std::size_t>> preprocess_file_counting(const fs::path& env,
                                                                                   std::vector<std::string> words) {
  auto run = std::make_unique<Run>();
  std::vector<std::size_t> counts(words.size());
  auto pp = Preprocessor::from_environment(run->context, env, evaluate_condition);
  EXPECT_TRUE(pp.has_value());
  if (pp) {
    while (auto t = pp->next()) {
      auto it = std::find(words.begin(), words.end(), to_text(t->token));
      if (it != words.end()) ++counts[static_cast<std::size_t>(it - words.begin())];
    }
  }
  return {std::move(run), std::move(counts)};
}

// The same over a text written as the environment file.
std::pair<std::unique_ptr<Run>, std::vector<std::size_t>> preprocess_counting(std::string_view source,
                                                                              std::vector<std::string> words) {
  Scratch scratch;
  return preprocess_file_counting(scratch.write("env.dme", source), std::move(words));
}

// How far running `fn` in a child process raises its peak resident memory above what the child
// starts with, in KiB.
long peak_memory_kib(const std::function<void()>& fn) {
  auto peak_of = [](const std::function<void()>& body) -> long {
    pid_t pid = ::fork();
    if (pid == 0) {
      body();
      ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return usage.ru_maxrss;
  };
  return peak_of(fn) - peak_of([] {});
}

TEST(Adversarial, FilesReadAgainStopAtTheRereadBudget) {
  // A 2 KiB file that includes itself twice would be read 65536 times.
  Scratch scratch;
  std::string self = "#pragma multiple\n#include \"self.dm\"\n#include \"self.dm\"\n";
  for (int i = 0; i < 1000; ++i) self += "x\n";
  scratch.write("self.dm", self);
  const std::string env = "#include \"self.dm\"\n";
  auto [run, counts] = preprocess_file_counting(scratch.write("env.dme", env), {"x"});
  EXPECT_GE(count_containing(run->context, "bytes of files included before"), 1u) << run->diagnostics();
  // Read once, then again for as long as the budget lasts.
  const std::size_t again =
      (MAX_REREAD_BYTES + MAX_REREAD_BYTES_PER_SOURCE_BYTE * (env.size() + self.size())) / self.size();
  EXPECT_EQ(counts[0], 1000 * (1 + again));
}

TEST(Adversarial, UsesWithinTheirBudgetStopAtTheEnvironmentBudget) {
  // Each use of A17 makes 2^17 tokens, well within one use's budget; the file asks for 64 uses.
  std::string source = "#define A0 x\n";
  for (int i = 1; i <= 17; ++i) source += fmt::format("#define A{} A{} A{}\n", i, i - 1, i - 1);
  for (int i = 0; i < 64; ++i) source += "A17\n";
  source += "after\n";
  auto [run, counts] = preprocess_counting(source, {"x", "after"});
  const std::size_t xs = counts[0];
  EXPECT_EQ(count_containing(run->context, "16 tokens per byte of source for all macro uses together"), 1u)
      << run->diagnostics();
  EXPECT_EQ(count_containing(run->context, "for one macro use"), 0u);
  // The budget (one use's budget and 16 tokens a byte of the file) counts every token the
  // expansions make on the way, some three for each "x" here. The uses after it stay unexpanded.
  const std::size_t budget = MAX_EXPANSION_TOKENS + MAX_EXPANSION_TOKENS_PER_SOURCE_BYTE * source.size();
  EXPECT_GT(3 * xs, budget - (3 << 17));
  EXPECT_LE(3 * xs, budget);
  EXPECT_EQ(counts[1], 1u);
}

TEST(Adversarial, WideSubstitutionStopsGrowingAtTheUseBudget) {
  // A parameter used 4000 times, given 4000 tokens: 16 million tokens, were the substitution
  // built whole before the use's budget is looked at.
  std::string source = "#define F(a)";
  for (int i = 0; i < 4000; ++i) source += " a";
  source += "\nF(";
  for (int i = 0; i < 4000; ++i) source += "x ";
  source += ")\nafter\n";
  auto [run, counts] = preprocess_counting(source, {"after"});
  EXPECT_EQ(count_containing(run->context, "exceeds the budget of 1048576 tokens for one macro use"), 1u)
      << run->diagnostics();
  EXPECT_EQ(counts[0], 1u);
  // One use's budget of tokens is some 100 MiB at most; the whole substitution would be ten times that.
  EXPECT_LT(peak_memory_kib([&] { (void)preprocess_counting(source, {}); }), 400 << 10);
}

TEST(Adversarial, ExpansionRepeatingAFaultyDirectiveReportsAtMostItsShare) {
  // A substitution is read back through the directives. Each "#define#" in E lacks a name: 300
  // errors a use, 256 reported, for each use apart. In the macro named "define", the "define"
  // after each nameless "#define" is the macro again, so its one use would report a quarter of a
  // million errors before its token budget runs out.
  std::string source = "#define E";
  for (int i = 0; i < 300; ++i) source += " #define#";
  source += "\nE\nE\n#define define #define#define#define#define#F()\ndefine\nafter\n";
  auto [run, counts] = preprocess_counting(source, {"after"});
  EXPECT_EQ(count_containing(run->context, "this macro use has reported 256 problems"), 3u) << run->diagnostics();
  EXPECT_LE(run->context.errors().size(), 3 * (MAX_EXPANSION_REPORTS + 1) + 2);
  // The limits the last use meets are reported still.
  EXPECT_EQ(count_containing(run->context, "exceeds the budget of 1048576 tokens for one macro use"), 1u);
  EXPECT_EQ(count_containing(run->context, "would exceed max recursion depth of 32 levels"), 1u);
  EXPECT_EQ(counts[0], 1u);
}

TEST(Adversarial, ConditionsInsideConditionsStopAtTheNestingBound) {
  // Each "#if" is read inside the condition before it; 100000 of them would overflow the stack.
  // The innermost one past the bound drops the rest of the line; the others fail on their empty
  // conditions. Every "#if" read opens a block, closed here so that "after" shows the stream
  // going on.
  std::string source;
  for (int i = 0; i < 100000; ++i) source += "#if ";
  source += "\n";
  for (std::size_t i = 0; i <= MAX_CONDITION_NESTING; ++i) source += "#endif\n";
  source += "after\n";
  test_support::run_with_stack(test_support::WORKER_STACK, [&] {
    auto [run, counts] = preprocess_counting(source, {"after"});
    EXPECT_EQ(count_containing(run->context, "#if conditions nested more than 32 deep"), 1u) << run->diagnostics();
    EXPECT_EQ(count_containing(run->context, "expected one of: operator"), MAX_CONDITION_NESTING);
    EXPECT_EQ(run->context.errors().size(), MAX_CONDITION_NESTING + 1);
    EXPECT_EQ(counts[0], 1u);
  });
}

TEST(Macros, ManyParametersAreFoundByName) {
  // Past INDEXED_PARAMETERS the parameters are looked up through an index: the same substitution,
  // the first of two equal names winning, the variadic rest still the last parameter.
  std::string params, reversed, args;
  for (int i = 0; i < 20; ++i) {
    params += fmt::format("{}p{}", i == 0 ? "" : ",", i);
    reversed += fmt::format(" p{}", 19 - i);
    args += fmt::format("{}{}", i == 0 ? "" : ",", i);
  }
  auto run = preprocess_text("#define R(" + params + ")" + reversed + "\n#define D(" + params + ",p0) p0\n#define V(" +
                             params + ",rest...) rest p19\nR(" + args + ")\nD(" + args + ",x)\nV(" + args + ",a,b)\n");
  EXPECT_EQ(run->diagnostics(), "");
  EXPECT_EQ(run->text(), "\\n \\n \\n 19 18 17 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 0 \\n 0 \\n a , b 19 \\n \\n ");
}

TEST(Macros, SelfReferenceStopsAtThirtyTwoLevels) {
  auto run = preprocess_text("#define X X\nX\n");
  EXPECT_EQ(run->diagnostics(), "2:1: error: expanding \"X\" would exceed max recursion depth of 32 levels\n");
  EXPECT_EQ(run->text(), "\\n X \\n \\n ");
}

TEST(Preprocessor, RecordsIncludedMapsInterfacesAndScripts) {
  Scratch scratch;
  scratch.write("m.dmm", "");
  scratch.write("sub/i.dmf", "");
  scratch.write("s.dms", "");
  fs::path env = scratch.write("env.dme", "#include \"m.dmm\"\n#include \"sub\\i.dmf\"\n#include \"s.dms\"\n");
  error::Context context;
  auto pp = Preprocessor::from_environment(context, env, evaluate_condition);
  ASSERT_TRUE(pp.has_value());
  while (pp->next()) {
  }
  ASSERT_EQ(pp->maps().size(), 1u);
  EXPECT_EQ(pp->maps()[0], env.parent_path() / "m.dmm");
  ASSERT_EQ(pp->interface().size(), 1u);
  EXPECT_EQ(pp->interface()[0], env.parent_path() / "sub/i.dmf");
  ASSERT_EQ(pp->scripts().size(), 1u);
  EXPECT_TRUE(context.errors().empty());
}

TEST(Preprocessor, IncludedFilesAreRegisteredBelowTheEnvironment) {
  Scratch scratch;
  scratch.write("code/a.dm", "x = 1 $\n");
  fs::path env = scratch.write("env.dme", "#include \"code/a.dm\"\n");
  auto run = preprocess(env);
  ASSERT_EQ(run->context.errors().size(), 1u);
  EXPECT_EQ(run->context.file_path(run->context.errors()[0].location().file), "code/a.dm");
}

// ----- The #if seam -------------------------------------------------------------------------

// Stands in for the expression parser and constant folder: a condition is true when its first
// token is a non-zero integer. Records what it was given.
struct FakeEvaluator {
  std::vector<std::string> seen;
  std::vector<error::Location> locations;

  ConditionEvaluator evaluator() {
    return [this](ConditionInput in) -> std::expected<bool, error::DMError> {
      std::string text;
      for (const LocatedToken& t : in.tokens) {
        if (!text.empty()) text += ' ';
        lexer::write_text(text, t.token);
      }
      seen.push_back(text);
      locations.push_back(in.location);
      if (in.tokens.empty()) return std::unexpected(error::DMError(in.location, "empty condition"));
      if (const auto* i = in.tokens[0].token.get_if<Token::Int>()) return i->value != 0;
      if (const auto* id = in.tokens[0].token.get_if<Token::Ident>(); id && id->text == "defined") {
        return in.defines.contains(in.tokens.at(2).token.get_if<Token::Ident>()->text);
      }
      return false;
    };
  }
};

TEST(ConditionSeam, BranchesFollowTheEvaluator) {
  FakeEvaluator fake;
  auto run = preprocess_text("#if 0\nno\n#elif 1\nyes\n#elif 1\nno2\n#else\nno3\n#endif\n", fake.evaluator());
  // A queued line end per directive line; the lines of untaken branches leave nothing.
  EXPECT_EQ(run->text(), "\\n \\n yes \\n \\n \\n \\n \\n \\n ");
  // Every #elif condition is evaluated, even after a branch was taken.
  EXPECT_EQ(fake.seen, (std::vector<std::string>{"0", "1", "1"}));
  EXPECT_EQ(fake.locations[0], (error::Location{1, 1, 1}));
  EXPECT_EQ(run->diagnostics(), "");
}

TEST(ConditionSeam, ConditionsAreExpandedExceptTheOperandOfDefined) {
  FakeEvaluator fake;
  auto run =
      preprocess_text("#define A 1\n#define B(x) x\n#if defined(A)\nd\n#endif\n#if A\na\n#endif\n#if B(0)\nb\n#endif\n",
                      fake.evaluator());
  EXPECT_EQ(fake.seen, (std::vector<std::string>{"defined ( A )", "1", "0"}));
  EXPECT_NE(run->text().find("d \\n"), std::string::npos) << run->text();
  EXPECT_NE(run->text().find("a \\n"), std::string::npos);
  EXPECT_EQ(run->text().find("b \\n"), std::string::npos);
}

TEST(ConditionSeam, InactiveBranchesSkipTheEvaluatorButStillExpand) {
  FakeEvaluator fake;
  auto run = preprocess_text("#define S(x) #y\n#ifdef NOPE\n#if S(1)\n#endif\n#endif\n", fake.evaluator());
  EXPECT_TRUE(fake.seen.empty());
  EXPECT_EQ(run->diagnostics(), "3:5: error: can't stringify non-argument ident \"y\"\n");
}

TEST(ConditionSeam, FailuresAreRegisteredAndCountAsFalse) {
  FakeEvaluator fake;
  auto run = preprocess_text("/// doc\n#if\nno\n#else\nyes\n#endif\n", fake.evaluator());
  EXPECT_EQ(run->diagnostics(), "2:1: error: empty condition\n");
  EXPECT_NE(run->text().find("yes"), std::string::npos);
}

// With the load's evaluator, a preprocessor parses and folds its conditions. Each case picks
// a branch ("yes" or "no"); the diagnostics of every case are pinned in one golden file.
TEST(Conditions, TruthTable) {
  struct Case {
    std::string_view condition;  // the #if line and anything before it
    std::string_view taken;
  } cases[] = {
      {.condition = "#if 1", .taken = "yes"},
      {.condition = "#if 0", .taken = "no"},
      {.condition = "#if 1 2", .taken = "yes"},
      {.condition = "#if \"text\"", .taken = "yes"},
      {.condition = "#if \"\"", .taken = "no"},
      {.condition = "#if 0.0", .taken = "no"},
      {.condition = "#if 0.5", .taken = "yes"},
      {.condition = "#if null", .taken = "no"},
      {.condition = "#if 0/0", .taken = "yes"},
      {.condition = "#if 'icon.dmi'", .taken = "yes"},
      {.condition = "#if /obj", .taken = "yes"},
      {.condition = "#if list()", .taken = "yes"},
      {.condition = "#if", .taken = "no"},
      {.condition = "#if (1", .taken = "no"},
      {.condition = "#if nonsense", .taken = "no"},
      {.condition = "#if 1 +", .taken = "no"},
      {.condition = "#define A 3\n#if A > 2", .taken = "yes"},
      {.condition = "#define A 3\n#if A - 3", .taken = "no"},
      {.condition = "#define A\n#if defined(A)", .taken = "yes"},
      {.condition = "#if defined(A)", .taken = "no"},
      {.condition = "#define A B\n#if defined(A)", .taken = "yes"},
      {.condition = "#define A 1\n#if defined A", .taken = "no"},
      {.condition = "#if !defined(FOO)", .taken = "yes"},
      {.condition = "#if defined(FOO) && FOO > 2", .taken = "no"},
      {.condition = "#if defined(1)", .taken = "no"},
      {.condition = "#if defined(A, B)", .taken = "no"},
      {.condition = "#if DM_VERSION >= 514", .taken = "yes"},
      {.condition = "#if DM_VERSION < 500 || DM_BUILD > 1600", .taken = "yes"},
      {.condition = "#if (FALSE ? 0 : TRUE) && ~0", .taken = "yes"},
      {.condition = "#if defined(__MAIN__)", .taken = "no"},
      {.condition = "#ifdef __MAIN__", .taken = "yes"},
      {.condition = "#if 2 ** 3 == 8", .taken = "yes"},
      {.condition = "#if \"a\" == \"a\"", .taken = "yes"},
      {.condition = "#if 1 << 4 == 16 && 7 % 4 == 3", .taken = "yes"},
  };
  std::string all;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    auto run = preprocess_text(std::string(c.condition) + "\nyes\n#else\nno\n#endif\n");
    std::string text = run->text();
    bool yes = text.find("yes") != std::string::npos;
    bool no = text.find("no") != std::string::npos;
    EXPECT_NE(yes, no) << text;
    EXPECT_EQ(yes ? "yes" : "no", c.taken) << run->diagnostics();
    all += std::string(c.condition) + "\n" + run->diagnostics() + "\n";
  }
  test_support::expect_golden(test_support::source_dir() / "quillet/preprocessor/testdata/conditions/expected.txt",
                              all);
}

TEST(Conditions, ElifChainsAndInactiveBranches) {
  auto chain = preprocess_text("#if 0\na\n#elif 2 > 1\nb\n#elif 1\nc\n#else\nd\n#endif\n");
  EXPECT_EQ(chain->diagnostics(), "");
  EXPECT_NE(chain->text().find("b"), std::string::npos);
  for (char other : {'a', 'c', 'd'}) EXPECT_EQ(chain->text().find(other), std::string::npos) << chain->text();

  // Inside an inactive branch nothing is parsed or folded, so nothing is reported.
  auto inactive = preprocess_text("#if 0\n#if 1 +\n#elif nonsense\n#endif\n#endif\nz\n");
  EXPECT_EQ(inactive->diagnostics(), "");
  EXPECT_NE(inactive->text().find("z"), std::string::npos);
}

// ----- The macro table and the predefined macros ------------------------------------------

// The view is what expansions read: it must lie on the tokens of the list that holds it, through
// copies and moves, and be empty where the list is.
TEST(SharedTokens, ViewFollowsTheTokensThroughCopiesAndMoves) {
  SharedTokens original{Token::ident("A", false), Token::ident("B", false)};
  const auto on_tokens = [](const SharedTokens& list) {
    return list.view().data() == list.get().data() && list.view().size() == list.get().size();
  };
  EXPECT_TRUE(on_tokens(original));
  EXPECT_EQ(original.view().size(), 2U);

  SharedTokens copy = original;
  EXPECT_TRUE(on_tokens(copy));
  SharedTokens moved = std::move(original);
  EXPECT_TRUE(on_tokens(moved));
  EXPECT_TRUE(original.view().empty());  // NOLINT: the moved-from state is what is checked
  EXPECT_TRUE(on_tokens(original));

  SharedTokens assigned;
  EXPECT_TRUE(assigned.view().empty());
  assigned = std::move(moved);
  EXPECT_TRUE(on_tokens(assigned));
  EXPECT_TRUE(moved.view().empty());  // NOLINT: the moved-from state is what is checked
  copy = assigned;
  EXPECT_TRUE(on_tokens(copy));
  EXPECT_EQ(copy.view().data(), assigned.view().data());
}

TEST(DefineMap, RedefinitionStacksAndUndefinitionUnstacks) {
  DefineMap map;
  auto constant = [](std::int32_t v) { return Define{Define::Constant{{Token::Int{v}}, nullptr}}; };
  EXPECT_FALSE(map.insert("A", {error::Location{1, 1, 1}, constant(1)}).has_value());
  EXPECT_EQ(map.insert("A", {error::Location{1, 2, 1}, constant(2)}), (error::Location{1, 1, 1}));
  EXPECT_EQ(map.get("A")->second.subst().at(0), Token(Token::Int{2}));
  ASSERT_TRUE(map.remove("A").has_value());
  EXPECT_EQ(map.get("A")->second.subst().at(0), Token(Token::Int{1}));
  ASSERT_TRUE(map.remove("A").has_value());
  EXPECT_FALSE(map.contains("A"));
  EXPECT_EQ(map.size(), 0u);
  EXPECT_FALSE(map.remove("A").has_value());
}

TEST(DefaultDefines, HoldsEveryPredefinedMacro) {
  DefineMap map = default_defines();
  EXPECT_EQ(map.size(), 104u);
  for (const BuiltinDefine& b : BUILTIN_DEFINES) {
    const LocatedDefine* d = map.get(b.name);
    ASSERT_NE(d, nullptr) << b.name;
    EXPECT_EQ(d->first, error::Location::builtins());
    EXPECT_EQ(d->second.subst(), std::vector<Token>{Token::Int{b.value}}) << b.name;
  }
  EXPECT_EQ(map.get("VANTREL")->second.subst().at(0), Token(Token::Int{1}));
  const auto& exception = std::get<Define::Function>(map.get("EXCEPTION")->second.value);
  EXPECT_EQ(exception.params, std::vector<std::string>{"value"});
  EXPECT_EQ(exception.subst.size(), 6u);
  EXPECT_EQ(exception.subst[0], Token::ident("new", true));
  const auto& assert_def = std::get<Define::Function>(map.get("ASSERT")->second.value);
  EXPECT_EQ(assert_def.subst.size(), 20u);
  EXPECT_FALSE(assert_def.variadic);
}

// The path under which the first included file was opened: the environment's directory joined with
// the include text.
fs::path scratch_path_of(const error::Context& context) {
  return support::paths::parent(context.file_path(1)).value_or("") / context.file_path(2);
}

TEST(DefaultDefines, AssertNamesFileLineAndExpression) {
  Scratch scratch;
  scratch.write("code/x.dm", "\n\n\n\n\n\nASSERT(x > 1)\n");
  auto run = preprocess(scratch.write("env.dme", "#include \"code/x.dm\"\n"));
  std::string text = run->text();
  std::string path = (scratch_path_of(run->context)).string();
  EXPECT_NE(
      text.find("if ( ! ( x > 1 ) ) { CRASH ( \"[ \"" + path + "\" ]:[ 7 ]:Assertion Failed: [ \"x > 1\" ]\" ) }"),
      std::string::npos)
      << text;
}

// A function-like macro finds the parameters its substitution names when it is defined; one
// built without them (as a caller may build a table) finds them at each use, with the same result.
TEST(FunctionMacro, ParametersFoundOnceOrAtEachUseExpandAlike) {
  using P = Punctuation;
  auto id = [](std::string_view text) { return Token::ident(std::string(text), false); };
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back("p" + std::to_string(i));
  struct Case {
    std::vector<std::string> params;
    std::vector<Token> subst;
    bool variadic = false;
    std::string_view use;
    std::string_view expected;
  };
  const Case cases[] = {
      {.params = {"a", "b"},
       .subst = {id("a"), P::Add, id("b"), P::Mul, id("a"), id("c")},
       .use = "F(1, x)\n",
       .expected = "Int(1) Punct(Add) Ident(\"x\", false) Punct(Mul) Int(1) Ident(\"c\", false) Punct(Newline) "
                   "Punct(Newline) "},
      // The first of two equal names takes the argument.
      {.params = {"a", "a"},
       .subst = {id("a"), P::Comma, id("a")},
       .use = "F(1, 2)\n",
       .expected = "Int(1) Punct(Comma) Int(1) Punct(Newline) Punct(Newline) "},
      {.params = {"a", "b"},
       .subst = {P::Hash, id("b"), id("x"), P::TokenPaste, id("a"), id("a"), P::TokenPaste, id("b")},
       .use = "F(y z, 3)\n",
       .expected = "String(\"3\") Ident(\"xy\", true) Ident(\"z\", false) Ident(\"y\", true) Ident(\"z3\", false) "
                   "Punct(Newline) Punct(Newline) "},
      {.params = {"a", "__VA_ARGS__"},
       .subst = {id("__VA_ARGS__"), P::Sub, id("a")},
       .variadic = true,
       .use = "F(1, 2, 3)\n",
       .expected = "Int(2) Punct(Comma) Int(3) Punct(Sub) Int(1) Punct(Newline) Punct(Newline) "},
      {.params = many,
       .subst = {id("p19"), id("p0"), id("p7"), id("q")},
       .use = "F(a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t)\n",
       .expected = "Ident(\"t\", false) Ident(\"a\", false) Ident(\"h\", false) Ident(\"q\", false) Punct(Newline) "
                   "Punct(Newline) "},
  };
  for (const Case& c : cases) {
    std::string forms[2];
    for (int indexed = 0; indexed < 2; ++indexed) {
      Define::Function f{c.params, c.subst, nullptr, c.variadic, {}};
      if (indexed == 1) f.index_parameters();
      DefineMap map;
      map.insert("F", LocatedDefine{error::Location::builtins(), Define{std::move(f)}});
      error::Context context;
      lexer::Lexer lexer(context, context.file_list().register_file("env.dme"), std::string(c.use));
      Preprocessor pp(context, "env.dme", std::move(lexer), std::move(map), evaluate_condition);
      while (auto t = pp.next()) forms[indexed] += support::debug::to_debug(t->token) + " ";
      for (const error::DMError& e : context.errors()) forms[indexed] += "\n" + e.to_string();
    }
    EXPECT_EQ(forms[1], c.expected) << c.use;
    EXPECT_EQ(forms[0], forms[1]) << c.use;
  }
}

// A reader on another thread that stopped reading sets the flag: from then on no macro is
// expanded (a use stands for its name), so that a macro costing a million tokens is not expanded
// for nobody. Before it is set, expansion is as always.
TEST(Preprocessor, ExpandsNoMacroOnceTheReaderStopped) {
  const std::string source = "#define A B B\n#define B x y\nA\nA\n";
  auto stream = [&](bool stop_after_first) {
    std::atomic<bool> stopped{false};
    error::Context context;
    lexer::Lexer lexer(context, context.file_list().register_file("env.dme"), source);
    Preprocessor pp(context, "env.dme", std::move(lexer), default_defines(), evaluate_condition);
    pp.expand_until(&stopped);
    std::string out;
    while (auto t = pp.next()) {
      if (t->token.is(Punctuation::Newline)) continue;
      out += lexer::to_text(t->token) + " ";
      // The first use's four tokens are out: the reader stops.
      if (stop_after_first && out.size() == 8) stopped = true;
    }
    return out;
  };
  EXPECT_EQ(stream(false), "x y x y x y x y ");
  EXPECT_EQ(stream(true), "x y x y A ");
}

}  // namespace
}  // namespace quillet::preprocessor
