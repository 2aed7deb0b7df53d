// The indentation processor.

#include "quillet/indents/indents.hpp"

#include <fmt/format.h>

#include "quillet/base/context.hpp"

namespace quillet::indents {

using error::DMError;
using lexer::LocatedToken;
using lexer::Punctuation;

void IndentProcessor::queue_layout(Punctuation p, std::uint64_t count, error::Location at) {
  const LocatedToken layout{at, p};
  for (std::uint64_t i = 0; i < count; ++i) output_.push_back(layout);
}

void IndentProcessor::indent(std::uint64_t n, const LocatedToken& current) {
  const error::Location at = pending_newline_.value_or(current.location);
  if (!indents_) {
    if (n == 0) {
      queue_layout(Punctuation::Semicolon, 1, at);
    } else {
      indents_ = Indents{n, 1};
      queue_layout(Punctuation::LBrace, 1, at);
    }
    return;
  }
  const auto [unit, level] = *indents_;
  std::uint64_t new_level = 0;
  if (n == 0) {
    indents_.reset();
  } else if (unit == 0) {
    // A brace opened this block: its first indented line is at the brace's level and sets the unit.
    indents_ = Indents{std::max<std::uint64_t>(1, n / level), level};
    new_level = level;
  } else {
    if (n % unit != 0) {
      context_->register_error(
          DMError(current.location, fmt::format("inconsistent indentation: {} % {} != 0", n, unit)));
    }
    new_level = n / unit;
    indents_ = Indents{unit, new_level};
  }
  if (new_level == level + 1) {
    queue_layout(Punctuation::LBrace, 1, at);
  } else if (new_level > level + 1) {
    context_->register_error(
        DMError(current.location, fmt::format("inconsistent multiple indentation: {} > 1", new_level - level)));
    queue_layout(Punctuation::LBrace, new_level - level, at);
  } else if (new_level == level) {
    queue_layout(Punctuation::Semicolon, 1, at);
  } else {
    queue_layout(Punctuation::RBrace, level - new_level, at);
  }
}

void IndentProcessor::at_end() {
  queue_layout(Punctuation::Semicolon, 1, last_location_);
  if (indents_) queue_layout(Punctuation::RBrace, indents_->level, last_location_);
  indents_.reset();
  eof_done_ = true;
}

namespace {
// A token that the processor hands on as it is when no indentation is being counted: no layout
// token and no bracket.
bool is_plain(const lexer::Token& t) {
  const auto* p = t.get_if<lexer::Token::Punct>();
  if (p == nullptr) return true;
  switch (p->kind) {
    case Punctuation::Tab:
    case Punctuation::Space:
    case Punctuation::Newline:
    case Punctuation::LParen:
    case Punctuation::RParen:
    case Punctuation::LBrace:
    case Punctuation::RBrace: return false;
    default: return true;
  }
}
}  // namespace

bool IndentProcessor::next_into(LocatedToken& out) {
  // The first round of the loop below for the common case: nothing queued, and a token in the
  // middle of a line that changes nothing here.
  if (!output_.empty()) return next_into_loop(out, Read::Nothing);
  if (!inner_->next_into(out)) return next_into_loop(out, Read::Ended);
  last_location_ = out.location;
  if (!current_spaces_ && is_plain(out.token)) {
    pending_newline_.reset();
    return true;
  }
  return next_into_loop(out, Read::Token);
}

[[gnu::noinline]] bool IndentProcessor::next_into_loop(LocatedToken& out, Read read) {
  for (;;) {
    if (read == Read::Nothing) {
      if (!output_.empty()) {
        output_.pop_front_into(out);
        return true;
      }
      read = inner_->next_into(out) ? Read::Token : Read::Ended;
      if (read == Read::Token) last_location_ = out.location;
    }
    if (read == Read::Ended) {
      if (eof_done_) return false;
      at_end();
      read = Read::Nothing;
      continue;
    }
    read = Read::Nothing;
    const lexer::Token& tok = out.token;
    if (tok.is(Punctuation::Tab)) {
      if (current_spaces_) *current_spaces_ += tok.blank_run();
      continue;
    }
    if (tok.is(Punctuation::Space)) {
      if (current_spaces_) ++*current_spaces_;
      continue;
    }
    if (tok.is(Punctuation::Newline)) {
      if (parentheses_ == 0) current_spaces_ = 0;
      if (!pending_newline_) pending_newline_ = out.location;
      continue;
    }
    // A brace at the start of a line never produces layout tokens.
    if (tok.is(Punctuation::LBrace) || tok.is(Punctuation::RBrace)) current_spaces_.reset();
    if (current_spaces_) {
      std::uint64_t n = *current_spaces_;
      current_spaces_.reset();
      indent(n, out);
    }
    if (tok.is(Punctuation::LParen)) {
      ++parentheses_;
    } else if (tok.is(Punctuation::RParen)) {
      if (parentheses_ > 0) --parentheses_;
    } else if (tok.is(Punctuation::LBrace)) {
      indents_ = indents_ ? Indents{indents_->unit, indents_->level + 1} : Indents{0, 1};
    } else if (tok.is(Punctuation::RBrace)) {
      if (indents_ && indents_->level >= 2) {
        --indents_->level;
      } else if (indents_ && indents_->level == 1) {
        indents_.reset();
      } else {
        // No level open; a known unit at level 0 counts as none.
        indents_.reset();
        context_->register_error(DMError(out.location, "unmatched right brace"));
      }
    }
    pending_newline_.reset();
    if (output_.empty()) return true;
    if (output_.size() == 1) {
      // One layout token goes first (the common case of a new line): it is handed out now and the
      // token read waits in its place. A layout token has no text, so only its punctuation and
      // location are copied back.
      LocatedToken& layout = output_.front();
      if (const auto* p = layout.token.get_if<lexer::Token::Punct>()) {
        const error::Location at = layout.location;
        const Punctuation kind = p->kind;
        layout = std::move(out);
        out.location = at;
        out.token.set_punct(kind);
      } else {
        std::swap(out, layout);
      }
      return true;
    }
    output_.push_back(std::move(out));
  }
}

}  // namespace quillet::indents
