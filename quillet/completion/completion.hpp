#pragma once

// Tree completion, the last stage of a load: the builder the parse filled becomes the finished
// object tree. Every type gets its parent type, then the var initialisers are folded into constants
// where the language allows it. It runs the constant folder, and sits above it.

#include "quillet/objtree/objtree.hpp"

namespace quillet::error {
class Context;
}

namespace quillet::completion {

/// Completes the tree: sets every parent type and, unless the parse hit a fatal error, folds the
/// initialisers. Every problem is registered on `context`.
objtree::ObjectTree finish(objtree::ObjectTreeBuilder&& builder, error::Context& context, bool had_fatal_error);

/// Folds the initialisers of every var of the tree that may be folded, in type order and var
/// order, registering each error on the context. `finish` runs it after the parent types.
void precompute_constants(objtree::ObjectTree& tree, error::Context& context);

}  // namespace quillet::completion
