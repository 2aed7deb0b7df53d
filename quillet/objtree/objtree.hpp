#pragma once

// The object tree: every DM type path declared anywhere is one `Type`, with its own vars and procs,
// linked to the type that encloses it in the path and, once the tree is complete, to its parent
// type. The parser and the built-in declarations feed an `ObjectTreeBuilder`; tree completion turns
// it into the finished `ObjectTree`, which the map renderer only reads (from many threads at once,
// without locks).

#include <fmt/format.h>
#include <tsl/ordered_map.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quillet/ast/ast.hpp"
#include "quillet/ast/ast_statement.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/constants/constants.hpp"
#include "quillet/docs/docs.hpp"

namespace quillet::error {
class Context;
}

namespace quillet::objtree {

/// The position of a type in the tree's node list. 0 is the root; any value at or beyond the node
/// count means "no type", and `None` is the value stored for that.
enum class NodeIndex : std::uint32_t { Root = 0, None = 0xFFFFFFFF };

/// The position as a plain number.
constexpr std::uint32_t to_index(NodeIndex i) { return static_cast<std::uint32_t>(i); }

/// The room the environment's builder reserves in its node list: real games declare a few thousand
/// to ten thousand types, so the list rarely reallocates while they load.
inline constexpr std::size_t NODE_RESERVATION = 16384;

/// `parent_path_len` of the root, which has no enclosing path.
inline constexpr std::uint64_t NO_PARENT_PATH = std::numeric_limits<std::uint64_t>::max();

/// The declaration of a var on the type that declares it (under a var keyword).
struct VarDeclaration {
  /// The declared flags and type path.
  ast::VarType var_type;
  /// Where the declaration was written.
  error::Location location;
  std::uint32_t symbol_id = 0;
};

/// The value a type gives a var.
struct VarValue {
  /// Where the value was written.
  error::Location location;
  /// The initialiser as parsed; absent when none was written.
  std::optional<ast::Expression> expression;
  /// The folded value: filled by constant evaluation, or given directly for built-ins.
  std::optional<constants::Constant> constant;
  /// Set while constant evaluation folds this value, to detect recursive references.
  bool evaluating = false;
  /// The var's doc comments.
  docs::DocCollection docs;
};

/// One var entry of a type: its value, and its declaration where this type declares the var.
struct TypeVar {
  /// The value this type gives the var.
  VarValue value;
  /// Absent where this type only overrides a var declared elsewhere.
  std::optional<VarDeclaration> declaration;
};

/// One definition of a proc.
struct ProcValue {
  /// Where the definition was written.
  error::Location location;
  /// The parameters in order.
  std::vector<ast::Parameter> parameters;
  /// Empty when registered; the caller fills it.
  docs::DocCollection docs;
  /// The first token of the body and the parser's location after it; absent for built-ins.
  std::optional<std::pair<error::Location, error::Location>> body_range;
  /// The body's statements, read only in the parser's proc-body mode when the body parsed.
  std::optional<ast::Block> code;
};

/// The declaration of a proc on the type that declares it (under a proc or verb keyword).
struct ProcDeclaration {
  /// Proc or verb.
  ast::ProcDeclKind kind = ast::ProcDeclKind::Proc;
  /// The flags read with the proc path.
  ast::ProcFlags flags;
  /// The declared return type.
  ast::ProcReturnType return_type;
  /// Where the declaration was written.
  error::Location location;
  std::uint32_t symbol_id = 0;
};

/// One proc entry of a type: the definition first (when declared here), then the overrides in the
/// order met.
struct TypeProc {
  /// The definitions and overrides on this type.
  std::vector<ProcValue> values;
  /// Present where this type declares the proc.
  std::optional<ProcDeclaration> declaration;
};

/// Insertion-ordered maps keyed by owned names, looked up by views. The entries are kept in a
/// vector: an empty map allocates nothing (most of a game's types declare no procs, many no vars),
/// and an insertion may move the entries, so no reference into the map is held across one.
template <class V>
using NameMap = tsl::ordered_map<std::string, V, constants::TextHash, std::equal_to<>,
                                 std::allocator<std::pair<std::string, V>>, std::vector<std::pair<std::string, V>>>;

/// One DM type.
struct Type {
  /// The full type path ("/atom/movable"); empty for the root.
  std::string path;
  /// The length of the enclosing type's path: where the '/' before this type's name stands.
  std::uint64_t parent_path_len = NO_PARENT_PATH;
  /// The vars declared or overridden on this type, in order of first appearance.
  NameMap<TypeVar> vars;
  /// The procs defined on this type, in order of first appearance.
  NameMap<TypeProc> procs;
  /// The type's doc comments.
  docs::DocCollection docs;
  /// The most specific mention of this type.
  error::Location location;
  /// The path depth at that mention; a lower depth is more specific.
  std::uint64_t location_depth = 0;
  /// Child name (one path segment) to index, in byte order of the names.
  std::map<std::string, NodeIndex, std::less<>> children;
  /// The enclosing type in the path; the root for top-level types, none for the root.
  NodeIndex path_parent = NodeIndex::None;
  /// The parent type in the inheritance sense; none until tree completion sets it.
  NodeIndex parent_type = NodeIndex::None;
  /// 0 for the root.
  std::uint32_t symbol_id = 0;

  Type() = default;
  Type(const Type&) = default;
  Type& operator=(const Type&) = default;
  /// Moves without throwing, so that the node list moves its types when it grows instead of
  /// copying every one with all its vars and initialisers.
  Type(Type&&) noexcept = default;
  Type& operator=(Type&&) noexcept = default;

  /// The last path segment; empty for the root.
  std::string_view name() const;
  /// True for the root, the global scope.
  bool is_root() const { return path.empty(); }
};

static_assert(std::is_nothrow_move_constructible_v<Type>);

class ObjectTree;

/// A type together with its tree, for lookups that walk the tree. Owns nothing and lives no longer
/// than the tree.
class TypeRef {
 public:
  /// The type at `index`, which must be below the node count.
  TypeRef(const ObjectTree& tree, NodeIndex index);

  /// The tree the type belongs to.
  const ObjectTree& tree() const { return *tree_; }
  /// The type's index in the tree.
  NodeIndex index() const { return index_; }
  /// The type itself.
  const Type& get() const;
  /// The type itself.
  const Type& operator*() const { return get(); }
  /// The type's fields.
  const Type* operator->() const { return &get(); }
  /// True for the root.
  bool is_root() const { return index_ == NodeIndex::Root; }

  /// The parent type, when it is set and in range (never for the root or before completion).
  std::optional<TypeRef> parent_type() const;

  /// One step of a relative type path: '/' a direct child; '.' the nearest child of that name
  /// found climbing the enclosing path from this type up to the root; ':' a direct child, else
  /// the first match below in depth-first order with children in byte order of their names.
  std::optional<TypeRef> navigate(ast::PathOp op, std::string_view name) const;

  /// The same type of the same tree.
  friend bool operator==(const TypeRef& a, const TypeRef& b) { return a.tree_ == b.tree_ && a.index_ == b.index_; }

 private:
  const ObjectTree* tree_;
  NodeIndex index_;
};

/// The finished tree: types indexed by `NodeIndex` (creation order) and a map from full path to
/// index that does not hold the root.
class ObjectTree {
 public:
  /// A tree that holds only the root.
  ObjectTree() : ObjectTree(0) {}
  /// A tree that holds only the root, with room for `reserve` types.
  explicit ObjectTree(std::size_t reserve);

  /// The types in creation order; the root is entry 0.
  std::vector<Type> nodes;
  /// Full path to index, in byte order of the paths; the root is not in it.
  std::map<std::string, NodeIndex, std::less<>> path_index;

  /// The type at an index; an index out of range is an invariant violation ("node index out of
  /// range").
  const Type& operator[](NodeIndex index) const;
  Type& operator[](NodeIndex index);
  /// The number of types, the root included.
  std::size_t node_count() const { return nodes.size(); }
  /// True when an index names a type of this tree.
  bool contains(NodeIndex index) const { return to_index(index) < nodes.size(); }

  /// The root, the global scope.
  TypeRef root() const { return TypeRef(*this, NodeIndex::Root); }
  /// A reference to the type at an index, which must be in range.
  TypeRef type_ref(NodeIndex index) const { return TypeRef(*this, index); }

  /// The type of a full path the caller requires, or the error "type not found: " and the quoted
  /// path when the environment does not define it.
  [[nodiscard]] std::expected<TypeRef, error::DMError> expect(std::string_view path) const;

  /// The root for the empty text, else the type of that full path, when there is one.
  std::optional<TypeRef> find_type(std::string_view path) const;

  /// Walks from the root through the children by segment. A first segment "list" naming a type
  /// stops there (a typed list names the list type); an empty list gives the root.
  std::optional<TypeRef> find_by_segments(std::span<const std::string> segments) const;
};

/// What `register_proc` stored: how many values the proc held before, the value just stored
/// (valid until the proc's values change again) and its index among the proc's values.
struct RegisteredProc {
  std::size_t previous_count = 0;
  ProcValue* value = nullptr;
  std::size_t index = 0;
};

/// The object tree under construction, with the counter that hands out symbol ids (the root has 0;
/// each new type, var declaration and proc declaration takes the next one, in creation order).
class ObjectTreeBuilder {
 public:
  /// A tree holding only the root, with room reserved for NODE_RESERVATION types; the environment
  /// parse uses it.
  ObjectTreeBuilder();

  /// The same without the reservation, for the throw-away parsers of `#if` conditions and map
  /// values, which add no types and run on many threads at once.
  static ObjectTreeBuilder without_reservation();

  /// The tree under construction; constant evaluation during completion writes into it.
  ObjectTree& tree() { return tree_; }
  /// The tree under construction.
  const ObjectTree& tree() const { return tree_; }

  /// The symbol id the next declaration will take.
  std::uint32_t next_symbol_id() const { return symbol_counter_; }

  /// The child of `parent` named `name`, created when absent. When it exists and `depth` is lower
  /// than the depth recorded with it, its location and depth become the given ones.
  NodeIndex subtype_or_add(error::Location location, NodeIndex parent, std::string_view name, std::uint64_t depth);

  /// Sets a var on a type: an existing entry keeps its position and takes the new value, and the
  /// new declaration when one is given (else it keeps its own); otherwise a new entry is appended.
  void insert_var(NodeIndex type, std::string_view name, VarValue value, std::optional<VarDeclaration> declaration);

  /// Declares a var with its initial value; a second declaration replaces the first in place.
  void declare_var(NodeIndex type, std::string_view name, error::Location location, docs::DocCollection docs,
                   ast::VarType var_type, std::optional<ast::Expression> expression);

  /// Appends doc comments to a type.
  void extend_docs(NodeIndex type, const docs::DocCollection& docs);

  /// Adds a definition (`declaration` given: "proc" or "verb" in the path) or an override of a
  /// proc. A second declaration registers "duplicate definition of ..."; a declaration after an
  /// override registers the hint `override_precedes_definition` and goes to the front of the
  /// values. Never fails in this system; the caller fills the returned value's docs.
  [[nodiscard]] std::expected<RegisteredProc, error::DMError> register_proc(
      error::Context& context, error::Location location, NodeIndex type, std::string_view name,
      std::optional<ast::ProcDeclBuilder> declaration, std::vector<ast::Parameter> parameters,
      ast::ProcReturnType return_type, std::optional<std::pair<error::Location, error::Location>> body_range,
      std::optional<ast::Block> code = std::nullopt);

  /// Walks or creates the types of a built-in declaration path (segments from `it` to `end`),
  /// stopping at the first "var", "proc" or "verb" segment or at the last one. Gives the type and
  /// the segment reached, with `it` just after it; an empty path is the error "cannot register
  /// root path".
  template <class It>
  [[nodiscard]] std::expected<std::pair<NodeIndex, std::string_view>, error::DMError> get_from_path(
      It& it, It end, std::uint64_t depth);

  /// The tree as it stands, without completion (no parent types, nothing folded); tree
  /// completion (`completion::finish`) starts from it.
  ObjectTree into_tree() && { return std::move(tree_); }

 private:
  explicit ObjectTreeBuilder(std::size_t reserve) : tree_(reserve) {}
  std::uint32_t take_symbol_id() { return symbol_counter_++; }

  ObjectTree tree_;
  std::uint32_t symbol_counter_ = 1;
};

/// True for the segments that end the type part of a built-in declaration path.
constexpr bool is_decl_keyword(std::string_view segment) { return segment == "var" || ast::is_proc_keyword(segment); }

template <class It>
std::expected<std::pair<NodeIndex, std::string_view>, error::DMError> ObjectTreeBuilder::get_from_path(
    It& it, It end, std::uint64_t depth) {
  if (it == end) return std::unexpected(error::DMError(error::Location::builtins(), "cannot register root path"));
  std::string_view element = *it;
  ++it;
  NodeIndex current = NodeIndex::Root;
  if (is_decl_keyword(element)) return std::pair{current, element};
  while (it != end) {
    current = subtype_or_add(error::Location::builtins(), current, element, depth);
    element = *it;
    ++it;
    if (is_decl_keyword(element)) break;
  }
  return std::pair{current, element};
}

}  // namespace quillet::objtree

/// A type shows as its path, the root as "(global)".
template <>
struct fmt::formatter<quillet::objtree::TypeRef> : fmt::formatter<std::string_view> {
  auto format(const quillet::objtree::TypeRef& t, format_context& ctx) const {
    std::string_view path = t->path;
    return fmt::formatter<std::string_view>::format(path.empty() ? std::string_view("(global)") : path, ctx);
  }
};
