// The lexer over short texts: token kinds, locations and diagnostics.

#include "quillet/lexer/lexer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quillet/base/context.hpp"
#include "quillet/dump/modes.hpp"
#include "support/utf8.hpp"
#include "testing/diagnostics.hpp"
#include "testing/golden.hpp"
#include "testing/scratch_dir.hpp"

namespace quillet::lexer {
namespace {

// Each fixture's tokens as quillet-dump's tokens mode prints them, then its diagnostics.
TEST(Goldens, LexerFixtures) {
  const std::filesystem::path root = test_support::source_dir() / "quillet/lexer/testdata/lex";
  test_support::expect_fixture_goldens(root, 15, [&](const std::string& name) {
    // The file name passed below has no directory, so this guard has to live until the tokens have
    // been produced.
    test_support::InFixtureDir in(root / name);
    error::Context context;
    std::optional<std::string> out = dump::tokens_text(context, name + ".dm");
    // Runs after tokens_text, so that the context already holds what the lexer reported. The
    // optional is passed on as it is, empty or not.
    return test_support::with_diagnostics(out, context);
  });
}

// Keeps the tokens together with the context their diagnostics went to, so both can be read after
// the lexer itself is gone. The methods flatten them to strings, which lets the tables below state
// a whole result in one literal.
struct Lexed {
  std::vector<LocatedToken> tokens;
  error::Context context;

  // The tokens' debug forms separated by spaces, layout tokens included.
  std::string debug() const {
    std::string out;
    // The separator goes before every token but the first, so an expected string has no trailing
    // space, and no tokens give an empty string.
    for (const LocatedToken& t : tokens) {
      if (!out.empty()) out += ' ';
      out += support::debug::to_debug(t.token);
    }
    return out;
  }
  // "line:column" of each token, separated by spaces.
  std::string locations() const {
    std::string out;
    for (const LocatedToken& t : tokens) {
      if (!out.empty()) out += ' ';
      out += fmt::format("{}:{}", t.location.line, t.location.column);
    }
    return out;
  }
  // Each diagnostic's text form on a line of its own.
  std::string diagnostics() const {
    std::string out;
    // Every entry ends in a line feed, the last one too, so the expected texts must end in one. A
    // run with no diagnostics gives the empty string.
    for (const error::DMError& e : context.errors()) out += e.to_string() + "\n";
    return out;
  }
};

// Lexes a whole text as file 1 and collects tokens until the lexer has no more. The result is made
// on the heap first because the lexer is handed its context: returning the pointer leaves that
// context at the same address.
std::unique_ptr<Lexed> lex(std::string_view text) {
  auto out = std::make_unique<Lexed>();
  // The string is built from the view's length, so a NUL byte inside the text reaches the lexer.
  Lexer lexer(out->context, 1, std::string(text));
  while (auto t = lexer.next()) out->tokens.push_back(std::move(*t));
  // The loop has already met the end once; asking again checks that the end is lasting and that no
  // second closing Newline appears.
  EXPECT_FALSE(lexer.next().has_value()) << "the lexer must stay at its end";
  return out;
}

// The last location in each row is that of a Newline the lexer adds at the end, even when the text
// already closes with a line feed. "abc" gives it at 1:4, one past the last byte; "abc" with a
// line feed has the real one at 1:4 and the added one at 2:1.
TEST(Lexer, LocationsOfLinesAndTheClosingNewline) {
  struct Case {
    std::string_view text;
    std::string_view locations;
  };
  // A byte-order mark takes no columns, so the x after it is at 1:1. A carriage return yields no
  // token but does take a column, which puts the line feed after "a" at 1:3. In the interpolated
  // string the closing part is located at the bracket that ends the expression, column 5, and not
  // at its first letter.
  const Case cases[] = {
      {.text = "", .locations = "1:1"},
      {.text = "abc", .locations = "1:1 1:4"},
      {.text = "abc\n", .locations = "1:1 1:4 2:1"},
      {.text = "\xEF\xBB\xBFx", .locations = "1:1 1:2"},
      {.text = "\xEF\xBB\xBF", .locations = "1:1"},
      {.text = "a\r\nb", .locations = "1:1 1:3 2:1 2:2"},
      {.text = "\"a[b]c\"", .locations = "1:1 1:4 1:5 1:8"},
  };
  for (const Case& tc : cases) EXPECT_EQ(lex(tc.text)->locations(), tc.locations) << tc.text;
}

// The lexer's own location after it hands out each token: the last byte it has read, which is the
// byte after a punctuation kind when that byte had to be looked at to end the match. The
// preprocessor locates several of its errors there.
TEST(Lexer, LocationAfterEachToken) {
  // Here the expected value is the state of the lexer and not of the token. "(" begins no longer
  // match, so the lexer is still at 1:1 after it, while "/" could go on as a comment or an
  // assignment, so the x at 1:2 has been read as well.
  struct Case {
    std::string_view text;
    std::string_view after;
  };
  // The last row traces a directive. The word "define" ends in column 7 but is only known to end
  // once the blank in column 8 is read, hence 1:8. X likewise reads up to the parenthesis at 1:10,
  // and the parenthesis itself then adds nothing. After the line feed at 1:14 the end of the text
  // still applies the pending line end, giving 2:0.
  const Case cases[] = {
      {.text = "(x", .after = "1:1 1:2 1:2"},
      {.text = "/x", .after = "1:2 1:2 1:2"},
      {.text = "/", .after = "1:1 1:1"},
      {.text = "<<=1", .after = "1:3 1:4 1:4"},
      {.text = "<<", .after = "1:2 1:2"},
      {.text = "a/b", .after = "1:2 1:3 1:3 1:3"},
      {.text = "x:y", .after = "1:2 1:3 1:3 1:3"},
      {.text = "?.x", .after = "1:2 1:3 1:3"},
      {.text = "~!=", .after = "1:2 1:3 1:3"},
      {.text = "...x", .after = "1:3 1:4 1:4"},
      {.text = "!\r\n=", .after = "1:2 1:3 2:1 2:1"},
      {.text = "#define X(a,)\n", .after = "1:2 1:8 1:10 1:10 1:12 1:12 1:13 1:14 2:0"},
  };
  // The lexer is driven by hand instead of through lex(), because its location has to be read
  // between one token and the next.
  for (const Case& tc : cases) {
    error::Context context;
    Lexer lexer(context, 1, std::string(tc.text));
    std::string after;
    LocatedToken t;
    while (lexer.next_into(t)) {
      if (!after.empty()) after += ' ';
      after += fmt::format("{}:{}", lexer.location().line, lexer.location().column);
    }
    EXPECT_EQ(after, tc.after) << tc.text;
  }
}

// These texts must lex without any diagnostic. The flag printed with an Ident is true when a blank
// follows the word: in "a  b" it is true for a and false for b. A backslash that joins two lines
// does not undo a blank seen before it, but a backslash alone does not count as one.
TEST(Lexer, Tokens) {
  struct Case {
    std::string_view text;
    // The colon rows depend on the blanks around it: "a:b" gives CloseColon, while a blank on
    // either side, as in "a :b" or "a: b", gives Colon. A colon that ends the text counts as
    // close.
    std::string_view tokens;
  };
  // Numbers turn on their prefix and range. A leading 0 means base 8, so 010 is 8, yet 08.5 is
  // read as decimal because it has a point. 2147483647 is the largest 32-bit int; one more becomes
  // a Float, silently, since 2 to the power 31 is exact in float. It prints as 2147483600.0
  // because the debug form gives only the digits needed to identify the float. A minus sign is a
  // token of its own.
  const Case cases[] = {
      // Layout: blanks at the start of a line are tokens, elsewhere they vanish.
      {.text = "  \tx", .tokens = "Punct(Space) Punct(Space) Punct(Tab) Ident(\"x\", false) Punct(Newline)"},
      {.text = "a  \tb", .tokens = "Ident(\"a\", true) Ident(\"b\", false) Punct(Newline)"},
      {.text = "\r  x", .tokens = "Ident(\"x\", false) Punct(Newline)"},
      {.text = "a \\\n  b", .tokens = "Ident(\"a\", true) Ident(\"b\", false) Punct(Newline)"},
      {.text = "a\\b", .tokens = "Ident(\"a\", false) Ident(\"b\", false) Punct(Newline)"},
      // Colons.
      {.text = "a:b", .tokens = "Ident(\"a\", false) Punct(CloseColon) Ident(\"b\", false) Punct(Newline)"},
      {.text = "a :b", .tokens = "Ident(\"a\", true) Punct(Colon) Ident(\"b\", false) Punct(Newline)"},
      {.text = "a: b", .tokens = "Ident(\"a\", false) Punct(Colon) Ident(\"b\", false) Punct(Newline)"},
      {.text = "a:", .tokens = "Ident(\"a\", false) Punct(CloseColon) Punct(Newline)"},
      {.text = "a::b", .tokens = "Ident(\"a\", false) Punct(Scope) Ident(\"b\", false) Punct(Newline)"},
      {.text = "x?y:z",
       .tokens = "Ident(\"x\", false) Punct(QuestionMark) Ident(\"y\", false) Punct(CloseColon) "
                 "Ident(\"z\", false) Punct(Newline)"},
      {.text = "(a):b",
       .tokens = "Punct(LParen) Ident(\"a\", false) Punct(RParen) Punct(CloseColon) Ident(\"b\", false) "
                 "Punct(Newline)"},
      // Punctuation: longest match.
      {.text = "<=>", .tokens = "Punct(LessOrGreater) Punct(Newline)"},
      {.text = "<= ", .tokens = "Punct(LessEq) Punct(Newline)"},
      {.text = "...", .tokens = "Punct(Ellipsis) Punct(Newline)"},
      {.text = "..a", .tokens = "Punct(Super) Ident(\"a\", false) Punct(Newline)"},
      {.text = "%%=||=", .tokens = "Punct(FloatModAssign) Punct(OrAssign) Punct(Newline)"},
      {.text = "?.?[", .tokens = "Punct(SafeDot) Punct(SafeLBracket) Punct(Newline)"},
      // Words.
      {.text = "in", .tokens = "Punct(In) Punct(Newline)"},
      {.text = "inner In", .tokens = "Ident(\"inner\", true) Ident(\"In\", false) Punct(Newline)"},
      {.text = "#define X #",
       .tokens = "Punct(Hash) Ident(\"define\", true) Ident(\"X\", true) Punct(Hash) Punct(Newline)"},
      // Numbers.
      {.text = "0x1F", .tokens = "Int(31) Punct(Newline)"},
      {.text = "0X1F", .tokens = "Int(0) Ident(\"X1F\", false) Punct(Newline)"},
      {.text = "010", .tokens = "Int(8) Punct(Newline)"},
      {.text = "08.5", .tokens = "Float(8.5) Punct(Newline)"},
      {.text = "2147483647", .tokens = "Int(2147483647) Punct(Newline)"},
      {.text = "2147483648", .tokens = "Float(2147483600.0) Punct(Newline)"},
      {.text = "1_000", .tokens = "Int(1000) Punct(Newline)"},
      {.text = "1e5", .tokens = "Float(100000.0) Punct(Newline)"},
      {.text = "1.5e-3", .tokens = "Float(0.0015) Punct(Newline)"},
      {.text = "1e99", .tokens = "Float(inf) Punct(Newline)"},
      {.text = "1.#INF", .tokens = "Float(inf) Punct(Newline)"},
      {.text = "1.#IND", .tokens = "Float(NaN) Punct(Newline)"},
      {.text = "1.#INFx", .tokens = "Float(inf) Ident(\"x\", false) Punct(Newline)"},
      {.text = "-1", .tokens = "Punct(Sub) Int(1) Punct(Newline)"},
      // Strings.
      {.text = R"("a\"b")", .tokens = R"(String("a\\\"b") Punct(Newline))"},
      {.text = "\"a\\\n   b\"", .tokens = "String(\"ab\") Punct(Newline)"},
      {.text = "\"a\nb\"", .tokens = "String(\"a\\nb\") Punct(Newline)"},
      {.text = "\"abc[list[1]]def\"",
       .tokens = "InterpStringBegin(\"abc\") Ident(\"list\", false) Punct(LBracket) Int(1) Punct(RBracket) "
                 "InterpStringEnd(\"def\") Punct(Newline)"},
      {.text = "\"a[b]c[d]e\"",
       .tokens = "InterpStringBegin(\"a\") Ident(\"b\", false) InterpStringPart(\"c\") Ident(\"d\", false) "
                 "InterpStringEnd(\"e\") Punct(Newline)"},
      {.text = "\"\\[x]\"", .tokens = "String(\"\\\\[x]\") Punct(Newline)"},
      {.text = "{\"a\nb\"\"}", .tokens = "String(\"a\\nb\\\"\") Punct(Newline)"},
      {.text = "{\"x\"y\"}", .tokens = "String(\"x\\\"y\") Punct(Newline)"},
      {.text = "@(END)abcEND", .tokens = "String(\"abc\") Punct(Newline)"},
      {.text = "@{abc{", .tokens = "String(\"abc\") Punct(Newline)"},
      {.text = "@{\"a\"}", .tokens = "String(\"a\") Punct(Newline)"},
      {.text = "@'a\\n'", .tokens = "String(\"a\\\\n\") Punct(Newline)"},
      {.text = "'\\n'", .tokens = "Resource(\"n\") Punct(Newline)"},
      {.text = "'a\\'b'", .tokens = "Resource(\"a'b\") Punct(Newline)"},
      // Comments.
      {.text = "a/* x /* y */ z */b", .tokens = "Ident(\"a\", false) Ident(\"b\", false) Punct(Newline)"},
      {.text = "/**/", .tokens = "Punct(Newline)"},
      {.text = "/*!*/", .tokens = "Punct(Newline)"},
      {.text = "/** doc */",
       .tokens = "DocComment(DocComment { kind: Block, target: FollowingItem, text: \"* doc \" }) Punct(Newline)"},
      {.text = "/*! doc */",
       .tokens = "DocComment(DocComment { kind: Block, target: EnclosingItem, text: \" doc \" }) Punct(Newline)"},
      {.text = "/// x",
       .tokens = "DocComment(DocComment { kind: Line, target: FollowingItem, text: \" x\" }) "
                 "Punct(Newline)"},
      {.text = "//! x",
       .tokens = "DocComment(DocComment { kind: Line, target: EnclosingItem, text: \" x\" }) "
                 "Punct(Newline)"},
      {.text = "///",
       .tokens = "DocComment(DocComment { kind: Line, target: FollowingItem, text: \"\" }) "
                 "Punct(Newline)"},
      {.text = "////x",
       .tokens = "DocComment(DocComment { kind: Line, target: FollowingItem, text: \"/x\" }) "
                 "Punct(Newline)"},
      {.text = "a // c\nb", .tokens = "Ident(\"a\", true) Punct(Newline) Ident(\"b\", false) Punct(Newline)"},
      {.text = "// c\\\\\nb", .tokens = "Punct(Newline) Ident(\"b\", false) Punct(Newline)"},
      {.text = "/* a\nb */x", .tokens = "Ident(\"x\", false) Punct(Newline)"},
      // Directive text: the rest of an error or warn line is one string that ends the line.
      {.text = "#warn  hello [x] there\ny",
       .tokens = "Punct(Hash) Ident(\"warn\", true) InterpStringBegin(\"hello \") Ident(\"x\", false) "
                 "InterpStringEnd(\" there\") Ident(\"y\", false) Punct(Newline)"},
      {.text = "#warn\ny",
       .tokens = "Punct(Hash) Ident(\"warn\", false) String(\"\") Ident(\"y\", false) Punct(Newline)"},
      {.text = "#error bad\r\n", .tokens = "Punct(Hash) Ident(\"error\", true) String(\"bad\\r\") Punct(Newline)"},
      {.text = "x # warn y\n",
       .tokens = "Ident(\"x\", true) Punct(Hash) Ident(\"warn\", true) String(\"y\") "
                 "Punct(Newline)"},
  };
  for (const Case& tc : cases) {
    auto r = lex(tc.text);
    // Expected strings are debug forms, so the content is escaped once more. A string literal
    // keeps the backslash of an escaped quote, which therefore shows up as two backslashes and an
    // escaped quote. A resource drops it: the escaped apostrophe is printed as a bare one.
    EXPECT_EQ(r->debug(), tc.tokens) << tc.text;
    // Comparing with the empty string makes a row fail when its tokens are right but a warning
    // came along with them.
    EXPECT_EQ(r->diagnostics(), "") << tc.text;
  }
}

// A problem does not stop the lexer: each row still ends in its Newline. A number that can't be
// read is replaced by a zero of its kind, Int(0) or Float(0.0), and an illegal byte yields no
// token, so the words around it survive.
TEST(Lexer, Diagnostics) {
  struct Case {
    std::string_view text;
    // Literals that run into the end of the text are still handed out with what they had gathered,
    // so an unclosed string abc gives String("abc") along with its error.
    std::string_view tokens;
    // The location depends on the kind of problem. Bad numbers are reported at the last byte read,
    // which for "0x80000000 " is the blank in column 11. Unterminated strings point back at their
    // start: column 1 for a quoted one, column 7 for the text after "#warn ".
    std::string_view diagnostics;
  };
  // 2147483649 warns because floats of that size are 256 apart above 2 to the power 31, so it is
  // stored as 2147483648. Base-16 messages show the digits without the x but with the leading 0.
  // Illegal bytes that follow each other, even across a blank, are reported once, at the first.
  // The row with a NUL gives its length, 3, because a view made from the bare literal would stop
  // after the a.
  const Case cases[] = {
      {.text = "08",
       .tokens = "Int(0) Punct(Newline)",
       .diagnostics = "1:2: error: bad base-8 integer \"08\": invalid digit found in string\n"},
      {.text = "0x80000000 ",
       .tokens = "Int(0) Punct(Newline)",
       .diagnostics = "1:11: error: bad base-16 integer \"080000000\": number too large to fit in target type\n"},
      {.text = "0x1.5",
       .tokens = "Int(0) Punct(Newline)",
       .diagnostics = "1:5: error: bad base-16 integer \"01.5\": invalid digit found in string\n"},
      {.text = "2147483649",
       .tokens = "Float(2147483600.0) Punct(Newline)",
       .diagnostics = "1:10: warning: precision loss of integer constant: \"2147483649\" to 2147483648\n"},
      {.text = "99999999999999999999999999999999999999999",
       .tokens = "Float(inf) Punct(Newline)",
       .diagnostics = "1:41: warning: precision loss of integer constant: "
                      "\"99999999999999999999999999999999999999999\" to inf\n"},
      {.text = "1e+-5",
       .tokens = "Float(0.0) Punct(Newline)",
       .diagnostics = "1:5: error: bad float \"1e+-5\": invalid float literal\n"},
      {.text = "1.#IN x",
       .tokens = "Float(0.0) Ident(\"x\", false) Punct(Newline)",
       .diagnostics = "1:6: error: bad float \"1.#IN \": invalid float literal\n"},
      {.text = "$`", .tokens = "Punct(Newline)", .diagnostics = "1:1: error: illegal byte 0x24 ('$')\n"},
      {.text = "$ `", .tokens = "Punct(Newline)", .diagnostics = "1:1: error: illegal byte 0x24 ('$')\n"},
      {.text = "`a",
       .tokens = "Ident(\"a\", false) Punct(Newline)",
       .diagnostics = "1:1: error: illegal byte 0x60 ('`')\n"},
      {.text = std::string_view("a\0b", 3),
       .tokens = "Ident(\"a\", false) Ident(\"b\", false) Punct(Newline)",
       .diagnostics = "1:2: error: illegal byte 0x0\n"},
      {.text = "\xC3\xA9", .tokens = "Punct(Newline)", .diagnostics = "1:1: error: illegal byte 0xc3\n"},
      {.text = "\"abc",
       .tokens = "String(\"abc\") Punct(Newline)",
       .diagnostics = "1:1: error: unterminated string literal\n"},
      {.text = "#warn text",
       .tokens = "Punct(Hash) Ident(\"warn\", true) String(\"text\") Punct(Newline)",
       .diagnostics = "1:7: error: unterminated string literal\n"},
      {.text = "'abc",
       .tokens = "Resource(\"abc\") Punct(Newline)",
       .diagnostics = "1:1: error: unterminated resource literal\n"},
      {.text = "@(END",
       .tokens = "String(\"\") Punct(Newline)",
       .diagnostics = "1:5: error: unterminated raw string terminator\n"},
      {.text = "@()",
       .tokens = "String(\"\") Punct(Newline)",
       .diagnostics = "1:3: error: empty raw string terminator\n"},
      {.text = "@\nx",
       .tokens = "String(\"\") Ident(\"x\", false) Punct(Newline)",
       .diagnostics = "1:2: error: unterminated raw string\n"},
      {.text = "@xabc",
       .tokens = "String(\"abc\") Punct(Newline)",
       .diagnostics = "1:2: error: unterminated raw string\n"},
      {.text = "/* abc",
       .tokens = "Punct(Newline)",
       .diagnostics = "1:6: error: still skipping comments at end of file\n"},
      {.text = "/** abc",
       .tokens = "DocComment(DocComment { kind: Block, target: FollowingItem, text: \"* ab\" }) "
                 "Punct(Newline)",
       .diagnostics = "1:7: error: still skipping comments at end of file\n"},
      {.text = "// c\\\nb\nc",
       .tokens = "Punct(Newline) Ident(\"c\", false) Punct(Newline)",
       .diagnostics = "1:6: warning: backslash in line comment may be commenting out the following line\n"},
  };
  // In the last row a backslash ends a line comment, so the comment runs on over the next line: b
  // vanishes and c is the first word to come out. Two backslashes, as in the table of the Tokens
  // test, do not carry it on.
  for (const Case& tc : cases) {
    auto r = lex(tc.text);
    EXPECT_EQ(r->debug(), tc.tokens) << tc.text;
    EXPECT_EQ(r->diagnostics(), tc.diagnostics) << tc.text;
  }
}

TEST(Lexer, LatinOneTextsDecodeWholly) {
  // One byte that is not UTF-8 makes the whole string Latin-1, valid sequences included.
  auto r = lex("\"\xE9 \xC3\xA9\" 'x\xFF'");
  // Traced by byte: E9 becomes C3 A9. The pair C3 A9, a valid sequence by itself, is turned into
  // C3 83 and C2 A9 because the E9 before it has already made the string Latin-1. In the resource
  // FF becomes C3 BF.
  EXPECT_EQ(r->debug(), "String(\"\xC3\xA9 \xC3\x83\xC2\xA9\") Resource(\"x\xC3\xBF\") Punct(Newline)");
}

TEST(Lexer, WithLocationStartsWhereItIsTold) {
  error::Context context;
  Lexer lexer = Lexer::with_location(context, error::Location{3, 7, 0}, "ab c");
  auto a = lexer.next();
  auto c = lexer.next();
  // Both optionals must hold a token before they are dereferenced below, so this has to be an
  // ASSERT and not an EXPECT.
  ASSERT_TRUE(a && c);
  EXPECT_EQ(a->location, (error::Location{3, 7, 1}));
  EXPECT_EQ(c->location, (error::Location{3, 7, 4}));
}

TEST(Lexer, LongLinesSaturateTheColumn) {
  // A generated line longer than the 16-bit column range: the column sticks, lines stay right.
  std::string text = "a";
  // Puts the b in column 70002 and the line feed after it in column 70003. Both are past 65535 and
  // so share that column.
  text.append(70000, ' ');
  text += "b\nc";
  auto r = lex(text);
  // The 2:1 of the c shows that the line feed was still counted and that the column started afresh
  // after it. A column that wrapped would give b 4466 instead.
  EXPECT_EQ(r->locations(), "1:1 1:65535 1:65535 2:1 2:2");
  EXPECT_EQ(r->diagnostics(), "");
}

// A lexer asked to join the blanks at the start of a line hands each run out as one Tab that
// counts them, at the run's first blank; every other token, and where it is, stays the same.
TEST(Lexer, JoinedLineHeadBlanksCountTheRun) {
  // The stream in one form: a blank, joined or not, is written once per blank it stands for.
  auto stream = [](std::string_view text, bool join) {
    error::Context context;
    Lexer lexer(context, 1, std::string(text));
    // Joining is switched on before the first token is taken, so that the blanks at the head of
    // the first line are covered too.
    if (join) lexer.join_line_head_blanks();
    std::string out;
    LocatedToken t;
    while (lexer.next_into(t)) {
      // Starts at zero for every token, as t is reused by next_into and most kinds stand for no
      // blank at all.
      std::uint32_t blanks = 0;
      // blank_run is asked for a Tab because a joined run comes out as one Tab even when it holds
      // spaces. An unjoined Tab must answer 1 for the two streams to agree.
      if (t.token.is(Punctuation::Tab)) blanks = t.token.blank_run();
      if (t.token.is(Punctuation::Space)) blanks = 1;
      if (blanks > 0) {
        // Blanks are written without a location, since a joined run has one where the unjoined
        // form has several. A wrong column would still show in the token after the run, which is
        // written with its place.
        out += std::string(blanks, '_');
      } else {
        out += fmt::format(" {}@{}:{} ", support::debug::to_debug(t.token), t.location.line, t.location.column);
      }
    }
    // The number of diagnostics closes the form, so joining must not add or lose one.
    return out + std::to_string(context.errors().size());
  };
  // The texts put blanks where a run could be cut or counted wrongly: between words, on lines with
  // nothing else, around a carriage return, after a backslash line join, before a directive, at
  // the very end of the text, and inside a string that spans lines.
  const std::string_view texts[] = {
      "\t \tx\n",    "a \t b\n\t\ty",          "\t\t\n\n \t\n", "  \r\t x\n",
      "\t\\\n\tx\n", "\t#define A 1\n\t\tA\n", "x\n\t\t\t",     "\t\"a\n\tb\"\n\t[1]\n",
  };
  for (std::string_view text : texts) {
    // The message uses the debug form so that tabs and line feeds can be read in it.
    EXPECT_EQ(stream(text, true), stream(text, false)) << support::debug::to_debug(std::string(text));
  }

  // The comparison above would also pass if joining did nothing, as both forms are written alike.
  // This part looks at the tokens themselves to prove that the run really comes out as one.
  error::Context context;
  Lexer lexer(context, 1, std::string("\t \t\tx\n"));
  lexer.join_line_head_blanks();
  LocatedToken t;
  ASSERT_TRUE(lexer.next_into(t));
  EXPECT_TRUE(t.token.is(Punctuation::Tab));
  // Tab, space, tab, tab: the space is counted in the run although the token's kind is Tab.
  EXPECT_EQ(t.token.blank_run(), 4u);
  EXPECT_EQ(fmt::format("{}:{}", t.location.line, t.location.column), "1:1");
  ASSERT_TRUE(lexer.next_into(t));
  EXPECT_EQ(support::debug::to_debug(t.token), "Ident(\"x\", false)");
  // The four joined blanks still take up four columns.
  EXPECT_EQ(fmt::format("{}:{}", t.location.line, t.location.column), "1:5");
  // A punctuation token made from a joined Tab stands for one blank again.
  t.token.set_blank_run(7);
  // Choosing a kind must put the count back to one. Otherwise the 7 stored just before would stay
  // on a token that is reused for a new Tab.
  t.token.set_punct(Punctuation::Tab);
  EXPECT_EQ(t.token.blank_run(), 1u);
}

}  // namespace
}  // namespace quillet::lexer

namespace quillet::lexer {
namespace {

TEST(LocationTracker, CountLocation) {
  struct Case {
    std::string_view bytes;
    error::Location location;
  };
  // The empty text gives 1:0 and not 0:0, because stepping at the end still applies the pending
  // line end the tracker starts with. EF BB alone is no mark, so its two bytes count as columns 1
  // and 2. The literal with the full mark is split in two because the letters a and b are hex
  // digits and would be taken into the escape before them.
  const Case cases[] = {
      {.bytes = "", .location = {4, 1, 0}},
      {.bytes = "abc", .location = {4, 1, 3}},
      {.bytes = "ab\n", .location = {4, 2, 0}},
      {.bytes = "\xEF\xBB\xBF"
                "ab",
       .location = {4, 1, 2}},
      {.bytes = "\xEF\xBB", .location = {4, 1, 2}},
  };
  for (const Case& tc : cases) EXPECT_EQ(LocationTracker::count_location(4, tc.bytes), tc.location) << tc.bytes;
}

TEST(LocationTracker, BorrowedStartStateAndOffset) {
  LocationTracker t = LocationTracker::borrowed("x\ny", error::Location{2, 5, 9}, false);
  EXPECT_EQ(t.step(), 'x');
  EXPECT_EQ(t.location(), (error::Location{2, 5, 10}));
  EXPECT_EQ(t.step(), '\n');
  EXPECT_EQ(t.step(), 'y');
  EXPECT_EQ(t.location(), (error::Location{2, 6, 1}));
  // Three bytes were taken, and the borrowed tracker started at offset 0. The call after this one
  // finds nothing left.
  EXPECT_EQ(t.offset(), 3u);
  EXPECT_EQ(t.step(), -1);
}

TEST(Decoding, UtfEightElseLatinOne) {
  EXPECT_EQ(support::utf8::from_latin1("\xE9"), "\xC3\xA9");
  EXPECT_EQ(support::utf8::from_latin1("abc"), "abc");
  EXPECT_EQ(support::utf8::from_latin1(""), "");
  EXPECT_EQ(support::utf8::from_utf8_or_latin1("h\xC3\xA9"), "h\xC3\xA9");
  // The closing FF can't occur in UTF-8, so the valid pair before it is decoded byte by byte as
  // well: C3 gives C3 83, A9 gives C2 A9 and FF gives C3 BF.
  EXPECT_EQ(support::utf8::from_utf8_or_latin1("\xC3\xA9\xFF"), "\xC3\x83\xC2\xA9\xC3\xBF");
  // Texts are looked at eight bytes at a time: one byte that is no ASCII, at every place of a text
  // longer than two words, is found there, whether it is Latin-1 or part of valid UTF-8.
  const std::string ascii = "abcdefghijklmnopq";
  EXPECT_EQ(support::utf8::from_utf8_or_latin1(ascii), ascii);
  // With 17 letters the position passes through both full words of eight and the single byte left
  // over.
  for (std::size_t at = 0; at < ascii.size(); ++at) {
    std::string latin = ascii;
    latin[at] = '\xFF';
    std::string expected = ascii.substr(0, at) + "\xC3\xBF" + ascii.substr(at + 1);
    EXPECT_EQ(support::utf8::from_utf8_or_latin1(latin), expected) << at;
    // The letter is replaced by a two-byte sequence, so at position 7 the sequence lies across the
    // border between the first two words. Valid UTF-8 must come back unchanged.
    std::string utf = ascii.substr(0, at) + "\xC3\xA9" + ascii.substr(at + 1);
    EXPECT_EQ(support::utf8::from_utf8_or_latin1(utf), utf) << at;
    // The prefixes have every length from 0 to 16, which tries each size of remainder after the
    // full words with plain ASCII.
    EXPECT_EQ(support::utf8::from_utf8_or_latin1(ascii.substr(0, at)), ascii.substr(0, at));
  }
}

TEST(BufferFile, ReadsWholeFilesAndLocatesItsErrors) {
  test_support::ScratchDir scratch;
  const std::filesystem::path& dir = scratch.path();
  scratch.write("a.dm", "abc\n");
  auto ok = buffer_file(3, dir / "a.dm");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, "abc\n");

  auto missing = buffer_file(3, dir / "missing.dm");
  ASSERT_FALSE(missing.has_value());
  // The cause follows the error on a line of its own, after a dash.
  EXPECT_EQ(missing.error().to_string(),
            "1:1: error: i/o error opening file\n- No such file or directory (os error 2)");
  // The text form shows only line and column, so the file number has to be checked separately.
  EXPECT_EQ(missing.error().location().file, 3);

  // Only regular files are read: the others would block (a FIFO nobody writes), never end (a
  // device) or hold no text (a directory). A link is followed to what it names.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.dm");
  std::filesystem::create_symlink(dir / "a.dm", dir / "link.dm");
  // The call has to refuse each of these before reading. The FIFO has no writer and the link leads
  // to an endless device, so a mistake here could show as a test that hangs.
  for (const std::filesystem::path& p : {dir, dir / "fifo", dir / "zero.dm"}) {
    auto refused = buffer_file(3, p);
    ASSERT_FALSE(refused.has_value()) << p;
    EXPECT_EQ(refused.error().to_string(), "1:1: error: i/o error opening file\n- not a regular file") << p;
  }
  // A failed read becomes the empty string, which differs from the expected text, so no separate
  // check for an error is needed.
  EXPECT_EQ(buffer_file(3, dir / "link.dm").value_or(""), "abc\n");

  // A file longer than the limit is refused whole; one of the limit's size is read.
  EXPECT_EQ(buffer_file(3, dir / "a.dm", 4).value_or(""), "abc\n");
  // The file has four bytes, so a limit of 3 is the nearest one that must fail, just as 4 above is
  // the smallest that passes. No part of the content is returned.
  auto large = buffer_file(3, dir / "a.dm", 3);
  ASSERT_FALSE(large.has_value());
  EXPECT_EQ(large.error().to_string(), "1:1: error: i/o error reading file\n- file larger than the limit of 3 bytes");

  // The C library would test the shorter path before the NUL byte.
  auto nul = buffer_file(3, std::filesystem::path(std::string((dir / "a.dm").native()) + std::string("\0x", 2)));
  EXPECT_FALSE(nul.has_value());
}

}  // namespace
}  // namespace quillet::lexer
