// The parser's primitives: look-ahead, the expected list and the standard parse error, token
// matching, doc-comment claiming, token trees and statement terminators.

#include <utility>

#include "quillet/base/context.hpp"
#include "quillet/parser/parser.hpp"
#include "quillet/parser/parser_detail.hpp"
#include "support/fatal.hpp"

namespace quillet::parser {

using lexer::LocatedToken;
using lexer::Punctuation;
using lexer::Token;

namespace {

// A token source over a list of tokens already lexed.
class ListSource final : public lexer::TokenSource {
 public:
  explicit ListSource(std::vector<LocatedToken> tokens) : tokens_(std::move(tokens)) {}
  std::optional<LocatedToken> next() override {
    if (next_ >= tokens_.size()) return std::nullopt;
    return std::move(tokens_[next_++]);
  }

 private:
  std::vector<LocatedToken> tokens_;
  std::size_t next_ = 0;
};

}  // namespace

Parser::Parser(error::Context& context, std::unique_ptr<lexer::TokenSource> tokens, error::Location location)
    : Parser(context, std::move(tokens), objtree::ObjectTreeBuilder::without_reservation(), location) {}

Parser::Parser(error::Context& context, std::unique_ptr<lexer::TokenSource> tokens, objtree::ObjectTreeBuilder builder,
               error::Location location)
    : builder_(std::move(builder)), context_(&context), tokens_(std::move(tokens)), location_(location) {}

Parser Parser::from_tokens(error::Context& context, std::vector<LocatedToken> tokens, error::Location location) {
  return Parser(context, std::make_unique<ListSource>(std::move(tokens)), location);
}

bool Parser::pull() { return tokens_->next_into(slot_); }

const Token& Parser::fill_lookahead() {
  for (;;) {
    if (!pull()) {
      // Every caller stops at the end-of-input token, so a second end is a bug.
      if (eof_seen_) support::fatal("internal parser error: kept parsing after EOF");
      eof_seen_ = true;
      slot_.token = Token();
      has_lookahead_ = true;
      return slot_.token;
    }
    if (slot_.token.kind() == lexer::TokenKind::DocComment) {
      doc_queue_.emplace_back(slot_.location, slot_.token.take_doc_comment());
      continue;
    }
    location_ = slot_.location;
    has_lookahead_ = true;
    return slot_.token;
  }
}

Token Parser::take() {
  peek();
  Token t = std::move(slot_.token);
  advance();
  return t;
}

std::string_view Parser::expectation_text(const Expectation& e) const {
  if (e.data != nullptr) return std::string_view(e.data, e.size);
  return std::string_view(owned_expected_).substr(e.offset, e.size);
}

void Parser::compact_expected() {
  // Keeps the first mention of each description, in order.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < expected_.size(); ++i) {
    const std::string_view text = expectation_text(expected_[i]);
    bool seen = false;
    for (std::size_t j = 0; j < kept && !seen; ++j) seen = expectation_text(expected_[j]) == text;
    if (!seen) expected_[kept++] = expected_[i];
  }
  expected_.resize(kept);
}

void Parser::add_expected_owned(std::string_view quoted_inner) {
  const std::size_t offset = owned_expected_.size();
  owned_expected_ += '\'';
  owned_expected_ += quoted_inner;
  owned_expected_ += '\'';
  add_expected(Expectation{nullptr, static_cast<std::uint32_t>(offset),
                           static_cast<std::uint32_t>(owned_expected_.size() - offset)});
}

error::DMError Parser::describe_parse_error() {
  compact_expected();
  std::string list;
  for (std::size_t i = 0; i < expected_.size(); ++i) {
    if (i > 0) list += ", ";
    list += expectation_text(expected_[i]);
  }
  if (eof_seen_) {
    error::DMError e(location_, "got EOF, expected one of: " + list);
    if (unmatched_bracket_) e.with_note(*unmatched_bracket_, "unmatched pair here");
    return e;
  }
  std::string text = "got '";
  lexer::write_text(text, peek());
  text += "', expected one of: ";
  text += list;
  error::DMError e(location_, std::move(text));
  if (indentation_hint_) {
    e.with_note(error::Location{location_.file, location_.line + 1, 1},
                "check for extra indentation at the start of the next line");
    indentation_hint_ = false;
  }
  return e;
}

ParseOutcome<Unit> Parser::exact(const Token& token) {
  if (const auto* p = token.get_if<Token::Punct>()) return exact(p->kind);
  if (token.kind() == lexer::TokenKind::Eof) {
    expected("EOF");
  } else {
    add_expected_owned(lexer::to_text(token));
  }
  if (peek() != token) return NoMatch{};
  advance();
  return Unit{};
}

ParseOutcome<Unit> Parser::exact(Punctuation p) {
  expected(lexer::single_quoted(p));
  if (!peek().is(p)) return NoMatch{};
  advance();
  return Unit{};
}

ParseOutcome<Unit> Parser::exact_ident(std::string_view name) {
  add_expected_owned(name);
  const auto* id = peek().get_if<Token::Ident>();
  if (id == nullptr || id->text != name) return NoMatch{};
  advance();
  return Unit{};
}

ParseOutcome<std::string> Parser::ident() {
  expected("identifier");
  peek();
  auto* id = slot_.token.get_if<Token::Ident>();
  if (id == nullptr) return NoMatch{};
  std::string text = std::move(id->text);
  advance();
  return text;
}

ParseOutcome<docs::DocComment> Parser::next_comment_of_target(docs::DocCommentTarget target) {
  using docs::DocCommentTarget;
  auto claim = [&](std::pair<error::Location, docs::DocComment>&& entry) -> ParseOutcome<docs::DocComment> {
    location_ = entry.first;
    return std::move(entry.second);
  };
  if (has_lookahead_) {
    // A look-ahead is held: only what was queued before it can still be claimed.
    if (doc_queue_.empty()) return NoMatch{};
    if (doc_queue_.front().second.target == target) {
      auto entry = std::move(doc_queue_.front());
      doc_queue_.pop_front();
      return claim(std::move(entry));
    }
    if (doc_queue_.front().second.target == DocCommentTarget::FollowingItem) return NoMatch{};
    doc_queue_.pop_front();
    return NoMatch{};
  }
  for (;;) {
    if (!doc_queue_.empty()) {
      auto entry = std::move(doc_queue_.front());
      doc_queue_.pop_front();
      if (entry.second.target == target) return claim(std::move(entry));
      if (entry.second.target == DocCommentTarget::FollowingItem) {
        doc_queue_.push_front(std::move(entry));
        return NoMatch{};
      }
      continue;
    }
    // The end is not recorded here: the next peek asks the source again and records it.
    if (!pull()) return NoMatch{};
    if (slot_.token.kind() == lexer::TokenKind::DocComment) {
      const DocCommentTarget doc_target = slot_.token.doc_target();
      if (doc_target == target) return claim({slot_.location, slot_.token.take_doc_comment()});
      if (doc_target == DocCommentTarget::FollowingItem) {
        doc_queue_.emplace_front(slot_.location, slot_.token.take_doc_comment());
        return NoMatch{};
      }
      continue;
    }
    location_ = slot_.location;
    has_lookahead_ = true;
    return NoMatch{};
  }
}

namespace {
// The closer of a bracket that opens a group; no value for every other token. Inlined: it runs
// for every token of the bodies that are skipped.
[[gnu::always_inline]] inline std::optional<Punctuation> closer_of(const Token& t) {
  if (t.kind() != lexer::TokenKind::Punct) return std::nullopt;
  if (t.is(Punctuation::LParen)) return Punctuation::RParen;
  if (t.is(Punctuation::LBracket)) return Punctuation::RBracket;
  if (t.is(Punctuation::LBrace)) return Punctuation::RBrace;
  return std::nullopt;
}
}  // namespace

ParseOutcome<Unit> Parser::read_any_tt(std::vector<LocatedToken>& out) { return read_any_tt_into(&out); }

void Parser::keep_token(std::vector<LocatedToken>& out) {
  peek();
  out.push_back(LocatedToken{location_, std::move(slot_.token)});
}

ParseOutcome<Unit> Parser::read_any_tt_into(std::vector<LocatedToken>* out) {
  if (peek().kind() == lexer::TokenKind::Eof) return NoMatch{};
  std::optional<Punctuation> closer = closer_of(peek());
  keep(out);
  if (!closer) return Unit{};
  // The open groups, innermost last: iterative, so that deep nesting costs no stack. The list is
  // the parser's own, kept warm between calls (this function never calls itself).
  std::vector<OpenGroup>& open = open_groups_;
  open.clear();
  open.push_back(OpenGroup{*closer, location_});
  // Every step below consumes a token, which empties the expected list, so the closer awaited is
  // only recorded when the group ends without it. The unmatched bracket is the innermost group
  // open when the reading stops; as nothing reads it in between, it is only set on the way out.
  while (!open.empty()) {
    const OpenGroup top = open.back();
    const Token& t = peek();
    if (t.is(top.closer)) {
      keep(out);
      open.pop_back();
      continue;
    }
    if (t.kind() == lexer::TokenKind::Eof) {
      unmatched_bracket_ = top.open;
      expected(lexer::single_quoted(top.closer));
      return describe_parse_error();
    }
    std::optional<Punctuation> inner = closer_of(t);
    keep(out);
    if (inner) {
      if (depth_ + open.size() >= MAX_NESTING_DEPTH) {
        unmatched_bracket_ = top.open;
        return too_deep();
      }
      open.push_back(OpenGroup{*inner, location_});
    }
  }
  // The outermost group has read one whole tree.
  unmatched_bracket_.reset();
  return Unit{};
}

ParseOutcome<Unit> Parser::statement_terminator() {
  expected("';'");
  const Token& t = peek();
  if (t.is(Punctuation::Semicolon)) {
    advance();
    return Unit{};
  }
  if (t.is(Punctuation::RBrace)) return Unit{};
  if (t.is(Punctuation::LBrace)) indentation_hint_ = true;
  return NoMatch{};
}

error::DMError Parser::too_deep() const { return error::DMError(location_, "expression nested too deeply"); }

void Parser::report(error::DMError e) { context_->register_error(std::move(e)); }

void Parser::warn(error::Location at, std::string text, std::optional<error::DiagnosticId> id) {
  error::DMError e(at, std::move(text));
  e.with_severity(error::Severity::Warning);
  if (id) e.with_errortype(*id);
  report(std::move(e));
}

}  // namespace quillet::parser
