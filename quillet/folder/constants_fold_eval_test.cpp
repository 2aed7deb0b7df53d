// Text to constant: the golden table of folded texts (testdata/eval), and what a table cannot
// show: locations, the leftover text's decoding, empty text, deep nesting on a worker's stack,
// and evaluation on several threads at once.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "quillet/dump/modes.hpp"
#include "quillet/folder/constants_fold.hpp"
#include "testing/golden.hpp"
#include "testing/stack.hpp"

namespace quillet::constants {
namespace {

using error::Location;

std::string describe(const FoldResult& r) {
  if (!r) return r.error().to_string();
  return support::debug::to_debug(*r);
}

TEST(EvaluateStr, GoldenTable) {
  test_support::expect_case_table(test_support::source_dir() / "quillet/folder/testdata/eval",
                                  [](std::string_view line, std::string& out) {
                                    out += "> " + std::string(line) + "\n";
                                    dump::eval_text(line, out);
                                  });
}

TEST(EvaluateStr, ErrorsAndSeverities) {
  struct Case {
    std::string_view text;
    error::Severity severity;
  };
  const Case cases[] = {
      {.text = "rgb(256, 0, 0)", .severity = error::Severity::Warning},
      {.text = "rgb(1, 2)", .severity = error::Severity::Error},
      {.text = "1 2 3", .severity = error::Severity::Error},
      {.text = "*", .severity = error::Severity::Error},
  };
  for (const Case& c : cases) {
    FoldResult r = evaluate_str(Location{7, 2, 3}, c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().severity(), c.severity) << c.text;
    EXPECT_TRUE(r.error().notes().empty()) << c.text;
    EXPECT_FALSE(r.error().errortype().has_value()) << c.text;
  }
}

TEST(EvaluateStr, Locations) {
  struct Case {
    Location location;
    std::string_view text;
    std::string expected;
  };
  const Case cases[] = {
      // Fold errors are at the given location, parse errors where the parser stands.
      {.location = Location{3, 5, 10},
       .text = "foo",
       .expected = "5:10: error: cannot reference variable \"foo\" in this context"},
      {.location = Location{3, 5, 10},
       .text = "1 +",
       .expected = "5:12: error: got EOF, expected one of: operator, literal, variable, proc call"},
      // Column 0 reads as column 1 of the same line.
      {.location = Location{3, 5, 0},
       .text = "(",
       .expected = "5:1: error: got EOF, expected one of: ')', operator, literal, variable, proc call"},
      {.location = Location{3, 5, 0},
       .text = "1 +",
       .expected = "5:3: error: got EOF, expected one of: operator, literal, variable, proc call"},
      // A line break inside the value moves to the next line.
      {.location = Location{3, 5, 4},
       .text = "1 +\n+",
       .expected = "6:1: error: got '+', expected one of: operator, literal, variable, proc call"},
      // The location without a file and the lowest location have no location before them.
      {.location = Location{},
       .text = "1 +",
       .expected = "0:3: error: got EOF, expected one of: operator, literal, variable, proc call"},
      {.location = Location{0, 0, 0},
       .text = "1 +",
       .expected = "0:3: error: got EOF, expected one of: operator, literal, variable, proc call"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(evaluate_str(c.location, c.text)), c.expected) << c.text;
}

TEST(EvaluateStr, TextsATableLineCannotHold) {
  struct Case {
    std::string_view text;
    std::string expected;
  };
  const Case cases[] = {
      {.text = "", .expected = "1:1: error: got EOF, expected one of: operator, literal, variable, proc call"},
      {.text = "\n1\n", .expected = "Float(1.0)"},
      {.text = "\t1 + \n 2\t", .expected = "Float(3.0)"},
      // The rest is shown as UTF-8 when it is, else as Latin-1; the count is in bytes.
      {.text = "1 2 caf\xc3\xa9", .expected = "1:1: error: leftover: \"café\" 5"},
      {.text = "1 2 caf\xe9", .expected = "1:1: error: leftover: \"café\" 4"},
      {.text = "1 2 \"a\nb\"", .expected = "1:1: error: leftover: \"\\\"a\\nb\\\"\" 5"},
      {.text = std::string_view("1 2 \0", 5), .expected = "1:1: error: leftover: \"\\0\" 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(evaluate_str(Location{1, 1, 1}, c.text)), c.expected)
        << support::debug::to_debug(std::string(c.text));
  }
}

TEST(EvaluateStr, DeepNestingOnAWorkerStack) {
  // The deepest parentheses the parser takes fold; deeper ones are its error, not a crash.
  auto nested = [](std::size_t depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
  std::string deepest;
  std::string too_deep;
  test_support::run_with_stack(test_support::WORKER_STACK, [&] {
    deepest = describe(evaluate_str(Location{1, 1, 1}, nested(ast::MAX_EXPRESSION_DEPTH - 1)));
    too_deep = describe(evaluate_str(Location{1, 1, 1}, nested(50000)));
  });
  EXPECT_EQ(deepest, "Float(1.0)");
  EXPECT_TRUE(too_deep.find("expression nested too deeply") != std::string::npos) << too_deep;
}

TEST(EvaluateStr, ManyThreadsAtOnce) {
  const std::vector<std::string_view> texts = {
      "rgb(h = 200, s = 60, l = 30)",
      "list(1, \"a\" = new /obj/item{name = \"x\"}(2), icon('a.dmi'))",
      "(1 << 20) | 5 + sin(30) * 2",
      "foo",
  };
  std::vector<std::string> expected;
  for (std::string_view t : texts) expected.push_back(describe(evaluate_str(Location{1, 1, 1}, t)));

  constexpr int THREADS = 8;
  std::vector<std::vector<std::string>> seen(THREADS);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < THREADS; ++i) {
      threads.emplace_back([&, i] {
        for (int round = 0; round < 200; ++round) {
          for (std::string_view t : texts) seen[i].push_back(describe(evaluate_str(Location{1, 1, 1}, t)));
        }
      });
    }
  }
  for (const auto& results : seen) {
    ASSERT_EQ(results.size(), 200 * texts.size());
    for (std::size_t k = 0; k < results.size(); ++k) EXPECT_EQ(results[k], expected[k % texts.size()]);
  }
}

}  // namespace
}  // namespace quillet::constants
