// Token text and debug forms, punctuation names, and the token source without layout.

#include "quillet/lexer/lexer_token.hpp"

#include <string>

#include "quillet/lexer/lexer_literal.hpp"
#include "support/debug_form.hpp"

namespace quillet::lexer {

namespace {

// Turns tokens into source-like text and debug text, compares them, and filters layout tokens out
// of a stream. The writers switch on the kind and dereference what get_if returns without a null
// test, which holds because each case asks for the payload of its own kind. Punctuation is written
// by spelling in the text form and by name in the debug form. Doc comments store only their inner
// text, so their markers are put back here: the kind chooses line or block, and the target chooses
// the third character of the opening marker.
void write_doc_text(std::string& out, const docs::DocComment& d) {
  using docs::DocCommentKind;
  using docs::DocCommentTarget;
  bool following = d.target == DocCommentTarget::FollowingItem;
  if (d.kind == DocCommentKind::Line) {
    out += following ? "///" : "//!";
    out += d.text;
  } else {
    out += following ? "/**" : "/*!";
    out += d.text;
    out += "*/";
  }
}

}  // namespace

// The enum and the table are both expanded from punctuation.def, so a kind's number is its row
// index. The range is not checked: a value cast from a number must be below PUNCTUATION_COUNT.
std::string_view name(Punctuation p) { return PUNCTUATION_ROWS[static_cast<std::size_t>(p)].name; }
std::string_view spelling(Punctuation p) { return PUNCTUATION_ROWS[static_cast<std::size_t>(p)].spelling; }
std::string_view single_quoted(Punctuation p) { return PUNCTUATION_ROWS[static_cast<std::size_t>(p)].quoted; }

void debug_fmt(support::debug::Writer& w, Punctuation p) { w.raw(name(p)); }

// Appends to `out` without clearing it, so several tokens can be written into one string.
void write_text(std::string& out, const Token& token) {
  switch (token.kind()) {
    case TokenKind::Eof: out += "__EOF__"; return;
    case TokenKind::Punct: out += spelling(token.get_if<Token::Punct>()->kind); return;
    case TokenKind::Ident: out += token.get_if<Token::Ident>()->text; return;
    case TokenKind::String: write_quote(out, token.get_if<Token::String>()->text); return;
    // The three interpolated kinds share out the quotes and brackets, so writing them in order
    // with the expressions between them gives one literal: "a[ then x then ]b[ then y then ]c"
    // reads "a[x]b[y]c".
    case TokenKind::InterpStringBegin:
      out += '"';
      out += token.get_if<Token::InterpStringBegin>()->text;
      out += '[';
      return;
    case TokenKind::InterpStringPart:
      out += ']';
      out += token.get_if<Token::InterpStringPart>()->text;
      out += '[';
      return;
    case TokenKind::InterpStringEnd:
      out += ']';
      out += token.get_if<Token::InterpStringEnd>()->text;
      out += '"';
      return;
    case TokenKind::Resource:
      out += '\'';
      out += token.get_if<Token::Resource>()->text;
      out += '\'';
      return;
    // The integer passes through float, so beyond 2^24 neighbouring values can share a text:
    // 16777217 becomes 16777216 and prints as 1.67772e7.
    case TokenKind::Int: write_format_float(out, static_cast<float>(token.get_if<Token::Int>()->value)); return;
    case TokenKind::Float: write_format_float(out, token.get_if<Token::Float>()->value); return;
    case TokenKind::DocComment: write_doc_text(out, token.doc_comment()); return;
  }
}

std::string to_text(const Token& token) {
  std::string out;
  write_text(out, token);
  return out;
}

void debug_fmt(support::debug::Writer& w, const Token& token) {
  // `get_if` returns an Ident record for the string and resource kinds too, so one lambda serves
  // them. It omits `whitespace`, which carries meaning for identifiers only.
  auto text_tuple = [&w](std::string_view name, const Token::Ident* alt) { w.tuple(name).item(alt->text).finish(); };
  switch (token.kind()) {
    case TokenKind::Eof: w.raw("Eof"); return;
    case TokenKind::Punct: w.tuple("Punct").item(token.get_if<Token::Punct>()->kind).finish(); return;
    case TokenKind::Ident: {
      const Token::Ident* i = token.get_if<Token::Ident>();
      w.tuple("Ident").item(i->text).item(i->whitespace).finish();
      return;
    }
    case TokenKind::String: text_tuple("String", token.get_if<Token::String>()); return;
    case TokenKind::InterpStringBegin:
      text_tuple("InterpStringBegin", token.get_if<Token::InterpStringBegin>());
      return;
    case TokenKind::InterpStringPart: text_tuple("InterpStringPart", token.get_if<Token::InterpStringPart>()); return;
    case TokenKind::InterpStringEnd: text_tuple("InterpStringEnd", token.get_if<Token::InterpStringEnd>()); return;
    case TokenKind::Resource: text_tuple("Resource", token.get_if<Token::Resource>()); return;
    case TokenKind::Int: w.tuple("Int").item(token.get_if<Token::Int>()->value).finish(); return;
    case TokenKind::Float: w.tuple("Float").item(token.get_if<Token::Float>()->value).finish(); return;
    case TokenKind::DocComment: w.tuple("DocComment").item(token.doc_comment()).finish(); return;
  }
}

bool operator==(const Token& a, const Token& b) {
  // Must come first: once the kinds agree, the `get_if` calls on `b` below cannot return null.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case TokenKind::Eof: return true;
    // Only the punctuation kind counts here, so two Tab tokens are equal even when their
    // `blank_run` lengths differ.
    case TokenKind::Punct: return *a.get_if<Token::Punct>() == *b.get_if<Token::Punct>();
    case TokenKind::Ident: return *a.get_if<Token::Ident>() == *b.get_if<Token::Ident>();
    case TokenKind::Int: return *a.get_if<Token::Int>() == *b.get_if<Token::Int>();
    case TokenKind::Float: return *a.get_if<Token::Float>() == *b.get_if<Token::Float>();
    // `get_if` does not compile for a doc comment, so its three parts are compared directly.
    case TokenKind::DocComment:
      return a.doc_kind_ == b.doc_kind_ && a.doc_target_ == b.doc_target_ && a.text_.text == b.text_.text;
    default: return a.text_.text == b.text_.text;
  }
}

void debug_fmt(support::debug::Writer& w, const LocatedToken& token) {
  auto r = w.record("LocatedToken");
  r.field("location", token.location).field("token", token.token);
  r.finish();
}

std::optional<LocatedToken> WithoutLayout::next() {
  // One call skips a whole run of layout tokens. An empty result from the inner source also leaves
  // the loop, so the end of the stream is passed on.
  for (;;) {
    std::optional<LocatedToken> t = inner_->next();
    if (!t || !is_layout(t->token)) return t;
  }
}

}  // namespace quillet::lexer
