#pragma once

// What the parser's source files share and no caller needs: the nesting counter's guard.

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

}  // namespace quillet::parser
