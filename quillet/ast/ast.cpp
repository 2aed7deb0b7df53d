/*
 * Turns the tree's enumerations and flag sets into text and back, and holds the out-of-line
 * helpers that build or take apart var types and expressions. Names and spellings come from
 * constant tables: operators index theirs by enum value, while keywords and input types are found
 * by scanning rows. On the declaration side, path segments become flags plus a type path in a
 * VarTypeBuilder, a bracket suffix may add "list", and build moves the result out. The expression
 * helpers look through a Base: nameof borrows from the tree, while into_term and the Term
 * constructor consume it.
 */
#include "quillet/ast/ast.hpp"

#include <array>

namespace quillet::ast {

namespace {

// One row per operator, indexed by its value: the debug name and the source spelling.
struct OpText {
  std::string_view name;
  std::string_view spelling;
};

// Rows follow the enumerators' numbers, so a new operator needs its row at the same position. The
// pre and post forms share a spelling, so "++" alone does not tell which one is meant; is_postfix
// does.
constexpr auto UNARY_OP_TABLE = std::to_array<OpText>({
    {"Neg", "-"},
    {"Not", "!"},
    {"BitNot", "~"},
    {"PreIncr", "++"},
    {"PostIncr", "++"},
    {"PreDecr", "--"},
    {"PostDecr", "--"},
    {"Reference", "&"},
    {"Dereference", "*"},
});

// The enum in ast.hpp expands the same operators.def, so rows and enumerators share one order,
// whichever of the two macros an entry uses.
constexpr OpText BINARY_OP_TABLE[] = {
#define QUILLET_BINARY_OP(op, text, level, token) {#op, text},
#define QUILLET_RANGE_OP(op, text) {#op, text},
#include "quillet/ast/operators.def"
};

constexpr std::string_view ASSIGN_OP_NAMES[] = {
#define QUILLET_ASSIGN_OP(op, token) #op,
#include "quillet/ast/operators.def"
};

constexpr auto PATH_OP_TABLE = std::to_array<OpText>({{"Slash", "/"}, {"Dot", "."}, {"Colon", ":"}});

constexpr auto INDEX_ACCESS_NAMES = std::to_array<std::string_view>({"Normal", "Safe"});
constexpr auto MEMBER_ACCESS_NAMES = std::to_array<std::string_view>({"Dot", "Colon", "SafeDot", "SafeColon", "Scope"});

// Each table is indexed by its enum's values, so it holds a row for every one.
template <class E>
constexpr std::size_t count_to(E last) {
  // Counts from the last enumerator, as values start at 0: Dereference is 8, so the unary table
  // must have 9 rows.
  return static_cast<std::size_t>(last) + 1;
}
// These checks catch a missing or surplus row, but not two rows in the wrong order. An enumerator
// added at the end must also replace the one named here.
static_assert(UNARY_OP_TABLE.size() == count_to(UnaryOp::Dereference));
static_assert(std::size(BINARY_OP_TABLE) == BINARY_OP_COUNT);
static_assert(PATH_OP_TABLE.size() == count_to(PathOp::Colon));
static_assert(INDEX_ACCESS_NAMES.size() == count_to(IndexAccess::Safe));
static_assert(MEMBER_ACCESS_NAMES.size() == count_to(MemberAccess::Scope));

template <class Table, class E>
const auto& row(const Table& table, E value) {
  // The index is not checked, so the value must be a declared enumerator. The result refers to a
  // constant table, which is why the views handed out by debug_name and spelling stay valid for
  // the whole run.
  return table[static_cast<std::size_t>(value)];
}

}  // namespace

std::string_view debug_name(UnaryOp op) { return row(UNARY_OP_TABLE, op).name; }
std::string_view debug_name(BinaryOp op) { return row(BINARY_OP_TABLE, op).name; }
std::string_view debug_name(AssignOp op) { return row(ASSIGN_OP_NAMES, op); }
std::string_view debug_name(PathOp op) { return row(PATH_OP_TABLE, op).name; }
std::string_view debug_name(IndexAccess access) { return row(INDEX_ACCESS_NAMES, access); }
std::string_view debug_name(MemberAccess access) { return row(MEMBER_ACCESS_NAMES, access); }

std::string_view spelling(UnaryOp op) { return row(UNARY_OP_TABLE, op).spelling; }
std::string_view spelling(BinaryOp op) { return row(BINARY_OP_TABLE, op).spelling; }
std::string_view spelling(PathOp op) { return row(PATH_OP_TABLE, op).spelling; }

void debug_fmt(support::debug::Writer& w, UnaryOp op) { w.raw(debug_name(op)); }
void debug_fmt(support::debug::Writer& w, BinaryOp op) { w.raw(debug_name(op)); }
void debug_fmt(support::debug::Writer& w, AssignOp op) { w.raw(debug_name(op)); }
void debug_fmt(support::debug::Writer& w, PathOp op) { w.raw(debug_name(op)); }
void debug_fmt(support::debug::Writer& w, IndexAccess access) { w.raw(debug_name(access)); }
void debug_fmt(support::debug::Writer& w, MemberAccess access) { w.raw(debug_name(access)); }

void debug_fmt(support::debug::Writer& w, const Ident2& ident) { w.value(ident.view()); }

// ---------------------------------------------------------------------------------------------
// Input types and declaration flags

namespace {

// One flag or union of flags, with the upper-case name that is printed and the lower-case keyword
// that is parsed.
struct InputTypeName {
  std::uint32_t bits;
  std::string_view name;
  std::string_view keyword;
};

// In the order the debug form writes them; the two unions come after their parts.
constexpr auto INPUT_TYPE_TABLE = std::to_array<InputTypeName>({
    {InputType::MOB, "MOB", "mob"},
    {InputType::OBJ, "OBJ", "obj"},
    {InputType::TEXT, "TEXT", "text"},
    {InputType::NUM, "NUM", "num"},
    {InputType::FILE, "FILE", "file"},
    {InputType::TURF, "TURF", "turf"},
    {InputType::KEY, "KEY", "key"},
    {InputType::NULL_, "NULL", "null"},
    {InputType::AREA, "AREA", "area"},
    {InputType::ICON, "ICON", "icon"},
    {InputType::SOUND, "SOUND", "sound"},
    {InputType::MESSAGE, "MESSAGE", "message"},
    {InputType::ANYTHING, "ANYTHING", "anything"},
    {InputType::PASSWORD, "PASSWORD", "password"},
    {InputType::COMMAND_TEXT, "COMMAND_TEXT", "command_text"},
    {InputType::COLOR, "COLOR", "color"},
    {InputType::MOVABLE, "MOVABLE", "movable"},
    {InputType::ATOM, "ATOM", "atom"},
    {InputType::LIST, "LIST", "list"},
});

struct FlagKeyword {
  std::string_view keyword;
  std::uint8_t bits;
};

// Several keywords may give one flag, so the word that was written cannot be recovered from the
// bits: "global" and "static" both become STATIC.
constexpr auto VAR_FLAG_KEYWORDS = std::to_array<FlagKeyword>({
    {"global", VarTypeFlags::STATIC},
    {"static", VarTypeFlags::STATIC},
    {"const", VarTypeFlags::CONST},
    {"tmp", VarTypeFlags::TMP},
    {"final", VarTypeFlags::FINAL},
    {"Vantrel_final", VarTypeFlags::FINAL},
    {"Vantrel_private", VarTypeFlags::PRIVATE},
    {"Vantrel_protected", VarTypeFlags::PROTECTED},
});

}  // namespace

std::optional<InputType> InputType::from_str(std::string_view keyword) {
  for (const InputTypeName& row : INPUT_TYPE_TABLE) {
    if (row.keyword == keyword) return InputType{row.bits};
  }
  return std::nullopt;
}

void debug_fmt(support::debug::Writer& w, InputType input_type) {
  std::string text;
  for (const InputTypeName& row : INPUT_TYPE_TABLE) {
    // A union is listed only when all its bits are set, and then in addition to its parts: 0x3
    // gives "MOB | OBJ | MOVABLE", while 0x1 gives just "MOB".
    if (!input_type.contains(row.bits)) continue;
    if (!text.empty()) text += " | ";
    text += row.name;
  }
  // Bits without a keyword would otherwise vanish from the output: 0x2001 prints "MOB | 0x2000".
  if (std::uint32_t unnamed = input_type.bits & InputType::UNNAMED_MASK; unnamed != 0) {
    if (!text.empty()) text += " | ";
    text += fmt::format("0x{:x}", unnamed);
  }
  w.raw(text.empty() ? "(empty)" : text);
}

std::optional<VarTypeFlags> VarTypeFlags::from_name(std::string_view name) {
  for (const FlagKeyword& row : VAR_FLAG_KEYWORDS) {
    if (row.keyword == name) return VarTypeFlags{row.bits};
  }
  return std::nullopt;
}

// The parameter is this function's own copy, so emptying it does not touch the caller's list.
VarTypeBuilder VarTypeBuilder::from_segments(std::vector<std::string> segments) { return taking_segments(segments); }

VarTypeBuilder VarTypeBuilder::taking_segments(std::vector<std::string>& segments) {
  VarTypeBuilder builder;
  // The index carries over from the flag loop to the path loop: "static", "const", "obj", "tmp"
  // gives the flags 0x05 and the path "obj", "tmp", the last word staying a segment because the
  // scan stopped at "obj".
  std::size_t i = 0;
  for (; i < segments.size(); ++i) {
    std::optional<VarTypeFlags> flag = VarTypeFlags::from_name(segments[i]);
    if (!flag) break;
    builder.flags |= *flag;
  }
  builder.type_path.reserve(segments.size() - i);
  for (; i < segments.size(); ++i) builder.type_path.push_back(std::move(segments[i]));
  // The path texts have been moved from and hold unspecified contents, so they are dropped; clear
  // keeps the vector's capacity for the next use.
  segments.clear();
  return builder;
}

void VarTypeBuilder::suffix(const VarSuffix& suffix) {
  // One "list" goes in front however many bracket pairs there are, and each further call with a
  // non-empty suffix would add another. The path must be complete before this runs.
  if (!suffix.dimensions.empty()) type_path.insert(type_path.begin(), "list");
}

VarType VarTypeBuilder::build() && { return VarType{flags, std::move(type_path), input_type.value_or(InputType{})}; }

std::optional<Expression> VarSuffix::into_initializer() && {
  Args sizes;
  for (std::optional<Expression>& size : dimensions) {
    // Pairs without a size are skipped, so `[][5]` gives `new /list(5)`. Only the sizes are moved
    // out; the number of dimensions stays, which is all that VarTypeBuilder::suffix looks at.
    if (size) sizes.push_back(std::move(*size));
  }
  if (sizes.empty()) return std::nullopt;
  Prefab list_type{.path = {{PathOp::Slash, "list"}}, .vars = {}};
  return Expression::base(error::Location{}, Term::NewPrefab{.prefab = std::move(list_type), .args = std::move(sizes)});
}

Parameter Parameter::named(std::string name) {
  return Parameter{
      .var_type = {}, .name = std::move(name), .default_ = {}, .input_type = {}, .in_list = {}, .location = {}};
}

std::string_view proc_decl_kind_text(ProcDeclKind kind) { return kind == ProcDeclKind::Verb ? "verb" : "proc"; }

// ---------------------------------------------------------------------------------------------
// Expressions

Expression Expression::base(error::Location location, Term term, std::vector<Spanned<Follow>> follow) {
  return Expression(Base{.term = Spanned<Term>{location, std::move(term)}, .follow = std::move(follow)});
}

// The view points into this expression's own strings, so it must not outlive the expression or a
// change to it.
std::optional<std::string_view> Expression::nameof() const {
  const Base* base = get_if<Base>();
  if (base == nullptr) return std::nullopt;
  if (!base->follow.empty()) {
    // Only the last follow-up counts: `a.b` gives "b", but `-a.b` gives nothing, because the
    // prefix operator is stored after the field. A member call gives nothing either.
    const Follow& last = base->follow.back().elem;
    if (const auto* field = last.get_if<Follow::Field>()) return field->name.view();
    if (const auto* field = last.get_if<Follow::StaticField>()) return field->name.view();
    if (const auto* ref = last.get_if<Follow::ProcReference>()) return ref->name.view();
    return std::nullopt;
  }
  const Term& term = base->term->elem;
  if (const auto* ident = term.get_if<Term::Ident>()) return std::string_view(ident->name);
  if (const auto* global = term.get_if<Term::GlobalIdent>()) return global->name.view();
  if (const auto* inner = term.get_if<Term::Expr>()) return inner->expr->nameof();
  if (const auto* prefab = term.get_if<Term::Prefab>()) {
    // The path is tested for emptiness because back() on an empty vector is undefined.
    if (prefab->prefab->vars.empty() && !prefab->prefab->path.empty()) {
      return std::string_view(prefab->prefab->path.back().second);
    }
  }
  return std::nullopt;
}

// Unlike the Term constructor, this takes off no parentheses: `(x)` gives an Expr term that still
// holds `x`.
std::optional<Term> Expression::into_term() && {
  Base* base = get_if<Base>();
  if (base == nullptr || !base->follow.empty()) return std::nullopt;
  return std::move(base->term->elem);
}

namespace {

// Peels parentheses one level at a time, so any depth of them costs no stack.
Term term_from_expression(Expression expr) {
  for (;;) {
    Expression::Base* base = expr.get_if<Expression::Base>();
    // An operation or a term with follow-ups cannot be a bare term, so it is wrapped: `((a + b))`
    // loses both pairs and ends as one Expr term around `a + b`.
    if (base == nullptr || !base->follow.empty()) return Term(Term::Expr{std::move(expr)});
    Term::Expr* inner = base->term->elem.get_if<Term::Expr>();
    if (inner == nullptr) return std::move(base->term->elem);
    // The inner expression lives inside `expr`, so it is first moved to a local; assigning it
    // directly would overwrite the tree that owns the source of the move.
    Expression next = std::move(*inner->expr);
    expr = std::move(next);
  }
}

}  // namespace

Term::Term(Expression&& expr) : Term(term_from_expression(std::move(expr))) {}

}  // namespace quillet::ast
