#pragma once

// The statements of a proc body, as the proc-body mode of the parser reads them: a block is a list
// of located statements, and every compound statement owns the blocks nested in it. The tool
// itself never parses proc bodies; these types exist for the library's proc-body mode and for the
// proc values that carry its result.
//
// The parser bounds how deeply statements nest (as it bounds expressions), so the recursive
// copy and destruction of these trees stay within a worker's stack.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "quillet/ast/ast.hpp"
#include "quillet/base/location.hpp"
#include "support/box.hpp"

namespace quillet::ast {

struct Statement;

/// The statements of a proc body or of a compound statement, in source order; may be empty.
using Block = std::vector<Spanned<Statement>>;

/// One value of a switch arm's case list.
struct Case {
  /// A value the switched expression must equal.
  struct Exact {
    Expression value;
  };
  /// `lower to upper`.
  struct Range {
    Expression lower;
    Expression upper;
  };

  /// The alternatives in tag order.
  using Variant = std::variant<Exact, Range>;
  /// The alternative held.
  Variant value;

  /// A case of one alternative.
  template <AlternativeOf<Variant> A>
  Case(A&& alt) : value(std::forward<A>(alt)) {}  // NOLINT: implicit on purpose
};

/// How `set name ... value` binds: "=" or "in".
enum class SettingMode : std::uint8_t { Assign = 0, In = 1 };

/// One local variable declared with `var`.
struct VarStatement {
  /// Flags and type path; the input type of a local is always empty.
  VarType var_type;
  std::string name;
  /// The written initialiser, the list a bracket suffix implies, or none.
  std::optional<Expression> value;
};

/// `for (x in L)`, `for (var/T/x as I in L)`, `for (x)`.
struct ForListStatement {
  /// Present when the loop variable is declared with `var`.
  std::optional<VarType> var_type;
  Ident2 name;
  /// From an "as" clause.
  std::optional<InputType> input_type;
  /// Absent when no "in" clause is written.
  std::optional<Expression> in_list;
  Block block;
};

/// `for (var/k, v in L)`.
struct ForKeyValueStatement {
  std::optional<VarType> var_type;
  Ident2 key;
  Ident2 value;
  std::optional<Expression> in_list;
  Block block;
};

/// `for (x = a to b step c)` and `for (x in a to b)`.
struct ForRangeStatement {
  std::optional<VarType> var_type;
  Ident2 name;
  Expression start;
  Expression end;
  std::optional<Expression> step;
  Block block;
};

/// One statement of a proc body.
struct Statement {
  /// An expression evaluated for its effect.
  struct Expr {
    Expression expr;
  };
  /// `return` with or without a value.
  struct Return {
    std::optional<Expression> value;
  };
  /// `throw value`.
  struct Throw {
    Expression value;
  };
  /// `while (condition) block`.
  struct While {
    Expression condition;
    Block block;
  };
  /// `do block while (condition)`; the condition is located at its "(".
  struct DoWhile {
    Block block;
    support::Box<Spanned<Expression>> condition;
  };
  /// `if`, its `else if` arms in source order (at least one arm), and the optional `else`. Each
  /// condition is located at its "(".
  struct If {
    std::vector<std::pair<Spanned<Expression>, Block>> arms;
    std::optional<Block> else_arm;
  };
  /// `for ()`.
  struct ForInfinite {
    Block block;
  };
  /// `for (init; test; inc)` and `for (init, test, inc)`; each part may be missing.
  struct ForLoop {
    std::optional<support::Box<Statement>> init;
    std::optional<support::Box<Expression>> test;
    std::optional<support::Box<Statement>> inc;
    Block block;
  };
  /// A loop over a list's elements.
  struct ForList {
    support::Box<ForListStatement> loop;
  };
  /// A loop over an associative list's keys and values.
  struct ForKeyValue {
    support::Box<ForKeyValueStatement> loop;
  };
  /// A counted loop.
  struct ForRange {
    support::Box<ForRangeStatement> loop;
  };
  /// One local variable.
  struct Var {
    support::Box<VarStatement> var;
  };
  /// Two or more local variables declared in one statement.
  struct Vars {
    std::vector<VarStatement> vars;
  };
  /// `set name = value` or `set name in value`.
  struct Setting {
    Ident2 name;
    SettingMode mode;
    Expression value;
  };
  /// `spawn (delay) block`, the delay optional.
  struct Spawn {
    std::optional<Expression> delay;
    Block block;
  };
  /// `switch (input)` with its `if (...)` arms in source order and the optional `else`. Each arm's
  /// case list is located after the arm's block.
  struct Switch {
    support::Box<Expression> input;
    std::vector<std::pair<Spanned<std::vector<Case>>, Block>> cases;
    std::optional<Block> default_;
  };
  /// `try block catch (params) block`; the catch parameters' paths, without the absolute mark.
  struct TryCatch {
    Block try_block;
    std::vector<TreePath> catch_params;
    Block catch_block;
  };
  /// `continue` with an optional label.
  struct Continue {
    std::optional<std::string> label;
  };
  /// `break` with an optional label.
  struct Break {
    std::optional<std::string> label;
  };
  /// `goto label`.
  struct Goto {
    std::string label;
  };
  /// `name: block`.
  struct Label {
    std::string name;
    Block block;
  };
  /// `del value`.
  struct Del {
    Expression value;
  };
  /// `CRASH(value)`, the value optional.
  struct Crash {
    std::optional<Expression> value;
  };

  /// The alternatives in tag order.
  using Variant =
      std::variant<Expr, Return, Throw, While, DoWhile, If, ForInfinite, ForLoop, ForList, ForKeyValue, ForRange, Var,
                   Vars, Setting, Spawn, Switch, TryCatch, Continue, Break, Goto, Label, Del, Crash>;
  /// The alternative held.
  Variant value;

  /// A statement of one alternative.
  template <AlternativeOf<Variant> A>
  Statement(A&& alt) : value(std::forward<A>(alt)) {}  // NOLINT: implicit on purpose

  /// The alternative `A`, when it is the one held.
  template <class A>
  const A* get_if() const {
    return std::get_if<A>(&value);
  }
  /// The alternative `A`, when it is the one held.
  template <class A>
  A* get_if() {
    return std::get_if<A>(&value);
  }
  /// The alternative's number: its place in the declaration order, from 0.
  std::size_t tag() const { return value.index(); }
};

}  // namespace quillet::ast
