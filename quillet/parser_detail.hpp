#pragma once

// What the parser's source files share and no caller needs: the nesting counter's guard, the
// optional expression and the separated-list reader.

#include "quillet/parser.hpp"

namespace quillet::parser {

/// Counts the levels one parsing operation adds to the parser's nesting depth and gives them back
/// when the operation returns, whichever way it returns.
class Parser::Nesting {
 public:
  explicit Nesting(Parser& parser) : parser_(parser) {}
  ~Nesting() { parser_.depth_ -= added_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

  /// Adds one level; false when that goes past MAX_NESTING_DEPTH.
  bool deeper() {
    ++parser_.depth_;
    ++added_;
    return parser_.depth_ <= MAX_NESTING_DEPTH;
  }

 private:
  Parser& parser_;
  std::size_t added_ = 0;
};

/// An optional expression: an error is handed on, no match is no expression.
inline std::expected<std::optional<ast::Expression>, error::DMError> optional_of(ParseOutcome<ast::Expression> e) {
  if (e.is_error()) return std::unexpected(std::move(e.error()));
  if (e.is_no_match()) return std::optional<ast::Expression>{};
  return std::optional<ast::Expression>(std::move(e.value()));
}

/// Items up to `terminator`, separated by `separator`; the opening token has been consumed. An
/// empty position ("(,", ",,") is skipped when `allow_empty`, else the parse error.
template <class Item>
ParseOutcome<Unit> Parser::separated(lexer::Punctuation separator, lexer::Punctuation terminator, bool allow_empty,
                                     Item&& item) {
  bool after_item = false;
  for (;;) {
    if (exact(terminator).has_value()) return Unit{};
    if (exact(separator).has_value()) {
      if (after_item) {
        after_item = false;
      } else if (!allow_empty) {
        return describe_parse_error();
      }
      continue;
    }
    if (after_item) return describe_parse_error();
    auto r = item();
    if (auto ok = require(r); !ok) return std::move(ok.error());
    after_item = true;
  }
}

}  // namespace quillet::parser
