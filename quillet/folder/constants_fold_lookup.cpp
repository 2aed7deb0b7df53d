// The constant folder's names, proc references and type paths, resolved against the object tree,
// and the on-demand folding of var initialisers.

#include <fmt/format.h>

#include "quillet/folder/constants_fold.hpp"
#include "quillet/folder/constants_fold_detail.hpp"

namespace quillet::constants {

using detail::fail;
using objtree::NodeIndex;

namespace {

// The flags that decide how a var may be folded.
constexpr std::uint8_t FLAG_STATIC = ast::VarTypeFlags::STATIC;
constexpr std::uint8_t FLAG_CONST = ast::VarTypeFlags::CONST;
constexpr std::uint8_t FLAG_PROTECTED = ast::VarTypeFlags::PROTECTED;

// The errors of the lookups, out of line: the lookups are on the path of nested folds, whose
// frames are kept small.
[[gnu::cold, gnu::noinline]] std::unexpected<error::DMError> named_error(error::Location at, std::string_view what,
                                                                         std::string_view name) {
  std::string text(what);
  text += name;
  return detail::fail(at, std::move(text));
}

[[gnu::cold, gnu::noinline]] std::unexpected<error::DMError> no_tree_for(error::Location at, std::string_view name) {
  std::string message = "cannot reference variable ";
  support::debug::write_quoted(message, name);
  message += " in this context";
  return detail::fail(at, std::move(message));
}

// How deep a fold that reads only stored constants may nest. Such folds run on the pool's worker
// threads, whose stacks may be far smaller than the loading thread's, for which MAX_FOLD_DEPTH is
// set; an initialiser nested deeper fails here and is folded on the loading thread instead. Real
// initialisers nest a few levels, long chains of one operator a few dozen.
constexpr std::size_t STORED_ONLY_FOLD_DEPTH = 128;
static_assert(STORED_ONLY_FOLD_DEPTH < MAX_FOLD_DEPTH);

// The failure of a fold that may only read stored constants and met a var that has none; whoever
// asked for such a fold folds the var the ordinary way instead, so the text is never shown.
[[gnu::cold, gnu::noinline]] std::unexpected<error::DMError> not_stored(error::Location at) {
  return detail::fail(at, "not folded yet");
}

// Why a var with these flags may not be folded for this use (the start of the message, which the
// var's name ends), or nothing when it may.
std::optional<std::string_view> refusal(std::uint8_t flags, bool must_be_const) {
  if ((flags & FLAG_CONST) != 0) return std::nullopt;
  if ((flags & (FLAG_STATIC | FLAG_PROTECTED)) != 0) return "non-const-evaluable variable: ";
  if (must_be_const) return "non-const variable: ";
  return std::nullopt;
}

// Every type's var map is of one type, so a name's hash is taken once per lookup with that map's
// hasher and given to each map searched (one var is looked up in several maps up its parent
// chain, and again when its fold is marked and stored).
std::size_t name_hash(std::string_view name) { return objtree::NameMap<objtree::TypeVar>::hasher{}(name); }

// Clears a var's being-folded mark when its fold ends, however it ends. The var's value stays
// where it is: folds write only the constants and marks of var values, never the maps that hold
// them.
class EvaluatingMark {
 public:
  explicit EvaluatingMark(objtree::VarValue& value) : value_(value) { value_.evaluating = true; }
  ~EvaluatingMark() { value_.evaluating = false; }
  EvaluatingMark(const EvaluatingMark&) = delete;
  EvaluatingMark& operator=(const EvaluatingMark&) = delete;

 private:
  objtree::VarValue& value_;
};

// The nearest declaration of `name` on the chain from `type` up, with the name's hash.
const objtree::VarDeclaration* declaration_from(const objtree::ObjectTree& tree, NodeIndex type, std::string_view name,
                                                std::size_t hash) {
  const objtree::VarDeclaration* declaration = nullptr;
  detail::find_on_parent_chain(tree, type, [&](NodeIndex t) {
    const auto& vars = tree[t].vars;
    auto it = vars.find(name, hash);
    if (it == vars.end() || !it->second.declaration) return false;
    declaration = &*it->second.declaration;
    return true;
  });
  return declaration;
}

// The lookup of the value `value` that type `t0` gives var `name`, once the declaration in force
// is known (not null). With `copy_value` false the folded constant is only stored, and a found
// value is given as a placeholder null.
std::expected<VarLookup, error::DMError> lookup_entry(objtree::ObjectTree& tree, NodeIndex t0, std::string_view name,
                                                      objtree::VarValue& value,
                                                      const objtree::VarDeclaration& declaration, bool must_be_const,
                                                      const error::Context* context, std::size_t depth, bool copy_value,
                                                      bool stored_only) {
  const std::uint8_t flags = declaration.var_type.flags.bits;
  // The declaration stays in the tree while the value is folded.
  const ast::TreePath& declared_path = declaration.var_type.type_path;
  const error::Location at = value.location;

  // Read through a typed null, only a var declared const may be given, whatever has been folded
  // before; otherwise the answer would depend on the order in which types were completed.
  if (must_be_const) {
    if (auto why = refusal(flags, true)) return named_error(at, *why, name);
  }
  auto found = [copy_value](const Constant& c) {
    return copy_value ? VarLookup{VarLookup::Value{c}} : VarLookup{VarLookup::Value{Constant(Constant::Null{})}};
  };
  if (value.constant) return found(*value.constant);
  if (stored_only) return not_stored(at);
  if (!value.expression) {
    value.constant = Constant(Constant::Null{declared_path});
    return found(*value.constant);
  }
  if (value.evaluating) return named_error(at, "recursive constant reference: ", name);
  if (auto why = refusal(flags, must_be_const)) return named_error(at, *why, name);

  FoldResult folded = [&] {
    EvaluatingMark mark(value);
    ConstantFolder folder{
        .context = context, .tree = &tree, .defines = nullptr, .location = at, .current_type = t0, .depth = depth};
    // The initialiser stays in the tree: nested folds write only the constants and marks of var
    // values, never the expressions or the maps that hold them.
    return folder.expr(*value.expression, declared_path.empty() ? nullptr : &declared_path);
  }();
  if (!folded) return std::unexpected(std::move(folded.error()));
  if (!copy_value) {
    value.constant = std::move(*folded);
    return found(*value.constant);
  }
  value.constant = *folded;
  return VarLookup{VarLookup::Value{std::move(*folded)}};
}

// The lookup once the declaration in force is known (null for none): the value `t0` gives the
// var, or `Absent` with the type to ask next.
std::expected<VarLookup, error::DMError> lookup_declared(objtree::ObjectTree& tree, NodeIndex t0, std::string_view name,
                                                         const objtree::VarDeclaration* declaration, bool must_be_const,
                                                         const error::Context* context, std::size_t depth,
                                                         bool copy_value) {
  if (declaration == nullptr) return VarLookup{VarLookup::Absent{}};
  auto& own = tree[t0].vars;
  auto entry = own.find(name, name_hash(name));
  if (entry == own.end()) {
    NodeIndex parent = tree[t0].parent_type;
    return VarLookup{VarLookup::Absent{tree.contains(parent) ? parent : NodeIndex::None}};
  }
  return lookup_entry(tree, t0, name, entry.value().value, *declaration, must_be_const, context, depth, copy_value,
                      false);
}

}  // namespace

const objtree::VarDeclaration* detail::declaration_in_force(const objtree::ObjectTree& tree, NodeIndex type,
                                                            std::string_view name) {
  // The declaration in force is the nearest one at or above the type.
  return declaration_from(tree, type, name, name_hash(name));
}

std::expected<VarLookup, error::DMError> detail::fold_declared_var(objtree::ObjectTree& tree, NodeIndex type,
                                                                   std::string_view name, objtree::VarValue& value,
                                                                   const objtree::VarDeclaration* declaration,
                                                                   const error::Context* context) {
  if (declaration == nullptr) return VarLookup{VarLookup::Absent{}};
  return lookup_entry(tree, type, name, value, *declaration, false, context, 0, false, false);
}

FoldResult detail::fold_stored_only(objtree::ObjectTree& tree, NodeIndex type, const objtree::VarValue& value,
                                    const objtree::VarDeclaration& declaration, const error::Context* context) {
  if (!value.expression) return not_stored(value.location);
  const ast::TreePath& declared_path = declaration.var_type.type_path;
  ConstantFolder folder{.context = context,
                        .tree = &tree,
                        .defines = nullptr,
                        .location = value.location,
                        .current_type = type,
                        .depth = MAX_FOLD_DEPTH - STORED_ONLY_FOLD_DEPTH,
                        .stored_only = true};
  return folder.expr(*value.expression, declared_path.empty() ? nullptr : &declared_path);
}

std::expected<VarLookup, error::DMError> constant_ident_lookup(objtree::ObjectTree& tree, NodeIndex type,
                                                               std::string_view name, bool must_be_const,
                                                               const error::Context* context) {
  // Checks the index: an index out of range is an invariant violation.
  (void)tree[type];
  return lookup_declared(tree, type, name, detail::declaration_in_force(tree, type, name), must_be_const, context, 0,
                         true);
}

FoldResult ConstantFolder::recursive_lookup(NodeIndex type, std::string_view name, bool must_be_const) {
  if (tree == nullptr) return no_tree_for(location, name);
  (void)(*tree)[type];
  // The value comes from the nearest type with an entry of its own, and whether it may be folded
  // from the nearest declaration at or above that type: the types below it have no entry, so the
  // declaration in force is the same for all of them. One walk finds both.
  const std::size_t hash = name_hash(name);
  objtree::VarValue* value = nullptr;
  NodeIndex holder = detail::find_on_parent_chain(*tree, type, [&](NodeIndex t) {
    auto& vars = (*tree)[t].vars;
    auto it = vars.find(name, hash);
    if (it == vars.end()) return false;
    value = &it.value().value;
    return true;
  });
  const objtree::VarDeclaration* declaration =
      holder == NodeIndex::None ? nullptr : declaration_from(*tree, holder, name, hash);
  if (declaration == nullptr) return named_error(location, "unknown variable: ", name);
  auto found = lookup_entry(*tree, holder, name, *value, *declaration, must_be_const, context,
                            depth + VAR_REFERENCE_WEIGHT, true, stored_only);
  if (!found) {
    // An error raised inside another var's initialiser is reported where the name was used.
    found.error().set_location(location);
    return std::unexpected(std::move(found.error()));
  }
  return std::move(std::get<VarLookup::Value>(found->value).constant);
}

FoldResult ConstantFolder::proc_ref_lookup(const objtree::ObjectTree& tree, error::Location location, NodeIndex type,
                                           std::string_view name) {
  NodeIndex holder =
      detail::find_on_parent_chain(tree, type, [&](NodeIndex t) { return tree[t].procs.contains(name); });
  if (holder == NodeIndex::None) return named_error(location, "unknown proc: ", name);
  ast::TreePath path = detail::path_segments(tree, type);
  NodeIndex declarer = detail::find_on_parent_chain(tree, type, [&](NodeIndex t) {
    auto it = tree[t].procs.find(name);
    return it != tree[t].procs.end() && it->second.declaration.has_value();
  });
  if (declarer != NodeIndex::None) {
    path.emplace_back(ast::proc_decl_kind_text(tree[declarer].procs.find(name)->second.declaration->kind));
  }
  path.emplace_back(name);
  return Constant::prefab(std::move(path));
}

std::expected<Pop, error::DMError> ConstantFolder::prefab(const ast::Prefab& p) {
  Pop pop;
  for (const auto& [name, value_expr] : p.vars) {
    FoldResult value = expr(value_expr);
    if (!value) return std::unexpected(std::move(value.error()));
    // A name given twice keeps its first place and takes the later value.
    pop.vars.insert_or_assign(name.str(), std::move(*value));
  }

  bool absolute = true;
  for (const auto& segment : p.path) absolute = absolute && segment.first == ast::PathOp::Slash;
  if (absolute) {
    pop.path.reserve(p.path.size());
    for (const auto& segment : p.path) pop.path.push_back(segment.second);
    return pop;
  }

  const ast::FormatTypePath written{p.path};
  if (tree == nullptr) {
    return fail(location, fmt::format("cannot resolve relative type path without an object tree: {}", written));
  }
  auto unresolved = [&] {
    return fail(location, fmt::format("could not resolve {} relative to {}", written, tree->type_ref(current_type)));
  };

  objtree::TypeRef reached = p.path.front().first == ast::PathOp::Slash ? tree->root() : tree->type_ref(current_type);
  std::size_t i = 0;
  for (; i < p.path.size(); ++i) {
    const auto& [op, name] = p.path[i];
    if (ast::is_proc_keyword(name)) break;
    std::optional<objtree::TypeRef> next = reached.navigate(op, name);
    if (!next) return unresolved();
    reached = *next;
  }

  if (i == p.path.size()) {
    pop.path = detail::path_segments(*tree, reached.index());
  } else if (i + 1 == p.path.size()) {
    pop.path = detail::path_segments(*tree, reached.index());
    pop.path.push_back(p.path[i].second);
  } else {
    // "proc" or "verb" and a proc name: the path of the type that has the proc, nearest first;
    // whatever follows the proc name is not looked at.
    const std::string& proc = p.path[i + 1].second;
    NodeIndex holder = detail::find_on_parent_chain(*tree, reached.index(),
                                                    [&](NodeIndex t) { return (*tree)[t].procs.contains(proc); });
    if (holder == NodeIndex::None) return unresolved();
    pop.path = detail::path_segments(*tree, holder);
    pop.path.push_back(p.path[i].second);
    pop.path.push_back(proc);
  }
  return pop;
}

}  // namespace quillet::constants
