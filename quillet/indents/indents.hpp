#pragma once

// The indentation processor: between the preprocessor and the parser, it turns line breaks and
// leading blanks into the braces and semicolons that the parser reads.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "quillet/base/location.hpp"
#include "quillet/lexer/lexer_token.hpp"

namespace quillet::error {
class Context;
}

namespace quillet::indents {

/// Drops the layout tokens (Newline, Tab, Space) of its source and puts `;` between lines at the
/// same level, `{` when a line is one level deeper, and `}` for every level given up. Line breaks
/// inside parentheses mean nothing. At the end of input every open level is closed.
class IndentProcessor final : public lexer::TokenSource {
 public:
  /// A processor over an owned token source, normally the preprocessor.
  IndentProcessor(error::Context& context, std::unique_ptr<lexer::TokenSource> inner)
      : context_(&context), inner_(std::move(inner)) {
    // Only the number of blanks that start a line matters here.
    if (inner_) inner_->join_line_head_blanks();
  }

  std::optional<lexer::LocatedToken> next() override { return next_via_into(); }
  bool next_into(lexer::LocatedToken& out) override;

  /// The wrapped source, for what it recorded once the stream is read.
  lexer::TokenSource& inner() { return *inner_; }

 private:
  // The number of blanks that make one level, and the current depth. A unit of 0 means a brace
  // opened the block before any indented line chose the unit; the first indented line inside it
  // does.
  struct Indents {
    std::uint64_t unit;
    std::uint64_t level;
  };

  void queue_layout(lexer::Punctuation p, std::uint64_t count, error::Location at);
  void indent(std::uint64_t spaces, const lexer::LocatedToken& current);
  void at_end();
  // What the first round of `next_into` left to the general loop: nothing read yet, a token read
  // and not yet handled, or the end of the source met.
  enum class Read : std::uint8_t { Nothing, Token, Ended };
  bool next_into_loop(lexer::LocatedToken& out, Read read);

  error::Context* context_;
  std::unique_ptr<lexer::TokenSource> inner_;
  std::optional<Indents> indents_;
  std::optional<std::uint64_t> current_spaces_;
  lexer::TokenQueue output_;
  error::Location last_location_;
  std::uint64_t parentheses_ = 0;
  std::optional<error::Location> pending_newline_;
  bool eof_done_ = false;
};

}  // namespace quillet::indents
