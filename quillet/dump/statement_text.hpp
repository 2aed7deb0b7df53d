#pragma once

// The dump's text form of proc bodies: one statement a line, nested blocks indented under the
// statement that holds them, each line led by the statement's location. Expressions are written
// source-like on one line, every operation inside another in parentheses, so that the tree's
// shape shows without its debug form's bulk: `x = (a + (b * c))`, `f(list(1, 2))[i].name`.

#include <string>

#include "quillet/ast/ast.hpp"
#include "quillet/ast/ast_statement.hpp"
#include "quillet/base/location.hpp"

namespace quillet::dump {

/// "file:line:column", or "-" for the default location.
std::string location_text(error::Location l);

/// An expression on one line, operations nested in it parenthesised.
std::string expression_text(const ast::Expression& e);

/// Appends each statement of `block` as lines indented by `indent` spaces, the blocks nested in
/// it two spaces further.
void write_block(std::string& out, const ast::Block& block, std::size_t indent);

}  // namespace quillet::dump
