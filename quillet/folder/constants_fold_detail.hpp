#pragma once

// Helpers shared by the source files of the constant folder, and the var lookups that tree
// completion (above the folder) folds every initialiser through.

#include <expected>
#include <string>
#include <string_view>

#include "quillet/ast/ast.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/folder/constants_fold.hpp"
#include "quillet/objtree/objtree.hpp"

namespace quillet::constants::detail {

/// An error result of a fold: severity error, no notes, no id. Kept out of line so that the
/// frames of the recursive fold functions stay small.
[[gnu::cold, gnu::noinline]] std::unexpected<error::DMError> fail(error::Location location, std::string description);

/// A full type path split at '/', empty pieces dropped: "/obj/item" gives "obj", "item"; the
/// root's empty path gives no segments.
ast::TreePath split_type_path(std::string_view path);

/// The declaration of var `name` in force for `type`: the nearest one on the type and its parent
/// chain, or null.
const objtree::VarDeclaration* declaration_in_force(const objtree::ObjectTree& tree, objtree::NodeIndex type,
                                                    std::string_view name);

/// `constant_ident_lookup` without `must_be_const`, for tree completion: `value` is the one `type`
/// gives var `name`, the declaration in force is given (as `declaration_in_force` finds it), and
/// the folded constant is only stored in the tree; a value found is given as a placeholder null.
[[nodiscard]] std::expected<VarLookup, error::DMError> fold_declared_var(objtree::ObjectTree& tree,
                                                                         objtree::NodeIndex type, std::string_view name,
                                                                         objtree::VarValue& value,
                                                                         const objtree::VarDeclaration* declaration,
                                                                         const error::Context* context);

/// The initialiser of `value`, the one `type` gives a var whose declaration in force is
/// `declaration`, folded as `fold_declared_var` folds it but reading only the constants already
/// stored (`ConstantFolder::stored_only`): the tree is not written, so types may be folded this
/// way on many threads at once, and it nests no deeper than a small stack allows. Where the fold
/// succeeds, `fold_declared_var` would give the same
/// constant; where it fails, only `fold_declared_var` says what the fold gives.
[[nodiscard]] FoldResult fold_stored_only(objtree::ObjectTree& tree, objtree::NodeIndex type,
                                          const objtree::VarValue& value, const objtree::VarDeclaration& declaration,
                                          const error::Context* context);

/// The segments of a type's own path.
inline ast::TreePath path_segments(const objtree::ObjectTree& tree, objtree::NodeIndex type) {
  return split_type_path(tree[type].path);
}

/// Walks a type and its parent types, nearest first, calling `visit(index)` until it returns
/// true; gives the index it stopped at, or `None` when the chain ended. The walk takes at most as
/// many steps as the tree has types, so a parent chain that loops (possible before completion has
/// broken cycles) ends like a chain without parent.
template <class Visit>
objtree::NodeIndex find_on_parent_chain(const objtree::ObjectTree& tree, objtree::NodeIndex start, Visit visit) {
  objtree::NodeIndex t = start;
  for (std::size_t steps = 0; tree.contains(t) && steps < tree.node_count(); ++steps) {
    if (visit(t)) return t;
    t = tree[t].parent_type;
  }
  return objtree::NodeIndex::None;
}

}  // namespace quillet::constants::detail
