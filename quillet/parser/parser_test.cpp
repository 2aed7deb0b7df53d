// The parser: the expression case table and the environment fixtures (golden files), operator
// precedence in a compact form, the primitives over raw token lists, and hostile inputs that must
// end in an error on a worker's stack.

#include "quillet/parser/parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "quillet/builtins/builtins.hpp"
#include "quillet/dump/modes.hpp"
#include "quillet/indents/indents.hpp"
#include "quillet/lexer/lexer.hpp"
#include "testing/golden.hpp"
#include "testing/process.hpp"
#include "testing/stack.hpp"
#include "testing/text.hpp"

namespace quillet::parser {
namespace {

namespace fs = std::filesystem;
using ast::Expression;
using lexer::LocatedToken;
using lexer::Punctuation;
using lexer::Token;

// The thread pool's default stack; the sanitizer build's instrumented frames take four times the
// room (as for the syntax tree's own depth test).
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t WORKER_STACK = 16 << 20;
#else
constexpr std::size_t WORKER_STACK = 4 << 20;
#endif

// The tokens of a text as the parser sees them: lexed, without the layout tokens that the
// indentation processor drops in an environment. Read as the parser asks for them, so that a
// parse that stops early lexes no further; `text` must outlive the source.
class LexedText final : public lexer::TokenSource {
 public:
  LexedText(error::Context& context, std::string_view text)
      : lexer_(lexer::Lexer::with_location(context, error::Location{1, 1, 1}, text)) {}
  std::optional<LocatedToken> next() override {
    for (;;) {
      std::optional<LocatedToken> t = lexer_.next();
      if (!t || !lexer::is_layout(t->token)) return t;
    }
  }

 private:
  lexer::Lexer lexer_;
};

// The same tokens, all of them, as a list.
std::vector<LocatedToken> tokens_of(error::Context& context, std::string_view text) {
  // Lexes to the end before a parser exists, which suits short case texts. The deep expressions
  // further down hand a LexedText to the parser directly, so that a parse stopped early leaves the
  // rest unread.
  LexedText source(context, text);
  std::vector<LocatedToken> out;
  while (std::optional<LocatedToken> t = source.next()) out.push_back(std::move(*t));
  return out;
}

// The whole environment parse over a text, through the lexer and the indentation processor, into
// a builder holding the built-ins, as a load parses.
EnvironmentParse parse_text(error::Context& context, std::string_view text) {
  // Ownership goes down the chain, the lexer to the indentation processor and that to the parser.
  // The context stays with the caller, who reads the errors from it after the parse.
  auto lexer = std::make_unique<lexer::Lexer>(lexer::Lexer::with_location(context, error::Location{1, 1, 1}, text));
  return Parser::parse_environment(context, std::make_unique<indents::IndentProcessor>(context, std::move(lexer)),
                                   builtins::environment_builder());
}

// ---------------------------------------------------------------------------------------------
// Golden files

TEST(ParserGoldens, ExpressionCaseTable) {
  // A line of the table goes through `dump::expr_text` by itself, and the output repeats it after
  // "> ", so a difference in the golden file shows which expression it belongs to.
  test_support::expect_case_table(
      test_support::source_dir() / "quillet/parser/testdata/expressions",
      [](std::string_view line, std::string& out) { out += "> " + std::string(line) + "\n" + dump::expr_text(line); });
}

TEST(ParserGoldens, EnvironmentFixtures) {
  const fs::path root = test_support::source_dir() / "quillet/parser/testdata/parse";
  test_support::expect_fixture_goldens(root, 10, [&](const std::string& name) {
    // Created before the parse so that the relative name "env.dme" is looked up in the fixture's
    // own directory.
    test_support::InFixtureDir in(root / name);
    error::Context context;
    std::optional<std::string> out = dump::parse_text(context, "env.dme");
    EXPECT_TRUE(out.has_value());
    return out.value_or("");
  });
}

// Braces and semicolons written out, and the same entries laid out by indentation, give the same
// tree; only the locations differ.
TEST(ParserGoldens, BracesAndIndentationGiveTheSameTree) {
  const fs::path root = test_support::source_dir() / "quillet/parser/testdata/parse";
  auto without_locations = [&](const char* name) {
    test_support::InFixtureDir in(root / name);
    error::Context context;
    std::string text = dump::parse_text(context, "env.dme").value_or("");
    // The first pattern covers the "1:2:3" form, the second the "Location { ... }" form up to its
    // first closing brace. Both become "L", so where an entry stands no longer counts, while the
    // places where a location is printed still do.
    text = std::regex_replace(text, std::regex(R"(\d+:\d+:\d+)"), "L");
    return std::regex_replace(text, std::regex(R"(Location \{[^}]*\})"), "L");
  };
  std::string braces = without_locations("braces");
  // Guards the comparison below: if the parse failed in both fixtures, two empty texts would be
  // compared and found equal.
  EXPECT_NE(braces.find("proc use"), std::string::npos);
  EXPECT_EQ(braces, without_locations("indentation"));
}

TEST(ParserGoldens, QuilletDumpModesEndToEnd) {
  const fs::path dir = test_support::source_dir() / "quillet/parser/testdata/parse";
  // A fatal parse error still exits with status 0 and is told by "fatal: true" in the output;
  // status 1 is awaited at the end for `nowhere.dme`.
  auto parse = test_support::run_process("'" QUILLET_DUMP_PATH "' parse env.dme", dir / "fatal_number");
  EXPECT_EQ(parse.status, 0);
  EXPECT_NE(parse.out.find("fatal: true"), std::string::npos);
  EXPECT_EQ(parse.err,
            "env.dme, line 3, column 1:\nerror: got '5', expected one of: ';', '//!', '/*!', '/'\n"
            "- fatal error: the parser cannot continue\n- constant evaluation will be skipped\n\n");
  auto expr = test_support::run_process("'" QUILLET_DUMP_PATH "' expr 'f(a b)'", dir);
  EXPECT_EQ(expr.status, 0);
  // Column 5 is the `b` in `f(a b)`. The list holds what could have continued `a`, a call, an
  // operator or a field access, and then the ")" and "," that `Parser::arguments` looks for, in
  // that order.
  EXPECT_EQ(expr.out, "error: 1:1:5 error: got 'b', expected one of: '(', operator, field access, ')', ','\n");
  auto missing = test_support::run_process("'" QUILLET_DUMP_PATH "' parse nowhere.dme", dir);
  EXPECT_EQ(missing.status, 1);
}

// ---------------------------------------------------------------------------------------------
// Precedence, in a compact form: operations in parentheses, terms as written.

std::string shape(const Expression& e);

// Parentheses written in the source come out as square brackets, apart from the round ones that
// `shape` puts around operations: `(a + b) * c` would read "([(a + b)] * c)". Terms without a
// short form here fall back to the debug text.
std::string term_shape(const ast::Term& t) {
  if (const auto* i = t.get_if<ast::Term::Ident>()) return i->name;
  if (const auto* n = t.get_if<ast::Term::Int>()) return std::to_string(n->value);
  if (t.get_if<ast::Term::Null>() != nullptr) return "null";
  if (const auto* x = t.get_if<ast::Term::Expr>()) return "[" + shape(*x->expr) + "]";
  return support::debug::to_debug(t);
}

// A Base is built up from its term through its follow list in order: for `!a.b` the text grows
// from "a" to "a.b" to "!a.b", since a unary operator wraps what precedes it in the list. Binary,
// assignment and ternary nodes recurse and add a pair of parentheses each, which makes the
// grouping visible.
std::string shape(const Expression& e) {
  if (const auto* b = e.get_if<Expression::Base>()) {
    std::string s = term_shape(b->term->elem);
    for (const auto& f : b->follow) {
      if (const auto* field = f.elem.get_if<ast::Follow::Field>()) {
        // Only the Colon access prints as ":"; the other kinds print as ".", so this form cannot
        // tell a safe access from a plain one.
        s += (field->kind == ast::MemberAccess::Colon ? ":" : ".") + field->name.str();
      } else if (const auto* u = f.elem.get_if<ast::Follow::Unary>()) {
        s = fmt::format("{}", ast::around(u->op, s));
      } else {
        s += "{" + support::debug::to_debug(f.elem) + "}";
      }
    }
    return s;
  }
  if (const auto* b = e.get_if<Expression::BinaryOp>()) {
    return fmt::format("({} {} {})", shape(*b->lhs), ast::spelling(b->op), shape(*b->rhs));
  }
  if (const auto* a = e.get_if<Expression::AssignOp>()) {
    // Assignments print by debug name, "Assign" for "=" and "AddAssign" for "+=". Binary operators
    // print one spelling per operator, so `<>` comes out as "!=".
    return fmt::format("({} {} {})", shape(*a->lhs), ast::debug_name(a->op), shape(*a->rhs));
  }
  // What is none of the three kinds above is dereferenced as a TernaryOp without a check, so a
  // further kind of expression needs its branch before this line.
  const auto& t = *e.get_if<Expression::TernaryOp>();
  return fmt::format("({} ? {} : {})", shape(*t.cond), shape(*t.if_), shape(*t.else_));
}

TEST(ExpressionParser, PrecedenceAndAssociativity) {
  struct Case {
    const char* text;
    const char* shape;
  };
  // Rules these rows pin down: `**` groups to the left, while assignments and the else branch of a
  // ternary group to the right; comparisons bind tighter than `&` and `<<`; `in` is looser than
  // "=", so `a = x in y` is `(a = x) in y`, yet the right side of `to` takes in a further `in`;
  // and in `a ? 1:2` the ":" separates the branches.
  const Case cases[] = {
      {.text = "1 + 2 * 3", .shape = "(1 + (2 * 3))"},
      {.text = "1 * 2 + 3", .shape = "((1 * 2) + 3)"},
      {.text = "2 ** 3 ** 2", .shape = "((2 ** 3) ** 2)"},
      {.text = "a - b - w", .shape = "((a - b) - w)"},
      {.text = "a = b = w", .shape = "(a Assign (b Assign w))"},
      {.text = "a = b + 1", .shape = "(a Assign (b + 1))"},
      {.text = "a + b = w", .shape = "((a + b) Assign w)"},
      {.text = "a < b == w < d", .shape = "((a < b) == (w < d))"},
      {.text = "a & b == w", .shape = "(a & (b == w))"},
      {.text = "a << b < c", .shape = "(a << (b < c))"},
      {.text = "a || b && w", .shape = "(a || (b && w))"},
      {.text = "a | b ^ c & d", .shape = "(a | (b ^ (c & d)))"},
      {.text = "-2 ** 2", .shape = "(-2 ** 2)"},
      {.text = "!a.b", .shape = "!a.b"},
      {.text = "a ? b : w || d", .shape = "(a ? b : (w || d))"},
      {.text = "a ? b : w = d", .shape = "((a ? b : w) Assign d)"},
      {.text = "a ? b : w ? d : e", .shape = "(a ? b : (w ? d : e))"},
      {.text = "a ? b ? w : d : e", .shape = "(a ? (b ? w : d) : e)"},
      {.text = "x = a ? b : c", .shape = "(x Assign (a ? b : c))"},
      {.text = "a ? x.y : z", .shape = "(a ? x.y : z)"},
      {.text = "a ? 1:2", .shape = "(a ? 1 : 2)"},
      {.text = "x in 1 to 10", .shape = "(x in (1 to 10))"},
      {.text = "x in 1 to 2 in z", .shape = "(x in (1 to (2 in z)))"},
      {.text = "a = x in y", .shape = "((a Assign x) in y)"},
      {.text = "a += b *= 2", .shape = "(a AddAssign (b MulAssign 2))"},
      {.text = "a == b != c <> d", .shape = "(((a == b) != c) != d)"},
  };
  for (const Case& tc : cases) {
    error::Context context;
    Parser p = Parser::from_tokens(context, tokens_of(context, tc.text));
    ParseOutcome<Expression> e = p.expression_ex();
    ASSERT_TRUE(e.has_value()) << tc.text;
    EXPECT_EQ(shape(e.value()), tc.shape) << tc.text;
    // Without this check a parse that stopped early would pass whenever the part it had read
    // happened to have the awaited shape.
    EXPECT_EQ(p.peek().kind(), lexer::TokenKind::Eof) << tc.text;
  }
}

// Calls in the compact form: `name(arg, ...)`, operations in parentheses.
std::string call_shape(const Expression& e) {
  if (const auto* b = e.get_if<Expression::BinaryOp>()) {
    return fmt::format("({} {} {})", call_shape(*b->lhs), ast::spelling(b->op), call_shape(*b->rhs));
  }
  const auto* base = e.get_if<Expression::Base>();
  if (base == nullptr) return support::debug::to_debug(e);
  auto list = [](const ast::Args& args) {
    std::vector<std::string> parts;
    for (const Expression& a : args) parts.push_back(call_shape(a));
    return fmt::format("({})", fmt::join(parts, ", "));
  };
  std::string s;
  if (const auto* call = base->term->elem.get_if<ast::Term::Call>()) {
    s = call->name.str() + list(call->args);
  } else {
    s = term_shape(base->term->elem);
  }
  // Follow entries that are not calls add nothing to the text, so a row with a field access or a
  // unary operator would not show it.
  for (const auto& f : base->follow) {
    if (const auto* c = f.elem.get_if<ast::Follow::Call>()) s += "." + c->name.str() + list(c->args);
  }
  return s;
}

// The call shape of `text` read as one whole expression, or what went wrong.
std::string whole_call_shape(const char* text) {
  error::Context context;
  Parser p = Parser::from_tokens(context, tokens_of(context, text));
  ParseOutcome<Expression> e = p.expression_ex();
  // Failures come back as text, so the comparison in the test prints them beside the awaited
  // shape.
  if (!e.has_value()) return "no expression";
  if (p.peek().kind() != lexer::TokenKind::Eof) return "tokens left after " + call_shape(e.value());
  return call_shape(e.value());
}

// Argument lists and operator chains are read at once, each nested one inside another: every
// argument stays with its own list, in order, and every operand with its own chain.
TEST(ExpressionParser, ArgumentsStayWithTheirListsInsideOperatorChains) {
  struct Case {
    const char* text;
    const char* shape;
  };
  // These rows exercise the operand stack that `Parser::arguments` shares between nested lists. In
  // the third, `f` already has its first argument there when `g(e, h - i)` is read: the inner list
  // must take its own two and leave that one, so that `f` ends with three.
  const Case cases[] = {
      {.text = "f()", .shape = "f()"},
      {.text = "f(a,,b)", .shape = "f(a, b)"},
      {.text = "a + f(b * c + d, g(e, h - i), j) - k", .shape = "((a + f(((b * c) + d), g(e, (h - i)), j)) - k)"},
      {.text = "f(g(h(a, b), c), d).m(e + f2(x), y) * z", .shape = "(f(g(h(a, b), c), d).m((e + f2(x)), y) * z)"},
      {.text = "f(a + b * g(c, d + e), h)", .shape = "f((a + (b * g(c, (d + e)))), h)"},
  };
  for (const Case& tc : cases) EXPECT_EQ(whole_call_shape(tc.text), tc.shape) << tc.text;
}

TEST(ExpressionParser, OperatorTableSelectsEveryRowByItsPunctuation) {
  for (const OperatorRow& row : BINARY_OPERATOR_TABLE) {
    // Addresses are compared, not contents, so two rows with the same punctuation would fail here:
    // the lookup can return only one of them.
    EXPECT_EQ(operator_row_of(row.punct), &row) << lexer::name(row.punct);
  }
  EXPECT_EQ(operator_row_of(Punctuation::Dot), nullptr);
  EXPECT_EQ(operator_row_of(Punctuation::Comma), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Primitives over raw tokens

TEST(ParserCore, TokenTreesAtTheEndOfInputAndMismatchedClosers) {
  struct Case {
    const char* text;
    const char* error;  // empty: one tree is read
    std::size_t tokens;
    error::Location note;
  };
  // A closer of another kind is an ordinary token inside a group. In `{ ( } ) [ ] }` the first "}"
  // lies within "(" and does not end the outer group; ")" ends the inner one, "[ ]" is a group of
  // its own and the last "}" closes the whole, 7 tokens in all. In `( [ x` the note names the
  // innermost open group, the "[" at column 3.
  const Case cases[] = {
      {.text = "( [ x", .error = "got EOF, expected one of: ']'", .tokens = 0, .note = {1, 1, 3}},
      {.text = "( ] )", .error = "", .tokens = 3, .note = {}},
      {.text = "{ ( } ) [ ] }", .error = "", .tokens = 7, .note = {}},
      {.text = "x y", .error = "", .tokens = 1, .note = {}},
  };
  for (const Case& tc : cases) {
    error::Context context;
    Parser p = Parser::from_tokens(context, tokens_of(context, tc.text));
    std::vector<LocatedToken> out;
    ParseOutcome<Unit> r = p.read_any_tt(out);
    if (std::string_view(tc.error).empty()) {
      EXPECT_TRUE(r.has_value()) << tc.text;
      EXPECT_EQ(out.size(), tc.tokens) << tc.text;
      continue;
    }
    ASSERT_TRUE(r.is_error()) << tc.text;
    EXPECT_EQ(r.error().description(), tc.error) << tc.text;
    ASSERT_EQ(r.error().notes().size(), 1u) << tc.text;
    EXPECT_EQ(r.error().notes()[0].description, "unmatched pair here");
    EXPECT_EQ(r.error().notes()[0].location, tc.note) << tc.text;
  }
}

TEST(ParserCore, ExactComparesTheWhitespaceFlagAndExactIdentDoesNot) {
  error::Context context;
  std::vector<LocatedToken> tokens{{error::Location{1, 1, 1}, Token::ident("as", true)}};
  Parser p = Parser::from_tokens(context, tokens);
  // The flags differ, true in the list and false in the token compared. A NoMatch consumes
  // nothing, so the same token is still there for `exact_ident`.
  EXPECT_TRUE(p.exact(Token::ident("as", false)).is_no_match());
  EXPECT_TRUE(p.exact_ident("as").has_value());
  // The end has not been met yet: the error peeks and names the end-of-input token itself.
  EXPECT_EQ(p.describe_parse_error().description(), "got '__EOF__', expected one of: ");
}

TEST(ParserCore, IndentationHintIsNotedOnceOnTheNextParseError) {
  error::Context context;
  Parser p = Parser::from_tokens(context, tokens_of(context, "{ x"));
  EXPECT_TRUE(p.statement_terminator().is_no_match());
  error::DMError first = p.describe_parse_error();
  EXPECT_EQ(first.description(), "got '{', expected one of: ';'");
  ASSERT_EQ(first.notes().size(), 1u);
  EXPECT_EQ(first.notes()[0].description, "check for extra indentation at the start of the next line");
  EXPECT_EQ(first.notes()[0].location, (error::Location{1, 2, 1}));
  // The hint went out with the first error, so a second one made at the same token carries no
  // note.
  EXPECT_TRUE(p.describe_parse_error().notes().empty());
}

TEST(ParserCore, ABracedProcBodyLeavesNoIndentationHintBehind) {
  error::Context context;
  EnvironmentParse parsed = parse_text(context, "/proc/f() {\n}\n/a\n\tvar/x = \n");
  EXPECT_TRUE(parsed.had_fatal_error);
  ASSERT_EQ(context.errors().size(), 1u);
  const error::DMError& e = context.errors()[0];
  EXPECT_EQ(e.description(), "got ';', expected one of: operator, literal, variable, proc call");
  // A hint left waiting by the "{" of the proc body would show up here as a third note, on an
  // unrelated error about the value of `x`.
  ASSERT_EQ(e.notes().size(), 2u);
  EXPECT_EQ(e.notes()[0].description, "fatal error: the parser cannot continue");
}

// Proc bodies are consumed token by token without being parsed; where a body or a group in it is
// not closed, the parse error names what was awaited and the group left open.
TEST(ParserCore, ProcBodiesThatEndEarly) {
  struct Case {
    std::string_view text;
    std::string_view error;  // empty: the parse ends without errors
    std::optional<error::Location> note;
  };
  const Case cases[] = {
      {.text = "/proc/f()\n\tx = (1\n", .error = "got EOF, expected one of: ')'", .note = error::Location{1, 2, 6}},
      {.text = "/proc/f() { x = [1; y }\n",
       .error = "got EOF, expected one of: ']'",
       .note = error::Location{1, 1, 17}},
      {.text = "/proc/f() {\n\treturn a b c\n", .error = "", .note = std::nullopt},
      {.text = "/proc/f() return 1 + g(2)\n/x\n", .error = "", .note = std::nullopt},
      {.text = "/proc/f() { (a) [b] ; c }\n/x\n", .error = "", .note = std::nullopt},
  };
  for (const Case& tc : cases) {
    error::Context context;
    EnvironmentParse parsed = parse_text(context, tc.text);
    EXPECT_EQ(parsed.had_fatal_error, !tc.error.empty()) << tc.text;
    if (tc.error.empty()) {
      // The message may call `front()` because googletest evaluates what is streamed only when the
      // expectation fails, and then the list has at least one error.
      EXPECT_TRUE(context.errors().empty()) << tc.text << ": " << context.errors().front().to_string();
      continue;
    }
    ASSERT_FALSE(context.errors().empty()) << tc.text;
    const error::DMError& e = context.errors().back();
    EXPECT_EQ(e.description(), tc.error) << tc.text;
    ASSERT_FALSE(e.notes().empty()) << tc.text;
    EXPECT_EQ(e.notes()[0].description, "unmatched pair here") << tc.text;
    EXPECT_EQ(e.notes()[0].location, *tc.note) << tc.text;
  }
}

TEST(ParserCore, DocCommentsAreClaimedOrDroppedAtTheNextToken) {
  auto doc = [](docs::DocCommentTarget target, std::string text, std::uint32_t line) {
    return LocatedToken{error::Location{1, line, 1},
                        Token(docs::DocComment{docs::DocCommentKind::Line, target, std::move(text)})};
  };
  using docs::DocCommentTarget;
  error::Context context;
  std::vector<LocatedToken> tokens{
      doc(DocCommentTarget::EnclosingItem, "enclosing", 1), doc(DocCommentTarget::FollowingItem, "following", 2),
      {error::Location{1, 3, 1}, Token::ident("a", false)}, doc(DocCommentTarget::FollowingItem, "dropped", 4),
      {error::Location{1, 5, 1}, Token::ident("b", false)},
  };
  Parser p = Parser::from_tokens(context, tokens);
  // No look-ahead held: the enclosing comment is claimed and moves the current location to it;
  // the following-item one stops the claiming and stays queued.
  ParseOutcome<docs::DocComment> c = p.next_comment_of_target(DocCommentTarget::EnclosingItem);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c.value().text, "enclosing");
  EXPECT_EQ(p.location(), (error::Location{1, 1, 1}));
  EXPECT_TRUE(p.next_comment_of_target(DocCommentTarget::EnclosingItem).is_no_match());
  ParseOutcome<docs::DocComment> f = p.next_comment_of_target(DocCommentTarget::FollowingItem);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f.value().text, "following");
  EXPECT_TRUE(p.ident().has_value());
  // The comment between a and b is queued by the peek at b and dropped when b is taken.
  EXPECT_TRUE(p.ident().has_value());
  EXPECT_TRUE(p.next_comment_of_target(DocCommentTarget::FollowingItem).is_no_match());
}

TEST(TreeEntries, ANestedBlockAtTheEndOfInputEndsQuietly) {
  // A token source that ends inside a block (the indentation processor always closes it).
  error::Context context;
  // Two blocks are still open when the text runs out. `/c` begins with "/" inside `/a`, so it is
  // entered as the type `/c` and gives the single error checked at the end; the open braces add
  // none.
  Parser p = Parser::from_tokens(context, tokens_of(context, "/a { var/b = 1; /c { d = 2;"));
  ParseOutcome<Unit> r = p.tree_entries(objtree::NodeIndex::Root, std::nullopt, std::nullopt, true);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(p.eof_seen());
  const objtree::ObjectTree& tree = p.builder().tree();
  ASSERT_TRUE(tree.find_type("/a").has_value());
  EXPECT_TRUE(tree.find_type("/a")->get().vars.contains("b"));
  ASSERT_TRUE(tree.find_type("/c").has_value());
  EXPECT_TRUE(tree.find_type("/c")->get().vars.contains("d"));
  EXPECT_TRUE(context.errors().size() == 1 && context.errors()[0].description() == "nested absolute path inside /a");
}

TEST(TreeEntries, TheSourceTypesFollowTheBuiltins) {
  error::Context context;
  EnvironmentParse parsed = parse_text(context, "/datum/thing\n");
  EXPECT_FALSE(parsed.had_fatal_error);
  const objtree::ObjectTree& tree = parsed.builder.tree();
  ASSERT_TRUE(tree.find_type("/datum").has_value());
  ASSERT_TRUE(tree.find_type("/datum/thing").has_value());
  // The lower index shows that `/datum` was already in the builder when the source added
  // `/datum/thing`.
  EXPECT_LT(objtree::to_index(tree.find_type("/datum")->index()),
            objtree::to_index(tree.find_type("/datum/thing")->index()));
  EXPECT_TRUE(context.errors().empty());
}

// ---------------------------------------------------------------------------------------------
// Hostile inputs: each ends in an error (or a plain result) on a worker's stack, never in a crash.

using test_support::HOSTILE;
using test_support::repeat;

TEST(HostileInput, DeepAndLongExpressionsEndInAnError) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // empty: parses
  };
  // The bound holds for the depth of the tree, not just for nesting as written: `1 + 1 + 1` groups
  // to the left as `((1 + 1) + 1)` and gets one level deeper per operator. Prefix operators and
  // field accesses go into the flat follow list of a Base, so those rows parse at the same length.
  // Nested `list(` and prefab var blocks reach the `Nesting` guards of `Parser::arguments` and
  // `Parser::prefab_ex`, and 300 parentheses stay within the bound.
  const Case cases[] = {
      {.name = "parentheses",
       .text = repeat("(", HOSTILE) + "1" + repeat(")", HOSTILE),
       .error = "expression nested too deeply"},
      {.name = "nested list()",
       .text = repeat("list(", HOSTILE) + repeat(")", HOSTILE),
       .error = "expression nested too deeply"},
      {.name = "index brackets",
       .text = "a" + repeat("[b", HOSTILE) + repeat("]", HOSTILE),
       .error = "expression nested too deeply"},
      {.name = "ternary chain", .text = repeat("a ? b : ", HOSTILE) + "c", .error = "expression nested too deeply"},
      {.name = "nested ternary",
       .text = repeat("a ? ", HOSTILE) + "b" + repeat(" : c", HOSTILE),
       .error = "expression nested too deeply"},
      {.name = "assignment chain", .text = repeat("a = ", HOSTILE) + "b", .error = "expression nested too deeply"},
      {.name = "flat sum", .text = "1" + repeat(" + 1", HOSTILE), .error = "expression nested too deeply"},
      {.name = "alternating levels",
       .text = "1" + repeat(" * 1 + 1", HOSTILE),
       .error = "expression nested too deeply"},
      {.name = "prefab var blocks",
       .text = repeat("/a{b = ", HOSTILE) + "1" + repeat("}", HOSTILE),
       .error = "expression nested too deeply"},
      {.name = "long path", .text = repeat("/a", HOSTILE), .error = "path has more than 256 segments"},
      {.name = "prefix operators", .text = repeat("-", HOSTILE) + "x", .error = ""},
      {.name = "field chain", .text = "a" + repeat(".b", HOSTILE), .error = ""},
      {.name = "shallow nesting", .text = repeat("(", 300) + "1" + repeat(")", 300), .error = ""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The outcome is copied out into these two, because the context, the parser and the error live
    // and end inside the callback.
    std::string description;
    bool parsed = false;
    test_support::run_with_stack(WORKER_STACK, [&] {
      error::Context context;
      Parser p(context, std::make_unique<LexedText>(context, tc.text));
      ParseOutcome<Expression> e = p.expression_ex();
      parsed = e.has_value();
      if (e.is_error()) description = e.error().description();
      // The tree, when there is one, is copied, printed and dropped here too.
      if (parsed) {
        EXPECT_FALSE(support::debug::to_debug(e.value().clone()).empty());
      }
    });
    if (std::string_view(tc.error).empty()) {
      EXPECT_TRUE(parsed);
    } else {
      EXPECT_EQ(description, tc.error);
    }
  }
}

TEST(HostileInput, DeepBlocksAndBracketGroupsInProcBodiesEndInAFatalError) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  // In the row of long paths a block names 256 segments, `b` and 255 times `/b`, which is the most
  // a path may have; joined to the one segment of `/a` it makes 257 and exceeds the bound. The 41
  // closers are for the 40 inner blocks and `/a`.
  const Case cases[] = {
      // var blocks name no type, so only the nesting bound stops them.
      {.name = "nested blocks",
       .text = "/a" + repeat("{var", HOSTILE) + repeat("}", HOSTILE),
       .error = "expression nested too deeply"},
      // Each block names a type one deeper; every type keeps its whole path.
      {.name = "nested type blocks",
       .text = "/a" + repeat("{b", HOSTILE) + repeat("}", HOSTILE),
       .error = "path has more than 256 segments"},
      {.name = "nested blocks of long paths",
       .text = "/a{" + repeat("b" + repeat("/b", 255) + "{", 40) + repeat("}", 41),
       .error = "path has more than 256 segments"},
      {.name = "brackets in a body",
       .text = "/proc/f() {" + repeat("(", HOSTILE) + repeat(")", HOSTILE) + "}",
       .error = "expression nested too deeply"},
      {.name = "blocks in a body",
       .text = "/proc/f()\n\tif(1) " + repeat("{", HOSTILE) + repeat("}", HOSTILE) + "\n",
       .error = "expression nested too deeply"},
      {.name = "deep value",
       .text = "/a\n\tvar/x = " + repeat("(", HOSTILE) + repeat(")", HOSTILE) + "\n",
       .error = "expression nested too deeply"},
      {.name = "long entry path", .text = repeat("/a", 50000) + "\n", .error = "path has more than 256 segments"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<std::string> kept;
    bool fatal = false;
    test_support::run_with_stack(WORKER_STACK, [&] {
      error::Context context;
      // The parse result, tree included, is destroyed at the end of the callback, so taking it
      // down has to fit in the worker's stack too.
      EnvironmentParse parsed = parse_text(context, tc.text);
      fatal = parsed.had_fatal_error;
      for (const error::DMError& e : context.errors()) kept.push_back(e.description());
    });
    EXPECT_TRUE(fatal);
    // The error is looked for anywhere in the list, so other errors beside it do not fail the
    // test. The message guards `kept.back()` because the list may be empty.
    EXPECT_NE(std::find(kept.begin(), kept.end(), tc.error), kept.end()) << (kept.empty() ? "" : kept.back());
  }
}

}  // namespace
}  // namespace quillet::parser
