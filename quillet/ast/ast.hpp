#pragma once

// The syntax tree that the parser builds and that the object tree, the built-in declarations and
// the constant folder read: expressions with their terms and follow-ups, the operator enumerations,
// type paths written in code, and the declaration-side records (var types and flags, input types,
// parameters, proc kinds). Every node owns its children; nothing is shared and there are no parent
// links. Copying a node copies the whole subtree (`support::Box` deep-copies).
//
// Trees are built and printed on many threads at once: nothing here keeps mutable static state.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "quillet/base/location.hpp"
#include "support/box.hpp"
#include "support/debug_form.hpp"

namespace quillet::ast {

/// The deepest syntax tree the parser builds: the most `Expression` nodes on one path from the root
/// of an expression to a leaf (parentheses, operands, arguments, arms, list elements and var-block
/// values each add one). Deeper input is a parse error, so the recursive operations on trees
/// (copy, destruction, printing, `nameof`, folding) stay within the stacks of the worker threads
/// that parse and fold map values.
inline constexpr std::size_t MAX_EXPRESSION_DEPTH = 2000;

namespace detail {
template <class A, class Variant>
struct is_alternative;
template <class A, class... Ts>
struct is_alternative<A, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<A, Ts> || ...)> {};
}  // namespace detail

/// True when `A` is one of the alternatives of `Variant`; gates the converting constructors.
template <class A, class Variant>
concept AlternativeOf = detail::is_alternative<std::remove_cvref_t<A>, Variant>::value;

// ---------------------------------------------------------------------------------------------
// Operators and small records

/// A unary operator. Prefix operators are written before the operand, `PostIncr` and `PostDecr`
/// after it.
enum class UnaryOp : std::uint8_t {
  Neg = 0,
  Not = 1,
  BitNot = 2,
  PreIncr = 3,
  PostIncr = 4,
  PreDecr = 5,
  PostDecr = 6,
  Reference = 7,
  Dereference = 8,
};

/// A binary operator, numbered from 0 in the order of operators.def; `To` joins the two ends of a
/// range (`x in 1 to 10`).
enum class BinaryOp : std::uint8_t {
#define QUILLET_BINARY_OP(op, text, level, token) op,
#define QUILLET_RANGE_OP(op, text) op,
#include "quillet/ast/operators.def"
};

/// The number of binary operators.
inline constexpr std::size_t BINARY_OP_COUNT = 0
#define QUILLET_BINARY_OP(op, text, level, token) +1
#define QUILLET_RANGE_OP(op, text) +1
#include "quillet/ast/operators.def"
    ;

/// An assignment operator, numbered from 0 in the order of operators.def.
enum class AssignOp : std::uint8_t {
#define QUILLET_ASSIGN_OP(op, token) op,
#include "quillet/ast/operators.def"
};

/// The separator written before a type-path segment: "/", "." or ":".
enum class PathOp : std::uint8_t { Slash = 0, Dot = 1, Colon = 2 };

/// An index written `[i]` (Normal) or `?[i]` (Safe).
enum class IndexAccess : std::uint8_t { Normal = 0, Safe = 1 };

/// The operator of a field access or member call: `.`, `:`, `?.`, `?:`, `::`.
enum class MemberAccess : std::uint8_t { Dot = 0, Colon = 1, SafeDot = 2, SafeColon = 3, Scope = 4 };

/// The name of an operator as its debug form shows it ("Neg", "Add", "AssignInto", "Slash", ...).
std::string_view debug_name(UnaryOp op);
std::string_view debug_name(BinaryOp op);
std::string_view debug_name(AssignOp op);
std::string_view debug_name(PathOp op);
std::string_view debug_name(IndexAccess access);
std::string_view debug_name(MemberAccess access);

/// The source spelling of an operator ("-", "++", "<=>", "to", "/", ...).
std::string_view spelling(UnaryOp op);
std::string_view spelling(BinaryOp op);
std::string_view spelling(PathOp op);

/// True for the two operators written after their operand.
constexpr bool is_postfix(UnaryOp op) { return op == UnaryOp::PostIncr || op == UnaryOp::PostDecr; }

/// The debug form of an operator or access kind: its name.
void debug_fmt(support::debug::Writer& w, UnaryOp op);
void debug_fmt(support::debug::Writer& w, BinaryOp op);
void debug_fmt(support::debug::Writer& w, AssignOp op);
void debug_fmt(support::debug::Writer& w, PathOp op);
void debug_fmt(support::debug::Writer& w, IndexAccess access);
void debug_fmt(support::debug::Writer& w, MemberAccess access);

/// An owned, immutable name inside the tree (follow-up names, call names, var-block names).
class Ident2 {
 public:
  /// The empty name.
  Ident2() = default;
  /// A name holding a copy of the text.
  Ident2(std::string text) : text_(std::move(text)) {}  // NOLINT: implicit on purpose
  Ident2(std::string_view text) : text_(text) {}        // NOLINT
  Ident2(const char* text) : text_(text) {}             // NOLINT

  /// The text.
  std::string_view view() const { return text_; }
  /// The text as an owned string.
  const std::string& str() const { return text_; }
  /// True for the empty name.
  bool empty() const { return text_.empty(); }

  /// Byte-equal texts.
  friend bool operator==(const Ident2&, const Ident2&) = default;
  /// Byte-equal to a text.
  friend bool operator==(const Ident2& a, std::string_view b) { return a.text_ == b; }

 private:
  std::string text_;
};

/// The debug form of a name: the quoted text.
void debug_fmt(support::debug::Writer& w, const Ident2& ident);

/// An element of the tree with the location where it starts.
template <class T>
struct Spanned {
  error::Location location;
  T elem;
};

/// `Spanned { location: ..., elem: ... }`.
template <class T>
void debug_fmt(support::debug::Writer& w, const Spanned<T>& s) {
  w.record("Spanned").field("location", s.location).field("elem", s.elem).finish();
}

// ---------------------------------------------------------------------------------------------
// Input types (needed by terms)

/// A set of DM input-type flags (`as num|text`).
struct InputType {
  std::uint32_t bits = 0;

  static constexpr std::uint32_t MOB = 0x1;
  static constexpr std::uint32_t OBJ = 0x2;
  static constexpr std::uint32_t TEXT = 0x4;
  static constexpr std::uint32_t NUM = 0x8;
  static constexpr std::uint32_t FILE = 0x10;
  static constexpr std::uint32_t TURF = 0x20;
  static constexpr std::uint32_t KEY = 0x40;
  /// The flag spelt "null" (NULL is a C macro, hence the underscore).
  static constexpr std::uint32_t NULL_ = 0x80;
  static constexpr std::uint32_t AREA = 0x100;
  static constexpr std::uint32_t ICON = 0x200;
  static constexpr std::uint32_t SOUND = 0x400;
  static constexpr std::uint32_t MESSAGE = 0x800;
  static constexpr std::uint32_t ANYTHING = 0x1000;
  static constexpr std::uint32_t PASSWORD = 0x8000;
  static constexpr std::uint32_t COMMAND_TEXT = 0x10000;
  static constexpr std::uint32_t COLOR = 0x20000;
  static constexpr std::uint32_t LIST = 0x80000000;
  static constexpr std::uint32_t MOVABLE = MOB | OBJ;
  static constexpr std::uint32_t ATOM = MOB | OBJ | TURF | AREA;
  /// The bits that no keyword names.
  static constexpr std::uint32_t UNNAMED_MASK = 0x7FFC6000;

  /// The bits of one lower-case keyword ("mob", "movable", "atom", ...), or nothing for any other
  /// text; the caller reports the bad word.
  static std::optional<InputType> from_str(std::string_view keyword);

  /// True when every bit of `flags` is set.
  constexpr bool contains(std::uint32_t flags) const { return (bits & flags) == flags; }
  /// True for the empty set.
  constexpr bool is_empty() const { return bits == 0; }

  /// The union of two sets.
  friend constexpr InputType operator|(InputType a, InputType b) { return InputType{a.bits | b.bits}; }
  /// Adds the flags of another set.
  constexpr InputType& operator|=(InputType other) {
    bits |= other.bits;
    return *this;
  }
  /// The same bits.
  friend bool operator==(const InputType&, const InputType&) = default;
};

/// The flag names joined by " | " ("MOB | OBJ | MOVABLE"), unnamed bits as one hexadecimal
/// number, "(empty)" for no bits; written bare.
void debug_fmt(support::debug::Writer& w, InputType input_type);

// ---------------------------------------------------------------------------------------------
// Expressions

struct Expression;
struct Prefab;
struct MiniExpr;

/// A list of call arguments; a named argument `name = value` is an `AssignOp` expression.
using Args = std::vector<Expression>;

/// A follow-up applied to a term's value: index, field, call, unary operator, static field or
/// proc reference.
struct Follow {
  /// `[index]` or `?[index]`.
  struct Index {
    IndexAccess kind;
    support::Box<Expression> index;
  };
  /// `.name`, `:name`, `?.name`, `?:name`.
  struct Field {
    MemberAccess kind;
    Ident2 name;
  };
  /// `.name(args)` and the other member-call forms.
  struct Call {
    MemberAccess kind;
    Ident2 name;
    Args args;
  };
  /// A unary operator, prefix or postfix.
  struct Unary {
    UnaryOp op;
  };
  /// `::name`.
  struct StaticField {
    Ident2 name;
  };
  /// `::name(...)`; the arguments are not kept.
  struct ProcReference {
    Ident2 name;
  };

  /// The alternatives in tag order.
  using Variant = std::variant<Index, Field, Call, Unary, StaticField, ProcReference>;
  /// The alternative held.
  Variant value;

  /// A follow-up of one alternative.
  template <AlternativeOf<Variant> A>
  Follow(A&& alt) : value(std::forward<A>(alt)) {}  // NOLINT: implicit on purpose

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

/// One DM term.
struct Term {
  /// `null`, and what `()` stands for.
  struct Null {};
  /// An integer literal.
  struct Int {
    std::int32_t value;
  };
  /// A number literal that is a float.
  struct Float {
    float value;
  };
  /// An identifier.
  struct Ident {
    std::string name;
  };
  /// A string literal without embedded expressions.
  struct String {
    std::string text;
  };
  /// A file name in single quotes.
  struct Resource {
    std::string path;
  };
  /// `as(...)`.
  struct As {
    InputType input_type;
  };
  // The keywords `__PROC__`, `__TYPE__` and `__IMPLIED_TYPE__`; identifiers with two leading
  // underscores are reserved in C++, so the alternatives carry other names and the debug form
  // shows the keywords.
  struct ProcMacro {};
  struct TypeMacro {};
  struct ImpliedTypeMacro {};
  /// A parenthesised expression.
  struct Expr {
    support::Box<Expression> expr;
  };
  /// A type path with an optional var block.
  struct Prefab {
    support::Box<ast::Prefab> prefab;
  };
  /// The text before the first embedding, then each embedding (optional) with the text after it.
  struct InterpString {
    std::string first;
    std::vector<std::pair<std::optional<Expression>, std::string>> parts;
  };
  /// `name(args)`.
  struct Call {
    Ident2 name;
    Args args;
  };
  /// `.(args)`.
  struct SelfCall {
    Args args;
  };
  /// `..(args)`.
  struct ParentCall {
    Args args;
  };
  /// `new` without a type, with or without an argument list.
  struct NewImplicit {
    std::optional<Args> args;
  };
  /// `new /path(args)`.
  struct NewPrefab {
    support::Box<ast::Prefab> prefab;
    std::optional<Args> args;
  };
  /// `new` of a type held in a variable or field chain.
  struct NewMiniExpr {
    support::Box<MiniExpr> expr;
    std::optional<Args> args;
  };
  /// `list(...)` and `alist(...)`.
  struct List {
    Args args;
  };
  /// `input(args) as type in list`.
  struct Input {
    Args args;
    std::optional<InputType> input_type;
    std::optional<support::Box<Expression>> in_list;
  };
  /// `locate(args) in list`.
  struct Locate {
    Args args;
    std::optional<support::Box<Expression>> in_list;
  };
  /// `pick(...)`: each entry's optional weight and its value.
  struct Pick {
    std::vector<std::pair<std::optional<Expression>, Expression>> entries;
  };
  /// `call(target args)(args)`.
  struct DynamicCall {
    Args target;
    Args args;
  };
  /// `call_ext(library, function)(args)`; no library when only one expression is written.
  struct ExternalCall {
    std::optional<support::Box<Expression>> library;
    support::Box<Expression> function;
    Args args;
  };
  /// `::name` at the start of a term.
  struct GlobalIdent {
    Ident2 name;
  };
  /// `::name(args)` at the start of a term.
  struct GlobalCall {
    Ident2 name;
    Args args;
  };

  /// The alternatives in tag order.
  using Variant =
      std::variant<Null, Int, Float, Ident, String, Resource, As, ProcMacro, TypeMacro, ImpliedTypeMacro, Expr, Prefab,
                   InterpString, Call, SelfCall, ParentCall, NewImplicit, NewPrefab, NewMiniExpr, List, Input, Locate,
                   Pick, DynamicCall, ExternalCall, GlobalIdent, GlobalCall>;
  /// The alternative held.
  Variant value;

  /// A term of one alternative.
  template <AlternativeOf<Variant> A>
  Term(A&& alt) : value(std::forward<A>(alt)) {}  // NOLINT: implicit on purpose

  /// The term an expression stands for: a `Base` without follow-ups gives its own term, with any
  /// depth of parentheses removed; anything else becomes an `Expr` term holding it unchanged.
  explicit Term(Expression&& expr);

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

/// A type path as written in code, with its optional var block.
struct Prefab {
  /// One (separator, name) pair per segment: `/obj/item` is [(Slash, "obj"), (Slash, "item")].
  std::vector<std::pair<PathOp, std::string>> path;
  /// The `{name = value; ...}` block in source order; empty when there is none.
  std::vector<std::pair<Ident2, Expression>> vars;
};

/// One step of a `MiniExpr`.
struct Field {
  MemberAccess kind;
  Ident2 ident;
};

/// The target of `new` when it is not a written type path: an identifier and a field chain.
struct MiniExpr {
  Ident2 ident;
  std::vector<Field> fields;
};

/// A parsed expression: a term with follow-ups, or a binary, assignment or ternary operation.
struct Expression {
  /// A term followed by its follow-ups, applied in list order. Prefix operators are stored after
  /// the postfix follow-ups, the one nearest the term first.
  struct Base {
    support::Box<Spanned<Term>> term;
    std::vector<Spanned<Follow>> follow;
  };
  /// `lhs op rhs`.
  struct BinaryOp {
    ast::BinaryOp op;
    support::Box<Expression> lhs;
    support::Box<Expression> rhs;
  };
  /// `lhs op= rhs`, and a named argument `name = value`.
  struct AssignOp {
    ast::AssignOp op;
    support::Box<Expression> lhs;
    support::Box<Expression> rhs;
  };
  /// `cond ? if_ : else_`.
  struct TernaryOp {
    support::Box<Expression> cond;
    support::Box<Expression> if_;
    support::Box<Expression> else_;
  };

  /// The alternatives in tag order.
  using Variant = std::variant<Base, BinaryOp, AssignOp, TernaryOp>;
  /// The alternative held.
  Variant value;

  /// An expression of one alternative.
  template <AlternativeOf<Variant> A>
  Expression(A&& alt) : value(std::forward<A>(alt)) {}  // NOLINT: implicit on purpose

  /// A `Base` expression of one term at `location`, with the given follow-ups.
  static Expression base(error::Location location, Term term, std::vector<Spanned<Follow>> follow = {});

  /// The name this expression stands for, borrowed from it: with follow-ups, the name of the last
  /// one when it is a field, static field or proc reference; without, the identifier of an
  /// `Ident` or `GlobalIdent` term, `nameof` of a parenthesised expression, or the last segment of
  /// a prefab without vars. Nothing for every other shape.
  std::optional<std::string_view> nameof() const;

  /// The bare term of a `Base` without follow-ups (parentheses kept), else nothing; consumes the
  /// expression either way.
  std::optional<Term> into_term() &&;

  /// A deep copy that shares nothing with this expression.
  Expression clone() const { return *this; }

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

/// The debug forms: each alternative's name with its fields, in declared order.
void debug_fmt(support::debug::Writer& w, const Follow& follow);
void debug_fmt(support::debug::Writer& w, const Term& term);
void debug_fmt(support::debug::Writer& w, const Prefab& prefab);
void debug_fmt(support::debug::Writer& w, const Field& field);
void debug_fmt(support::debug::Writer& w, const MiniExpr& mini);
void debug_fmt(support::debug::Writer& w, const Expression& expr);

// ---------------------------------------------------------------------------------------------
// Declarations

/// A type path as segment texts without separators; the root is the empty list.
using TreePath = std::vector<std::string>;

/// The flags of a var declaration, from the leading keywords of its path.
struct VarTypeFlags {
  std::uint8_t bits = 0;

  /// "global" and "static".
  static constexpr std::uint8_t STATIC = 0x01;
  /// "const".
  static constexpr std::uint8_t CONST = 0x04;
  /// "tmp".
  static constexpr std::uint8_t TMP = 0x08;
  /// "final" and "Vantrel_final".
  static constexpr std::uint8_t FINAL = 0x10;
  /// "Vantrel_private".
  static constexpr std::uint8_t PRIVATE = 0x20;
  /// "Vantrel_protected".
  static constexpr std::uint8_t PROTECTED = 0x40;

  /// The flag of one keyword (exact, case-sensitive), or nothing for any other text.
  static std::optional<VarTypeFlags> from_name(std::string_view name);

  /// Tests of single flags.
  constexpr bool is_static() const { return (bits & STATIC) != 0; }
  constexpr bool is_const() const { return (bits & CONST) != 0; }
  constexpr bool is_tmp() const { return (bits & TMP) != 0; }
  constexpr bool is_final() const { return (bits & FINAL) != 0; }
  constexpr bool is_private() const { return (bits & PRIVATE) != 0; }
  constexpr bool is_protected() const { return (bits & PROTECTED) != 0; }

  /// The union of two sets.
  friend constexpr VarTypeFlags operator|(VarTypeFlags a, VarTypeFlags b) {
    return VarTypeFlags{static_cast<std::uint8_t>(a.bits | b.bits)};
  }
  /// Adds the flags of another set.
  constexpr VarTypeFlags& operator|=(VarTypeFlags other) {
    bits = static_cast<std::uint8_t>(bits | other.bits);
    return *this;
  }
  /// The same bits.
  friend bool operator==(const VarTypeFlags&, const VarTypeFlags&) = default;
};

/// The declared type of a var or parameter.
struct VarType {
  /// The flags of the leading keywords.
  VarTypeFlags flags;
  /// Starts with "list" when the var was declared with a bracket suffix.
  TreePath type_path;
  /// The empty set when no as-clause was given.
  InputType input_type;

  /// Field by field.
  friend bool operator==(const VarType&, const VarType&) = default;
};

/// The bracket pairs written after a var's name, in source order: each the optional size inside
/// (absent for `[]`). Empty when there is no suffix.
struct VarSuffix {
  std::vector<std::optional<Expression>> dimensions;

  /// The initialiser the suffix implies: `new /list(s1, s2, ...)` of the sizes given, located at
  /// the default location; nothing when no size is given.
  std::optional<Expression> into_initializer() &&;
};

/// A var type while its declaration is being read.
struct VarTypeBuilder {
  /// The flags read so far.
  VarTypeFlags flags;
  /// The type path read so far.
  std::vector<std::string> type_path;
  /// The as-clause, when one was read.
  std::optional<InputType> input_type;

  /// The leading flag keywords become flags; from the first other segment on, every segment
  /// (later keywords included) is the type path. The input type is left absent.
  static VarTypeBuilder from_segments(std::vector<std::string> segments);
  /// `from_segments` that moves the texts out of `segments` and leaves the list (emptied) with
  /// its storage, so that a reader may use it again.
  static VarTypeBuilder taking_segments(std::vector<std::string>& segments);

  /// Puts "list" in front of the type path when the suffix has any bracket pair.
  void suffix(const VarSuffix& suffix);

  /// The finished var type; no input type becomes the empty set.
  VarType build() &&;
};

/// One proc parameter.
struct Parameter {
  VarType var_type;
  std::string name;
  std::optional<Expression> default_;
  /// From the parameter's as-clause.
  std::optional<InputType> input_type;
  /// From the parameter's in-clause.
  std::optional<Expression> in_list;
  error::Location location;

  /// A parameter that has only a name, as built-in procs have: empty var type, no default, no
  /// input type, no in-list, the default location.
  static Parameter named(std::string name);
};

/// A proc declared under "proc" or under "verb".
enum class ProcDeclKind : std::uint8_t { Proc = 0, Verb = 1 };

/// `Proc` for "proc", `Verb` for "verb", nothing otherwise (case-sensitive).
constexpr std::optional<ProcDeclKind> proc_decl_kind_from_name(std::string_view name) {
  if (name == "proc") return ProcDeclKind::Proc;
  if (name == "verb") return ProcDeclKind::Verb;
  return std::nullopt;
}

/// True for "proc" and "verb", the path segments under which procs are declared.
constexpr bool is_proc_keyword(std::string_view segment) { return proc_decl_kind_from_name(segment).has_value(); }

/// "proc" or "verb".
std::string_view proc_decl_kind_text(ProcDeclKind kind);

/// The flags read with a proc path.
struct ProcFlags {
  std::uint8_t bits = 0;

  /// "/final".
  static constexpr std::uint8_t FINAL = 0x01;

  /// True when "/final" was written.
  constexpr bool is_final() const { return (bits & FINAL) != 0; }
  /// The same bits.
  friend bool operator==(const ProcFlags&, const ProcFlags&) = default;
};

/// A proc kind with its flags, gathered while a path with a "proc" or "verb" segment is read.
struct ProcDeclBuilder {
  /// "proc" or "verb".
  ProcDeclKind kind = ProcDeclKind::Proc;
  /// The flags after the kind.
  ProcFlags flags;

  /// Field by field.
  friend bool operator==(const ProcDeclBuilder&, const ProcDeclBuilder&) = default;
};

/// The declared return type of a proc (`as num|text` or `as /obj/item`).
struct ProcReturnType {
  /// `as num|text`.
  struct Input {
    InputType input_type;
    friend bool operator==(const Input&, const Input&) = default;
  };
  /// `as /obj/item`.
  struct Path {
    TreePath path;
    friend bool operator==(const Path&, const Path&) = default;
  };

  /// No as-clause is the empty input set.
  std::variant<Input, Path> value = Input{};

  /// The same alternative with the same contents.
  friend bool operator==(const ProcReturnType&, const ProcReturnType&) = default;
};

// The statements of proc bodies are in ast_statement.hpp.

// ---------------------------------------------------------------------------------------------
// Display helpers: borrowed views that exist only while a message is formatted.

/// "/" and the segment for each text of a sequence: ["obj", "item"] writes "/obj/item".
template <class Seq>
struct FormatTreePath {
  /// The segment texts, borrowed.
  const Seq& segments;
};
/// Deduces the sequence type: `FormatTreePath{segments}`.
template <class Seq>
FormatTreePath(const Seq&) -> FormatTreePath<Seq>;

/// A var block: nothing when empty, else " {a = 1; b = 2}" from (name, value) pairs.
template <class Seq>
struct FormatVars {
  /// The (name, value) pairs, borrowed.
  const Seq& vars;
};
/// Deduces the sequence type: `FormatVars{vars}`.
template <class Seq>
FormatVars(const Seq&) -> FormatVars<Seq>;

/// Each separator and name of a prefab path: [(Slash, "obj"), (Colon, "item")] writes "/obj:item".
struct FormatTypePath {
  /// The (separator, name) pairs, borrowed.
  std::span<const std::pair<PathOp, std::string>> path;
};

/// An operator written around its operand's display, prefix or postfix, without spaces.
template <class T>
struct Around {
  /// The operand, borrowed.
  const T& operand;
  /// The operator written around it.
  UnaryOp op;
};

/// `op` around `operand`: `-5`, `!x`, `x++`.
template <class T>
Around<T> around(UnaryOp op, const T& operand) {
  return Around<T>{operand, op};
}

}  // namespace quillet::ast

/// A name displays as its text, honouring width, fill and alignment.
template <>
struct fmt::formatter<quillet::ast::Ident2> : fmt::formatter<std::string_view> {
  auto format(const quillet::ast::Ident2& ident, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(ident.view(), ctx);
  }
};

/// An operator displays as its spelling.
template <>
struct fmt::formatter<quillet::ast::BinaryOp> : fmt::formatter<std::string_view> {
  auto format(quillet::ast::BinaryOp op, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillet::ast::spelling(op), ctx);
  }
};

/// An operator displays as its spelling.
template <>
struct fmt::formatter<quillet::ast::UnaryOp> : fmt::formatter<std::string_view> {
  auto format(quillet::ast::UnaryOp op, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillet::ast::spelling(op), ctx);
  }
};

/// A separator displays as "/", "." or ":".
template <>
struct fmt::formatter<quillet::ast::PathOp> : fmt::formatter<std::string_view> {
  auto format(quillet::ast::PathOp op, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillet::ast::spelling(op), ctx);
  }
};

/// "proc" or "verb".
template <>
struct fmt::formatter<quillet::ast::ProcDeclKind> : fmt::formatter<std::string_view> {
  auto format(quillet::ast::ProcDeclKind kind, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillet::ast::proc_decl_kind_text(kind), ctx);
  }
};

/// "/final" when set, else nothing.
template <>
struct fmt::formatter<quillet::ast::ProcFlags> : fmt::formatter<std::string_view> {
  auto format(quillet::ast::ProcFlags flags, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(flags.is_final() ? "/final" : "", ctx);
  }
};

/// The kind followed by the flags: "proc", "verb/final".
template <>
struct fmt::formatter<quillet::ast::ProcDeclBuilder> : fmt::formatter<std::string_view> {
  auto format(const quillet::ast::ProcDeclBuilder& b, format_context& ctx) const {
    std::string text(quillet::ast::proc_decl_kind_text(b.kind));
    if (b.flags.is_final()) text += "/final";
    return fmt::formatter<std::string_view>::format(text, ctx);
  }
};

namespace quillet::ast::detail {
/// Shared by the display helpers below: they take no format specification.
struct PlainFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
};
}  // namespace quillet::ast::detail

/// "/obj/item"; nothing for no segments.
template <class Seq>
struct fmt::formatter<quillet::ast::FormatTreePath<Seq>> : quillet::ast::detail::PlainFormatter {
  auto format(const quillet::ast::FormatTreePath<Seq>& p, format_context& ctx) const {
    auto out = ctx.out();
    for (const auto& segment : p.segments) out = fmt::format_to(out, "/{}", segment);
    return out;
  }
};

/// " {a = 1; b = 2}"; nothing for no vars.
template <class Seq>
struct fmt::formatter<quillet::ast::FormatVars<Seq>> : quillet::ast::detail::PlainFormatter {
  auto format(const quillet::ast::FormatVars<Seq>& v, format_context& ctx) const {
    auto out = ctx.out();
    bool first = true;
    for (const auto& [name, value] : v.vars) {
      out = fmt::format_to(out, "{}{} = {}", first ? " {" : "; ", name, value);
      first = false;
    }
    if (!first) *out++ = '}';
    return out;
  }
};

/// "/obj:item", ".item"; nothing for no segments.
template <>
struct fmt::formatter<quillet::ast::FormatTypePath> : quillet::ast::detail::PlainFormatter {
  auto format(const quillet::ast::FormatTypePath& p, format_context& ctx) const {
    auto out = ctx.out();
    for (const auto& [op, name] : p.path) out = fmt::format_to(out, "{}{}", quillet::ast::spelling(op), name);
    return out;
  }
};

/// "-x", "!x", "x++".
template <class T>
struct fmt::formatter<quillet::ast::Around<T>> : quillet::ast::detail::PlainFormatter {
  auto format(const quillet::ast::Around<T>& a, format_context& ctx) const {
    if (quillet::ast::is_postfix(a.op))
      return fmt::format_to(ctx.out(), "{}{}", a.operand, quillet::ast::spelling(a.op));
    return fmt::format_to(ctx.out(), "{}{}", quillet::ast::spelling(a.op), a.operand);
  }
};
