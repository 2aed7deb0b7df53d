// Token model: text, debug and equality forms, and the DM literal forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quillet/lexer.hpp"

namespace quillet::lexer {
namespace {

// Checks the text forms of floats, quoted strings and tokens, together with token debug forms,
// equality and punctuation names. Most tests are tables that format each row and compare it with
// an exact string, so a change in any output form shows up as a named row. The float and quote
// tests exercise the FormatFloat and Quote wrappers through fmt, and the token text test shows the
// same number and string forms reached through whole tokens.
TEST(FormatFloat, MatchesDmNumberText) {
  struct Case {
    float value;
    std::string_view text;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Values carry at most six significant digits, without trailing zeros. In these rows 123456
  // stays plain while 1000000 takes an exponent, and 0.0001 stays plain while 0.00001 does not.
  // 1234567 is cut to six digits as 1.23457e6. The row for 1e-40 is a subnormal float, whose
  // coarse spacing makes the nearest stored value about 9.99995e-41. Both zeros print as 0, but
  // NaN and infinity keep their sign.
  const Case cases[] = {
      {.value = 1000000.0f, .text = "1e6"},
      {.value = 1234567.0f, .text = "1.23457e6"},
      {.value = 123456.0f, .text = "123456"},
      {.value = 1e20f, .text = "1e20"},
      {.value = 2147483648.0f, .text = "2.14748e9"},
      {.value = 0.00001f, .text = "1e-5"},
      {.value = 0.00001234f, .text = "1.234e-5"},
      {.value = 0.0001f, .text = "0.0001"},
      {.value = 0.5f, .text = "0.5"},
      {.value = 1.0f / 3.0f, .text = "0.333333"},
      {.value = 3.14159265f, .text = "3.14159"},
      {.value = -1000000.0f, .text = "-1e6"},
      {.value = -2.5e-7f, .text = "-2.5e-7"},
      // The decimal logarithm is taken in float: log10f(9999995) rounds to 7.
      {.value = 9999995.0f, .text = "1e7"},
      {.value = 9999994.0f, .text = "9.99999e6"},
      {.value = 1e-40f, .text = "9.99995e-41"},
      {.value = 0.0f, .text = "0"},
      {.value = -0.0f, .text = "0"},
      {.value = 1.0f, .text = "1"},
      {.value = nan, .text = "1.#IND"},
      {.value = -nan, .text = "-1.#IND"},
      {.value = inf, .text = "1.#INF"},
      {.value = -inf, .text = "-1.#INF"},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(fmt::format("{}", FormatFloat{tc.value}), tc.text) << tc.text;
  }
}

TEST(Quote, ChoosesTheFirstFormThatFits) {
  struct Case {
    std::string_view text;
    std::string_view quoted;
  };
  // The plain quoted form serves until the text holds a line break or a double quote; then the {"
  // "} form is used. A text that contains "} would close that form early, so it goes between @@
  // and @ instead. The last row holds a backslash followed by an n, not a line break, so it stays
  // in the plain form, and its brackets and backslash pass through unchanged.
  const Case cases[] = {
      {.text = "", .quoted = "\"\""},
      {.text = "abc", .quoted = "\"abc\""},
      {.text = "a\nb", .quoted = "{\"a\nb\"}"},
      {.text = "say \"hi\"", .quoted = "{\"say \"hi\"\"}"},
      {.text = "x\"}\n\"y", .quoted = "@@x\"}\n\"y@"},
      {.text = "a[b]\\n", .quoted = "\"a[b]\\n\""},
  };
  for (const Case& tc : cases) EXPECT_EQ(fmt::format("{}", Quote{tc.text}), tc.quoted) << tc.text;
}

TEST(Token, TextForm) {
  using docs::DocComment;
  using docs::DocCommentKind;
  using docs::DocCommentTarget;
  struct Case {
    Token token;
    std::string_view text;
  };
  // The string row contains a line break and therefore comes out in the {" "} form. Integers take
  // the float route: 1000000 prints as 1e6, and 16777217 is first rounded to 16777216. The doc
  // comment rows cover each pairing of line or block with following or enclosing item.
  const Case cases[] = {
      {.token = Token(), .text = "__EOF__"},
      {.token = Punctuation::LessOrGreater, .text = "<=>"},
      {.token = Punctuation::CloseColon, .text = ":"},
      {.token = Punctuation::In, .text = "in"},
      {.token = Token::ident("abc", true), .text = "abc"},
      {.token = Token::String{"a\nb"}, .text = "{\"a\nb\"}"},
      {.token = Token::InterpStringBegin{"a"}, .text = "\"a["},
      {.token = Token::InterpStringPart{"b"}, .text = "]b["},
      {.token = Token::InterpStringEnd{"c"}, .text = "]c\""},
      {.token = Token::Resource{"icon.dmi"}, .text = "'icon.dmi'"},
      {.token = Token::Int{16777217}, .text = "1.67772e7"},
      {.token = Token::Int{1000000}, .text = "1e6"},
      {.token = Token::Int{-5}, .text = "-5"},
      {.token = Token::Float{1.5f}, .text = "1.5"},
      {.token = DocComment{DocCommentKind::Line, DocCommentTarget::FollowingItem, " t"}, .text = "/// t"},
      {.token = DocComment{DocCommentKind::Line, DocCommentTarget::EnclosingItem, " t"}, .text = "//! t"},
      {.token = DocComment{DocCommentKind::Block, DocCommentTarget::FollowingItem, "* t"}, .text = "/*** t*/"},
      {.token = DocComment{DocCommentKind::Block, DocCommentTarget::EnclosingItem, " t"}, .text = "/*! t*/"},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(to_text(tc.token), tc.text) << tc.text;
    // Formatting a token with fmt must give the same text as calling `to_text` directly.
    EXPECT_EQ(fmt::format("{}", tc.token), tc.text) << tc.text;
  }
}

TEST(Token, DebugForm) {
  struct Case {
    Token token;
    std::string_view debug;
  };
  const Case cases[] = {
      {.token = Token(), .debug = "Eof"},
      {.token = Punctuation::LParen, .debug = "Punct(LParen)"},
      {.token = Punctuation::CloseColon, .debug = "Punct(CloseColon)"},
      {.token = Token::ident("x", true), .debug = "Ident(\"x\", true)"},
      {.token = Token::String{"a\"b\t\x1b"}, .debug = "String(\"a\\\"b\\t\\u{1b}\")"},
      {.token = Token::InterpStringEnd{""}, .debug = "InterpStringEnd(\"\")"},
      {.token = Token::Resource{"a.dmi"}, .debug = "Resource(\"a.dmi\")"},
      {.token = Token::Int{5}, .debug = "Int(5)"},
      {.token = Token::Float{100000.0f}, .debug = "Float(100000.0)"},
      {.token = Token::Float{1e16f}, .debug = "Float(1e16)"},
      {.token = Token::Float{1e-5f}, .debug = "Float(1e-5)"},
      {.token = Token::Float{-0.0f}, .debug = "Float(-0.0)"},
      {.token = Token::Float{std::numeric_limits<float>::quiet_NaN()}, .debug = "Float(NaN)"},
      {.token = docs::DocComment{docs::DocCommentKind::Line, docs::DocCommentTarget::FollowingItem, " x"},
       .debug = "DocComment(DocComment { kind: Line, target: FollowingItem, text: \" x\" })"},
  };
  for (const Case& tc : cases) EXPECT_EQ(debug::to_debug(tc.token), tc.debug) << tc.debug;
}

TEST(Token, Equality) {
  EXPECT_NE(Token::ident("a", true), Token::ident("a", false));
  EXPECT_EQ(Token::ident("a", true), Token::ident("a", true));
  // A NaN payload makes even a token compared with itself unequal, so equality cannot be used to
  // recognise such a token.
  const Token nan = Token::Float{std::numeric_limits<float>::quiet_NaN()};
  EXPECT_NE(nan, nan);
  EXPECT_EQ(Token(Token::Float{0.0f}), Token(Token::Float{-0.0f}));
  // Equal text or an equal number is not enough, because the kinds are compared first: a String
  // and a Resource both holding "a" differ, as do Int 1 and Float 1.0.
  EXPECT_NE(Token(Token::String{"a"}), Token(Token::Resource{"a"}));
  EXPECT_NE(Token(Token::Int{1}), Token(Token::Float{1.0f}));
  EXPECT_EQ(Token(), Token());
}

TEST(Punctuation, NamesAndQuotedSpellings) {
  // Two distinct kinds share one spelling here, so the quoted text alone does not identify the
  // kind.
  EXPECT_EQ(single_quoted(Punctuation::CloseColon), "':'");
  EXPECT_EQ(single_quoted(Punctuation::Colon), "':'");
  EXPECT_EQ(single_quoted(Punctuation::In), "'in'");
  EXPECT_EQ(single_quoted(Punctuation::BlockString), "'{\"'");
  EXPECT_EQ(single_quoted(Punctuation::Newline), "'\n'");
  EXPECT_EQ(name(Punctuation::SafeLBracket), "SafeLBracket");
  // Formatting a Punctuation gives its spelling, not its name.
  EXPECT_EQ(fmt::format("{}", Punctuation::LShiftAssign), "<<=");
  // Every kind's quoted form is its spelling in single quotes.
  for (std::size_t i = 0; i < PUNCTUATION_COUNT; ++i) {
    auto p = static_cast<Punctuation>(i);
    // The failure message uses the name, since a spelling may be shared or be invisible, like a
    // line break.
    EXPECT_EQ(single_quoted(p), "'" + std::string(spelling(p)) + "'") << name(p);
  }
}

}  // namespace
}  // namespace quillet::lexer
