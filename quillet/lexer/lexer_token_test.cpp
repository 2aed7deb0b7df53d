// Token model: text, debug and equality forms, and the punctuation names.

#include "quillet/lexer/lexer_token.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/debug_form.hpp"

namespace quillet::lexer {
namespace {

// Pins down how tokens print, compare and name their punctuation. The two form tests run tables of
// tokens against exact strings, while the equality and punctuation tests check chosen pairs and
// then every punctuation kind. The tables rely on Token's implicit constructors, so a row can give
// a bare Punctuation or a payload struct as its token.
TEST(Token, TextForm) {
  using docs::DocComment;
  using docs::DocCommentKind;
  using docs::DocCommentTarget;
  struct Case {
    Token token;
    std::string_view text;
  };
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
    // The fmt formatter goes through `to_text`, so both routes must agree; the streamed text names
    // the failing row.
    EXPECT_EQ(to_text(tc.token), tc.text) << tc.text;
    EXPECT_EQ(fmt::format("{}", tc.token), tc.text) << tc.text;
  }
}

TEST(Token, DebugForm) {
  struct Case {
    Token token;
    std::string_view debug;
  };
  // Unlike the text form, the debug form names the kind, escapes strings, shows the whitespace
  // flag and keeps the sign of a negative zero. Floats keep a decimal point, as in 100000.0,
  // unless they are written with an exponent.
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
  for (const Case& tc : cases) EXPECT_EQ(support::debug::to_debug(tc.token), tc.debug) << tc.debug;
}

TEST(Token, Equality) {
  EXPECT_NE(Token::ident("a", true), Token::ident("a", false));
  EXPECT_EQ(Token::ident("a", true), Token::ident("a", true));
  // Held as a Token so that the next line compares one object with itself through Token's own
  // operator, which `!=` negates.
  const Token nan = Token::Float{std::numeric_limits<float>::quiet_NaN()};
  EXPECT_NE(nan, nan);
  // The explicit Token wrapping matters: two bare Float payloads would be compared by Float's own
  // operator and bypass the kind check.
  EXPECT_EQ(Token(Token::Float{0.0f}), Token(Token::Float{-0.0f}));
  EXPECT_NE(Token(Token::String{"a"}), Token(Token::Resource{"a"}));
  EXPECT_NE(Token(Token::Int{1}), Token(Token::Float{1.0f}));
  EXPECT_EQ(Token(), Token());
}

TEST(Punctuation, NamesAndQuotedSpellings) {
  EXPECT_EQ(single_quoted(Punctuation::CloseColon), "':'");
  EXPECT_EQ(single_quoted(Punctuation::Colon), "':'");
  EXPECT_EQ(single_quoted(Punctuation::In), "'in'");
  EXPECT_EQ(single_quoted(Punctuation::BlockString), "'{\"'");
  // The quoted form holds a real line break, not a backslash and an n.
  EXPECT_EQ(single_quoted(Punctuation::Newline), "'\n'");
  EXPECT_EQ(name(Punctuation::SafeLBracket), "SafeLBracket");
  EXPECT_EQ(fmt::format("{}", Punctuation::LShiftAssign), "<<=");
  // Every kind's quoted form is its spelling in single quotes.
  for (std::size_t i = 0; i < PUNCTUATION_COUNT; ++i) {
    // Kinds are numbered from 0 without gaps, so every index below the count is a valid kind.
    auto p = static_cast<Punctuation>(i);
    EXPECT_EQ(single_quoted(p), "'" + std::string(spelling(p)) + "'") << name(p);
  }
}

}  // namespace
}  // namespace quillet::lexer
