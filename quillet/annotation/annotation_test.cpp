// Annotations: the tree's ranges and counting, a macro use recorded only where the source names
// it, one golden fixture per kind through quillet-dump's annotate mode, and a parse that records
// into a tree behaving exactly as one that does not.

#include "quillet/annotation/annotation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "quillet/dump/modes.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/lexer/lexer.hpp"
#include "quillet/parser/parser.hpp"
#include "quillet/preprocessor/preprocessor.hpp"
#include "support/debug_form.hpp"
#include "testing/golden.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/stack.hpp"

namespace quillet::annotation {
namespace {

namespace fs = std::filesystem;
using error::Location;

// Every annotation of a tree with its inclusive range, in the tree's order.
std::vector<std::string> entries(const AnnotationTree& tree) {
  std::vector<std::string> out;
  tree.for_each([&](const interval_tree::RangeInclusive<Location>& range, const Annotation& a) {
    out.push_back(fmt::format("{}:{}..{}:{} {}", range.start.line, range.start.column, range.end.line, range.end.column,
                              support::debug::to_debug(a)));
  });
  return out;
}

TEST(AnnotationTree, StoresTheRangeUpToTheColumnBeforeItsEnd) {
  struct Case {
    const char* name;
    Location start;
    Location end;
    const char* stored;
  };
  const Case cases[] = {
      {.name = "a three-column name", .start = {1, 3, 5}, .end = {1, 3, 8}, .stored = "3:5..3:7"},
      {.name = "an end at column 1 borrows from the line", .start = {1, 2, 4}, .end = {1, 3, 1}, .stored = "2:4..3:0"},
      {.name = "an empty range ends before it starts", .start = {1, 4, 9}, .end = {1, 4, 9}, .stored = "4:9..4:8"},
  };
  for (const Case& c : cases) {
    AnnotationTree tree;
    tree.insert(c.start, c.end, Annotation::UnscopedVar{"x"});
    EXPECT_EQ(tree.count(), 1u) << c.name;
    EXPECT_EQ(entries(tree), std::vector<std::string>{std::string(c.stored) + " UnscopedVar(\"x\")"}) << c.name;
  }
  // A span that would run past the last column stops there, as the lexer's columns do.
  EXPECT_EQ(columns_after(Location{1, 1, 65530}, 100).column, 65535);
  EXPECT_EQ(columns_after(Location{1, 1, 7}, 3).column, 10);
}

// The tree counts annotations by where they start in a hash table that keeps a hash's low bits:
// the starts of lines, which share their column, must spread over its slots (a hash that kept
// the column in its low bits put them all in one slot, and a file of short lines took quadratic
// time to annotate).
TEST(AnnotationTree, LocationHashSpreadsTheStartsOfLines) {
  constexpr std::size_t SLOTS = 4096;
  for (std::uint16_t column : {1, 5}) {
    std::vector<bool> used(SLOTS);
    for (std::uint32_t line = 1; line <= SLOTS; ++line) used[LocationHash{}(Location{1, line, column}) % SLOTS] = true;
    // A uniform hash fills 1 - 1/e of them, about 63%.
    EXPECT_GT(std::count(used.begin(), used.end(), true), static_cast<std::ptrdiff_t>(SLOTS / 2)) << column;
  }
}

TEST(AnnotationTree, EqualRangesShareANodeInInsertionOrder) {
  AnnotationTree tree;
  tree.insert(Location{1, 2, 1}, Location{1, 2, 4}, Annotation::SequenceIndex{0});
  tree.insert(Location{1, 1, 1}, Location{1, 1, 2}, Annotation::DotTerm{});
  tree.insert(Location{1, 2, 1}, Location{1, 2, 4}, Annotation::WholeTreePath{{"obj"}, true});
  EXPECT_EQ(tree.count(), 3u);
  const auto* root = tree.tree().root();
  ASSERT_NE(root, nullptr);
  std::size_t nodes = 0;
  std::vector<const Annotation*> shared;
  auto count = [&](auto& self, const AnnotationTree::Tree::Node* n) -> void {
    if (n == nullptr) return;
    ++nodes;
    if (n->values.size() > 1)
      for (const Annotation& a : n->values) shared.push_back(&a);
    self(self, n->left.get());
    self(self, n->right.get());
  };
  count(count, root);
  EXPECT_EQ(nodes, 2u);
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(support::debug::to_debug(*shared[0]), "SequenceIndex(0)");
  EXPECT_EQ(support::debug::to_debug(*shared[1]), "WholeTreePath([\"obj\"], true)");
  EXPECT_EQ(entries(tree), (std::vector<std::string>{"1:1..1:1 DotTerm", "2:1..2:3 SequenceIndex(0)",
                                                     "2:1..2:3 WholeTreePath([\"obj\"], true)"}));
}

// A macro named where the source is read is recorded over its name; the same name met while an
// expansion is read is not, as it stands nowhere in the source.
TEST(Annotations, AMacroUseIsRecordedOnlyWhereTheSourceNamesIt) {
  struct Case {
    const char* source;
    std::vector<std::string> recorded;
  };
  const Case cases[] = {
      {.source = "\n\nx = ABC\n", .recorded = {"3:5..3:7 MacroUse(\"ABC\", 0:1:1, None)"}},
      {.source = "\n\nx = TWO\n", .recorded = {"3:5..3:7 MacroUse(\"TWO\", 0:1:1, None)"}},
      {.source = "#if ABC\n#endif\n#ifdef ABC\n#endif\n", .recorded = {"1:5..1:7 MacroUse(\"ABC\", 0:1:1, None)"}},
      {.source = "#if 0\nABC\n#endif\n", .recorded = {}},
  };
  for (const Case& c : cases) {
    preprocessor::DefineMap defines;
    defines.insert("ABC", {Location::builtins(),
                           preprocessor::Define{preprocessor::Define::Constant{{lexer::Token::Int{1}}, nullptr}}});
    defines.insert("TWO", {Location::builtins(), preprocessor::Define{preprocessor::Define::Constant{
                                                     {lexer::Token::ident("ABC", false)}, nullptr}}});
    error::Context context;
    lexer::Lexer lexer(context, context.file_list().register_file("env.dme"), c.source);
    preprocessor::Preprocessor pp(context, "env.dme", std::move(lexer), std::move(defines), evaluate_condition);
    AnnotationTree tree;
    pp.set_annotations(&tree);
    while (pp.next()) {
    }
    EXPECT_EQ(entries(tree), c.recorded) << c.source;
    EXPECT_EQ(tree.count(), c.recorded.size()) << c.source;
  }
}

// What hostile sources make the producers record stays proportionate to the source: a chain of
// names records its first members only, a macro expansion (every token of which stands at the
// macro's use) records a bounded number of annotations there, and a run of separators with no
// names is recorded once. Without these bounds each input below records tens of millions of names.
TEST(Annotations, HostileSourcesRecordBoundedAnnotations) {
  const std::string chain = "a" + [] {
    std::string members;
    for (int i = 0; i < 3000; ++i) members += ".b";
    return members;
  }();
  // Blanks between them, as "//" starts a comment.
  std::string separators;
  for (int i = 0; i < 3000; ++i) separators += "/ ";
  std::string expansion =
      "#define C 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n"
      "#define D C,C,C,C,C,C,C,C,C,C,C,C,C,C,C,C,C,C,C,C\n"
      "#define E D,D,D,D,D,D,D,D,D,D,D,D,D,D,D,D,D,D,D,D\n"
      "#define M(x) a.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x\n"
      "#define N M(M(M(b)))\n";
  struct Case {
    const char* name;
    std::string source;
    const char* kind;
    std::size_t most;
  };
  const Case cases[] = {
      {.name = "a member chain", .source = "var/x = " + chain + "\n", .kind = "ScopedVar", .most = 32},
      {.name = "a chain after new", .source = "var/x = new " + chain + "\n", .kind = "ScopedVar", .most = 32},
      {.name = "a call after a chain", .source = "var/x = " + chain + ".f(1)\n", .kind = "ProcArguments", .most = 0},
      {.name = "an expanded argument list", .source = expansion + "var/x = list(E, E)\n", .kind = "", .most = 200},
      {.name = "an expanded chain", .source = expansion + "var/x = N\n", .kind = "", .most = 200},
      {.name = "a run of separators in a tree path",
       .source = "/obj" + separators + "x\n",
       .kind = "IncompleteTreePath",
       .most = 1},
      {.name = "a run of separators in a type path",
       .source = "var/x = /obj" + separators + "x\n",
       .kind = "IncompleteTypePath",
       .most = 1},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    dir.write("env.dme", c.source);
    error::Context context;
    AnnotationTree tree;
    ASSERT_TRUE(dump::parse_environment(context, dir.path() / "env.dme", {.annotations = &tree})) << c.name;
    std::size_t of_kind = 0;
    tree.for_each([&](const interval_tree::RangeInclusive<Location>&, const Annotation& a) {
      if (kind_name(a) == c.kind) ++of_kind;
    });
    if (*c.kind != '\0') {
      EXPECT_EQ(of_kind, c.most) << c.name;
    } else {
      // Beside the annotations of the lines that define and use the macros.
      EXPECT_LE(tree.count(), MAX_ANNOTATIONS_AT_ONE_START + c.most) << c.name;
    }
  }
}

// Recording keeps the parser's frames as they are: nesting just below the depth limit parses on a
// worker's stack with a tree, and nesting past it is the usual error.
TEST(Annotations, DeepNestingWithATreeHoldsOnAWorkersStack) {
  auto repeat = [](std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  // Each call is two levels (its argument list and its argument); a term in parentheses is one.
  constexpr std::size_t CALLS = parser::MAX_NESTING_DEPTH / 2 - 50;
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {.name = "nested calls", .text = repeat("f(", CALLS) + "x" + repeat(")", CALLS), .error = ""},
      {.name = "nested member calls", .text = repeat("a.f(", CALLS) + "x" + repeat(")", CALLS), .error = ""},
      {.name = "nested prefabs", .text = repeat("/a{b = ", CALLS) + "1" + repeat("}", CALLS), .error = ""},
      {.name = "too deep",
       .text = repeat("f(", parser::MAX_NESTING_DEPTH) + "x" + repeat(")", parser::MAX_NESTING_DEPTH),
       .error = "expression nested too deeply"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::size_t recorded = 0;
    test_support::run_with_stack(test_support::WORKER_STACK, [&] {
      error::Context context;
      AnnotationTree tree;
      auto lexer = std::make_unique<lexer::Lexer>(lexer::Lexer::with_location(context, Location{1, 1, 1}, c.text));
      parser::Parser p(context, std::make_unique<lexer::WithoutLayout>(std::move(lexer)));
      p.set_annotations(&tree);
      parser::ParseOutcome<ast::Expression> e = p.expression_ex();
      if (e.is_error()) error = e.error().description();
      recorded = tree.count();
    });
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_GT(recorded, 0u) << c.name;
  }
}

// The fixture folders are named after the kind they show, in lower snake case.
std::string kind_of_fixture(const std::string& folder) {
  std::string kind;
  bool upper = true;
  for (char ch : folder) {
    if (ch == '_') {
      upper = true;
    } else {
      kind += upper ? static_cast<char>(ch - 'a' + 'A') : ch;
      upper = false;
    }
  }
  return kind;
}

TEST(AnnotationGoldens, OneFixturePerKind) {
  const fs::path root = test_support::source_dir() / "quillet/annotation/testdata/annotate";
  test_support::expect_fixture_goldens(root, 23, [&](const std::string& name) {
    test_support::InFixtureDir in(root / name);
    error::Context context;
    std::optional<std::string> out = dump::annotate_text(context, "env.dme");
    EXPECT_TRUE(out.has_value());
    const std::string kind = kind_of_fixture(name);
    EXPECT_TRUE(out &&
                (out->find(" " + kind + "(") != std::string::npos || out->find(" " + kind + "\n") != std::string::npos))
        << "the fixture " << name << " records no " << kind;
    return out.value_or("");
  });
}

// Recording changes nothing else: the tree parsed, the diagnostics and the fatal flag are the same
// with a tree as without, over every fixture and the demo game.
TEST(Annotations, ATreeChangesNothingElse) {
  std::vector<fs::path> envs{test_support::source_dir() / "demo/marrowick.dme"};
  for (const char* suite : {"annotation/testdata/annotate", "parser/testdata/parse"}) {
    const fs::path root = test_support::source_dir() / "quillet" / suite;
    for (const std::string& name : test_support::fixture_cases(root)) envs.push_back(root / name / "env.dme");
  }
  for (const fs::path& env : envs) {
    test_support::InFixtureDir in(env.parent_path());
    error::Context without;
    error::Context with;
    AnnotationTree tree;
    std::optional<std::string> plain = dump::parse_text(without, env.filename());
    std::optional<std::string> annotated = dump::parse_text(with, env.filename(), {.annotations = &tree});
    ASSERT_TRUE(plain && annotated) << env;
    EXPECT_EQ(*plain, *annotated) << env;
    EXPECT_GT(tree.count(), 0u) << env;
  }
}

}  // namespace
}  // namespace quillet::annotation
