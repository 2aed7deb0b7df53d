#pragma once

// The constant folder: one parsed DM expression becomes a `Constant`, or the `DMError` that says
// why it cannot. Tree completion folds every var initialiser through it (vars named on the way are
// folded on demand and stored in the tree), the preprocessor folds `#if` conditions, and map values
// are folded from text by `evaluate_str`. The folder returns its errors and never registers them.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "quillet/ast/ast.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/constants/constants.hpp"
#include "quillet/objtree/objtree.hpp"

namespace quillet::error {
class Context;
}

namespace quillet::constants {

/// The most folds nested inside one another while one expression is folded, counting the
/// initialisers of the vars it names that are folded on the way (each var taken on the way counts
/// VAR_REFERENCE_WEIGHT, for the frames of its lookup). The parser bounds one expression at
/// `ast::MAX_EXPRESSION_DEPTH`, but a chain of vars naming one another stacks their initialisers;
/// past this bound the fold fails instead of exhausting the loading thread's stack.
inline constexpr std::size_t MAX_FOLD_DEPTH = 2 * ast::MAX_EXPRESSION_DEPTH;

/// What one var taken on the way adds to the fold depth: its lookup and the nested folder cost
/// about as much stack as this many nested expressions.
inline constexpr std::size_t VAR_REFERENCE_WEIGHT = 4;

/// A fold result: the constant, or why there is none.
using FoldResult = std::expected<Constant, error::DMError>;

/// The result of `constant_ident_lookup` when it does not fail.
struct VarLookup {
  /// The var's constant (a copy; the tree keeps its own).
  struct Value {
    Constant constant;
  };
  /// The type holds no value of its own: the type to ask next (its parent type), or `None` when
  /// no type on the chain declares the var or there is no parent.
  struct Absent {
    objtree::NodeIndex next = objtree::NodeIndex::None;
  };
  std::variant<Value, Absent> value;
};

/// What the folder sees of the macros in force while it folds an `#if` condition: whether a name
/// is defined. The preprocessor's macro table is handed in through it by whoever decides the
/// conditions, so that the folder needs nothing of the preprocessor.
class DefinedNames {
 public:
  /// True when `name` is defined as a macro.
  virtual bool is_defined(std::string_view name) const = 0;

 protected:
  ~DefinedNames() = default;
};

/// Folds expressions into constants. Built in place by each caller for one fold; nested folds of
/// other vars build their own.
struct ConstantFolder {
  /// Read only by `fexists()`, for the path of the source file.
  const error::Context* context = nullptr;
  /// Present only while the environment is being completed; folded vars are stored in it.
  objtree::ObjectTree* tree = nullptr;
  /// Present only for `#if` conditions; `defined()` and `fexists()` fold only with it.
  const DefinedNames* defines = nullptr;
  /// Where every error of the fold is reported.
  error::Location location;
  /// The type in whose scope names are looked up; the root is the global scope.
  objtree::NodeIndex current_type = objtree::NodeIndex::Root;
  /// How deep the fold that built this folder was nested (0 for a caller's own fold); counted
  /// against MAX_FOLD_DEPTH.
  std::size_t depth = 0;
  /// Set for a fold that only reads the tree: the vars it names give the constants already stored
  /// in them, and a var that would have to be folded (or given its null) fails the fold. Such
  /// folds write nothing, so many may run at once over one tree.
  bool stored_only = false;

  /// Folds an expression. `type_hint` is the declared type path of the var being folded, when it
  /// names one: a bare `null` becomes a null of that type and `__IMPLIED_TYPE__` that type.
  [[nodiscard]] FoldResult expr(const ast::Expression& expression, const ast::TreePath* type_hint = nullptr);

  /// One binary operator on two folded operands; `location` is given to its error.
  [[nodiscard]] static FoldResult binary(error::Location location, Constant lhs, Constant rhs, ast::BinaryOp op);

  /// Applies one follow-up (unary operator, field of a typed null, `::` lookup) to a constant.
  [[nodiscard]] FoldResult follow(Constant value, const ast::Follow& follow_up);

  /// Folds one term: literals, names, type paths, `new`, `list()` and the constant calls.
  [[nodiscard]] FoldResult term(const ast::Term& term, const ast::TreePath* type_hint = nullptr);

  /// Folds call arguments into elements; `name = value` gives the key "name" unlooked-up.
  [[nodiscard]] std::expected<Elements, error::DMError> arguments(std::span<const ast::Expression> args);

  /// `sin`, `cos`, `arcsin`, `arccos`: one numeric argument, `f` applied in single precision.
  [[nodiscard]] FoldResult trig_op(std::span<const ast::Expression> args, float (*f)(float));

  /// The colour text of an `rgb()` call: "#rrggbb", or "#rrggbbaa" with an alpha.
  [[nodiscard]] std::expected<std::string, error::DMError> rgb(std::span<const ast::Expression> args);

  /// The value of a var for type `type`: from the nearest type at or above it with an entry of its
  /// own, folded on demand. Errors of the lookup are given the folder's location.
  [[nodiscard]] FoldResult recursive_lookup(objtree::NodeIndex type, std::string_view name, bool must_be_const);

  /// A `::name()` proc reference from type `type`: `type`'s path, "proc" or "verb" as declared,
  /// then the name.
  [[nodiscard]] static FoldResult proc_ref_lookup(const objtree::ObjectTree& tree, error::Location location,
                                                  objtree::NodeIndex type, std::string_view name);

  /// A type path as written in code, with its var block folded; relative paths are resolved
  /// against the tree from the current type.
  [[nodiscard]] std::expected<Pop, error::DMError> prefab(const ast::Prefab& prefab);

 private:
  [[nodiscard]] [[gnu::noinline]] FoldResult fold_base(const ast::Expression::Base& base,
                                                       const ast::TreePath* type_hint);
  [[nodiscard]] [[gnu::noinline]] FoldResult fold_followed(const ast::Expression::Base& base);
  [[nodiscard]] [[gnu::noinline]] FoldResult fold_binary(const ast::Expression::BinaryOp& op);
  [[nodiscard]] [[gnu::noinline]] FoldResult fold_ternary(const ast::Expression::TernaryOp& ternary,
                                                          const ast::TreePath* type_hint);
  [[nodiscard]] [[gnu::noinline]] FoldResult composite_term(const ast::Term& term);
  [[nodiscard]] [[gnu::noinline]] FoldResult other_term(const ast::Term& term, const ast::TreePath* type_hint);
  [[nodiscard]] [[gnu::noinline]] FoldResult call(const ast::Term::Call& call);
  [[nodiscard]] [[gnu::noinline]] std::expected<Element, error::DMError> named_argument(
      const ast::Expression::AssignOp& assign);
  [[gnu::cold, gnu::noinline]] FoldResult nested_too_deep() const;
  [[gnu::cold, gnu::noinline]] FoldResult assignment_error() const;
};

/// The value of var `name` for type `type`: its stored constant, or its initialiser folded now and
/// stored (a var without initialiser is the null of its declared type), or `Absent` when `type`
/// has no value of its own. Whether a var may be folded follows the nearest declaration at or
/// above `type`; with `must_be_const` only a var declared const is given. Errors are located at
/// the var's value; a failure stores nothing, so asking again folds again.
[[nodiscard]] std::expected<VarLookup, error::DMError> constant_ident_lookup(objtree::ObjectTree& tree,
                                                                             objtree::NodeIndex type,
                                                                             std::string_view name, bool must_be_const,
                                                                             const error::Context* context);

/// One DM value written as text (a map file's var value), lexed, parsed as one expression and
/// folded without an object tree; `location` is where the first byte stands. Text beyond the
/// token after the expression is the error "leftover: ". Builds and drops all it uses, so map
/// values may be evaluated on many threads at once.
[[nodiscard]] FoldResult evaluate_str(error::Location location, std::string_view text);

}  // namespace quillet::constants
