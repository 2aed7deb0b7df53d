#pragma once

// What the parser's source files share and no caller needs: the nesting counter's guard, the
// guard of the shared operand stacks, the optional expression and the separated-list reader.

#include "quillet/parser/parser.hpp"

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

/// The operands and operators of the chains that `expression_part` has open, and the arguments
/// of the lists that `arguments` is reading, kept on the parser's stacks (each call above the
/// entries of the calls it runs in) so that neither takes an allocation of its own; the entries
/// a call made go when it returns, however it returns.
class Parser::ChainFrame {
 public:
  explicit ChainFrame(Parser& parser)
      : parser_(parser), operands_(parser.chain_operands_.size()), ops_(parser.chain_ops_.size()) {}
  ~ChainFrame() {
    std::vector<ast::Expression>& operands = parser_.chain_operands_;
    operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(operands_), operands.end());
    parser_.chain_ops_.resize(ops_);
  }
  ChainFrame(const ChainFrame&) = delete;
  ChainFrame& operator=(const ChainFrame&) = delete;

  /// The position of this call's first operand and first operator on the stacks.
  std::size_t operands() const { return operands_; }
  std::size_t ops() const { return ops_; }

 private:
  Parser& parser_;
  std::size_t operands_;
  std::size_t ops_;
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
