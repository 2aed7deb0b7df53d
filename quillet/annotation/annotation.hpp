#pragma once

// Source-range annotations: what the preprocessor and the parser found over ranges of the source
// (a macro used or defined, an included path, a type path, a declaration, a call, a place where a
// path or a field was left unfinished), for tools that answer questions about positions in the
// source. The load never asks for them; a preprocessor or parser given a tree records into it.

#include <tsl/robin_map.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "interval_tree/tree.hpp"
#include "quillet/ast/ast.hpp"
#include "quillet/base/location.hpp"
#include "quillet/docs/docs.hpp"

namespace quillet::annotation {

/// The most annotations kept that start at one place of the source. A token starts a handful of
/// constructs, but every token of a macro expansion stands where the macro was used, so a macro
/// that expands to a million tokens would record millions of annotations there, many of them with
/// a whole path; past this many, what starts there is not recorded.
inline constexpr std::size_t MAX_ANNOTATIONS_AT_ONE_START = 64;

/// A path split at its separators; declarations put their flags and keywords among the segments.
using Segments = std::vector<std::string>;

/// A type path that keeps its separators.
using OperatorPath = std::vector<std::pair<ast::PathOp, std::string>>;

/// One annotation: one of its kinds, numbered from 0 in declaration order.
struct Annotation {
  /// The type whose block is declared.
  struct TreeBlock {
    Segments path;
  };
  /// A complete tree path, and whether it counts as absolute (parameters and locals always do).
  struct WholeTreePath {
    Segments path;
    bool absolute;
  };
  /// A prefab's type path.
  struct TypePath {
    OperatorPath path;
  };
  /// A variable declaration or override: type path, flags and name.
  struct Variable {
    Segments path;
  };
  /// A proc's header, with the index of its definition among the proc's values.
  struct ProcHeader {
    Segments path;
    std::size_t index;
  };
  /// A proc's body, with the same payload as its header.
  struct ProcBody {
    Segments path;
    std::size_t index;
  };
  /// A local variable, from its declaration to the end of its block.
  struct LocalVarScope {
    ast::VarType var_type;
    std::string name;
  };
  /// A name called with arguments.
  struct UnscopedCall {
    std::string name;
  };
  /// A name used without arguments.
  struct UnscopedVar {
    std::string name;
  };
  /// A name called after a follow operator, with the chain of names before it.
  struct ScopedCall {
    Segments context;
    std::string name;
  };
  /// A name read after a follow operator, with the chain of names before it.
  struct ScopedVar {
    Segments context;
    std::string name;
  };
  /// A ".." term: the call of the parent proc.
  struct ParentCall {};
  /// A "." standing alone as a term.
  struct DotTerm {};
  /// The position of an identifier within its sequence.
  struct SequenceIndex {
    std::size_t index;
  };
  /// The name after "#define".
  struct MacroDefinition {
    std::string name;
  };
  /// A macro used in the source: its name, where the definition in force stands, and its docs.
  struct MacroUse {
    std::string name;
    error::Location definition;
    std::shared_ptr<const docs::DocCollection> docs;
  };
  /// The file an "#include" reads.
  struct IncludePath {
    std::filesystem::path path;
  };
  /// The text of a resource literal.
  struct ResourceLiteral {
    std::string text;
  };
  /// A follow operator that no name follows, with the chain of names before it.
  struct IncompleteField {
    Segments context;
  };
  /// A type path's separator that no name follows: the path read so far and the separator.
  struct IncompleteTypePath {
    OperatorPath path;
    ast::PathOp op;
  };
  /// A tree path's separator that no name follows: the segments read so far.
  struct IncompleteTreePath {
    Segments path;
  };
  /// An argument list: the chain of names before the call, the name called, how many arguments.
  struct ProcArguments {
    Segments context;
    std::string name;
    std::size_t count;
  };
  /// The position of one argument within its call.
  struct ArgumentIndex {
    std::size_t index;
  };

  /// The kinds in tag order.
  using Variant = std::variant<TreeBlock, WholeTreePath, TypePath, Variable, ProcHeader, ProcBody, LocalVarScope,
                               UnscopedCall, UnscopedVar, ScopedCall, ScopedVar, ParentCall, DotTerm, SequenceIndex,
                               MacroDefinition, MacroUse, IncludePath, ResourceLiteral, IncompleteField,
                               IncompleteTypePath, IncompleteTreePath, ProcArguments, ArgumentIndex>;
  /// The kind held.
  Variant value;

  /// An annotation of one kind.
  template <ast::AlternativeOf<Variant> A>
  Annotation(A&& kind) : value(std::forward<A>(kind)) {}  // NOLINT: implicit on purpose

  /// The kind `A`, when it is the one held.
  template <class A>
  const A* get_if() const {
    return std::get_if<A>(&value);
  }
  /// The kind's number: its place in the declaration order, from 0.
  std::size_t tag() const { return value.index(); }
};

/// The name of the kind held ("MacroUse").
std::string_view kind_name(const Annotation& annotation);

/// `Kind` followed by the payload in parentheses, texts quoted: `MacroUse("A", 1:1:9, None)`.
/// Locations inside payloads print as file:line:column.
void debug_fmt(support::debug::Writer& w, const Annotation& annotation);

/// The location `columns` further along the same line; the column stops at its greatest value,
/// as the lexer's does.
error::Location columns_after(error::Location start, std::size_t columns);

/// A hash of locations whose every bit depends on the file, the line and the column: hash tables
/// keep the low bits of a hash, and most locations share their column with many others (every
/// line's first token stands at column 1).
struct LocationHash {
  std::size_t operator()(error::Location l) const {
    const std::uint64_t key = (std::uint64_t{l.file} << 48) | (std::uint64_t{l.line} << 16) | l.column;
    const std::uint64_t h = key * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

/// The annotations of a preprocess and parse, over inclusive location ranges, with how many were
/// inserted. Annotations over one range share a node, in insertion order.
class AnnotationTree {
 public:
  /// The tree node type.
  using Tree = interval_tree::tree::IntervalTree<error::Location, Annotation>;

  /// Records the annotation over the half-open range [start, end): stored as [start, end.pred()],
  /// also when that ends before it starts (an empty range). Nothing is recorded when
  /// MAX_ANNOTATIONS_AT_ONE_START annotations already start at `start`.
  void insert(error::Location start, error::Location end, Annotation annotation);

  /// True when an annotation starting at `start` would be recorded, so that a producer can leave
  /// one unbuilt that would not.
  bool has_room_at(error::Location start) const;

  /// How many annotations were inserted, those that joined an equal range included.
  std::size_t count() const { return count_; }

  /// The interval tree.
  const Tree& tree() const { return tree_; }

  /// Calls `visit(range, annotation)` for every annotation, ranges in order and each range's
  /// annotations in insertion order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    walk(tree_.root(), visit);
  }

 private:
  template <class Visit>
  static void walk(const Tree::Node* node, Visit& visit) {
    // The tree is balanced, so the recursion is as deep as the tree's height.
    if (node == nullptr) return;
    walk(node->left.get(), visit);
    for (const Annotation& a : node->values) visit(node->key, a);
    walk(node->right.get(), visit);
  }

  Tree tree_;
  std::size_t count_ = 0;
  // How many annotations start at each location that starts any.
  tsl::robin_map<error::Location, std::uint32_t, LocationHash> starts_;
};

}  // namespace quillet::annotation
