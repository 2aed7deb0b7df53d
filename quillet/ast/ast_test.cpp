/*
 * Checks the debug text, the display text and the tree operations of the AST types, mostly through
 * tables of cases that one loop walks. Small builders assemble the trees by hand, and results are
 * compared as text: the debug form stands in for equality of whole trees, so expected strings
 * spell out nested locations as well. The tests for conversion, extraction and copying lean on
 * that form, so a change to the debug printer can fail them too. The declaration tests mostly
 * compare bits, paths and optional values directly.
 */
#include "quillet/ast/ast.hpp"

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/stack.hpp"

namespace quillet::ast {
namespace {

using error::Location;
using support::debug::to_debug;

// Builders for the trees the cases need.
Expression term(Term t, Location loc = {}) { return Expression::base(loc, std::move(t)); }
// The name takes the default location, which is why the constant X matches this tree wherever a
// case uses ident("x").
Expression ident(std::string name) { return term(Term::Ident{std::move(name)}); }
Expression num(std::int32_t v, Location loc = {}) { return term(Term::Int{v}, loc); }
// Takes the base by value, appends to it and returns it, so calls can sit inside a table row. The
// base must hold Expression::Base, as the results of term, ident, num and paren do; an operator
// tree from binary has no follow list to append to. Order is kept, so .b then .c on a means a.b.c.
Expression follow(Expression base, std::vector<Follow> follows) {
  auto* b = base.get_if<Expression::Base>();
  for (Follow& f : follows) b->follow.push_back(Spanned<Follow>{{}, std::move(f)});
  return base;
}
// Parentheses are a term that holds a whole expression, so each call adds one more Base level. Two
// nested calls stay two levels until an operation such as the conversion to Term strips them.
Expression paren(Expression inner) { return term(Term::Expr{std::move(inner)}); }
// Operands are moved into the node, so growing a tree step by step does not copy what has been
// built so far. That matters for the deepest-tree test, which wraps the same expression again and
// again.
Expression binary(BinaryOp op, Expression l, Expression r) {
  return Expression::BinaryOp{op, std::move(l), std::move(r)};
}
// Vars start out empty, and a case that needs them appends to the returned prefab. Each path
// segment is paired with the separator that stands in front of it.
Prefab prefab(std::vector<std::pair<PathOp, std::string>> path) { return Prefab{std::move(path), {}}; }
// Called without an argument, this gives a list that is present but empty. That differs from an
// absent list: new() prints Some([]) while new prints None.
Args args(std::vector<Expression> v = {}) { return v; }
// The expression is moved in with push_back because a braced initializer list would copy its
// elements.
Args one_arg(Expression e) {
  Args a;
  a.push_back(std::move(e));
  return a;
}

// The debug form of an expression `x` at the default location, as it appears inside larger forms.
const std::string X =
    "Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: "
    "Ident(\"x\") }, follow: [] }";

// One row of a debug table. The label shows the source form of the tree and appears only in
// failure messages; the expected text is a std::string because many rows are joined from X and
// literals.
struct DebugCase {
  const char* what;
  std::string actual;
  std::string expected;
};

// Follows are wrapped in Follow before printing, and the output names just the alternative held,
// with no outer Follow( ) around it.
TEST(AstDebug, FollowUps) {
  // The access kind prints by name ahead of the member or index, so .name and ?.name differ in Dot
  // and SafeDot alone. The [1] row gives its index a position of its own to show that nested
  // expressions print their location and do not inherit one.
  const DebugCase cases[] = {
      {.what = ".name",
       .actual = to_debug(Follow(Follow::Field{MemberAccess::Dot, "name"})),
       .expected = "Field(Dot, \"name\")"},
      {.what = "?.name",
       .actual = to_debug(Follow(Follow::Field{MemberAccess::SafeDot, "name"})),
       .expected = "Field(SafeDot, \"name\")"},
      {.what = "::x", .actual = to_debug(Follow(Follow::StaticField{"x"})), .expected = "StaticField(\"x\")"},
      {.what = "::x()", .actual = to_debug(Follow(Follow::ProcReference{"x"})), .expected = "ProcReference(\"x\")"},
      {.what = "++", .actual = to_debug(Follow(Follow::Unary{UnaryOp::PostIncr})), .expected = "Unary(PostIncr)"},
      {.what = "[1]",
       .actual = to_debug(Follow(Follow::Index{IndexAccess::Normal, num(1, Location{1, 3, 8})})),
       .expected = "Index(Normal, Base { term: Spanned { location: Location { file: FileId(1), line: 3, column: 8 }, "
                   "elem: Int(1) }, follow: [] })"},
      {.what = "?[x]",
       .actual = to_debug(Follow(Follow::Index{IndexAccess::Safe, ident("x")})),
       .expected = "Index(Safe, " + X + ")"},
      {.what = ".f()",
       .actual = to_debug(Follow(Follow::Call{MemberAccess::Dot, "f", {}})),
       .expected = "Call(Dot, \"f\", [])"},
      {.what = ":f(x)",
       .actual = to_debug(Follow(Follow::Call{MemberAccess::Colon, "f", one_arg(ident("x"))})),
       .expected = "Call(Colon, \"f\", [" + X + "])"},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the label tells which row failed.
  for (const DebugCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Terms with optional or nested parts are built up front; the others are written straight into the
// table.
TEST(AstDebug, Terms) {
  Term::Input input{.args = one_arg(ident("x")), .input_type = InputType{InputType::NUM}, .in_list = std::nullopt};
  Term::InterpString interp{.first = "a", .parts = {}};
  // A part pairs an optional expression with the text after it. The second part has no expression
  // and empty text, so the row covers both extremes: [(Some(x), "b"), (None, "")].
  interp.parts.emplace_back(ident("x"), "b");
  interp.parts.emplace_back(std::nullopt, "");
  Term::Pick pick;
  // The first half of an entry may be absent. One entry leaves it out and the other sets it to 2,
  // which gives a None and a Some in the same row.
  pick.entries.emplace_back(std::nullopt, num(1));
  pick.entries.emplace_back(num(2), ident("x"));
  // This prefab is printed directly and not through a Term, so its expected text starts at Prefab
  // { and lacks the outer Prefab( ) of the /obj/item row.
  Prefab with_vars = prefab({{PathOp::Slash, "obj"}});
  with_vars.vars.emplace_back("name", ident("x"));

  // The float rows sit on both sides of the switch to exponent form: 0.0001 and 1e15 are written
  // out, while 0.00001 becomes 1e-5 and 1e16 keeps its exponent. Whole values that are written out
  // end in .0, and negative zero keeps its sign. In the string row the double quote, newline and
  // control character are escaped but the single quote is not. Flags are joined by bit, so NUM |
  // TEXT prints as TEXT | NUM whatever order the source used.
  const DebugCase cases[] = {
      {.what = "null", .actual = to_debug(Term(Term::Null{})), .expected = "Null"},
      {.what = "__PROC__", .actual = to_debug(Term(Term::ProcMacro{})), .expected = "__PROC__"},
      {.what = "__TYPE__", .actual = to_debug(Term(Term::TypeMacro{})), .expected = "__TYPE__"},
      {.what = "__IMPLIED_TYPE__", .actual = to_debug(Term(Term::ImpliedTypeMacro{})), .expected = "__IMPLIED_TYPE__"},
      {.what = "int", .actual = to_debug(Term(Term::Int{-3})), .expected = "Int(-3)"},
      {.what = "float 2", .actual = to_debug(Term(Term::Float{2.0f})), .expected = "Float(2.0)"},
      {.what = "float 0.0001", .actual = to_debug(Term(Term::Float{0.0001f})), .expected = "Float(0.0001)"},
      {.what = "float 0.00001", .actual = to_debug(Term(Term::Float{0.00001f})), .expected = "Float(1e-5)"},
      {.what = "float 1e16", .actual = to_debug(Term(Term::Float{1e16f})), .expected = "Float(1e16)"},
      {.what = "float 1e15", .actual = to_debug(Term(Term::Float{1e15f})), .expected = "Float(1000000000000000.0)"},
      {.what = "float -0", .actual = to_debug(Term(Term::Float{-0.0f})), .expected = "Float(-0.0)"},
      {.what = "string escapes",
       .actual = to_debug(Term(Term::String{"a\"b\nc\x1b'"})),
       .expected = "String(\"a\\\"b\\nc\\u{1b}'\")"},
      {.what = "resource", .actual = to_debug(Term(Term::Resource{"a.dmi"})), .expected = "Resource(\"a.dmi\")"},
      {.what = "as",
       .actual = to_debug(Term(Term::As{InputType{InputType::NUM | InputType::TEXT}})),
       .expected = "As(TEXT | NUM)"},
      {.what = "as()", .actual = to_debug(Term(Term::As{})), .expected = "As((empty))"},
      {.what = "(x)", .actual = to_debug(Term(Term::Expr{ident("x")})), .expected = "Expr(" + X + ")"},
      {.what = "/obj/item",
       .actual = to_debug(Term(Term::Prefab{prefab({{PathOp::Slash, "obj"}, {PathOp::Slash, "item"}})})),
       .expected = "Prefab(Prefab { path: [(Slash, \"obj\"), (Slash, \"item\")], vars: [] })"},
      {.what = "/obj{name = x}",
       .actual = to_debug(with_vars),
       .expected = "Prefab { path: [(Slash, \"obj\")], vars: [(\"name\", " + X + ")] }"},
      {.what = "interpolated",
       .actual = to_debug(Term(interp)),
       .expected = "InterpString(\"a\", [(Some(" + X + "), \"b\"), (None, \"\")])"},
      {.what = "f(x)",
       .actual = to_debug(Term(Term::Call{"f", one_arg(ident("x"))})),
       .expected = "Call(\"f\", [" + X + "])"},
      {.what = ".()", .actual = to_debug(Term(Term::SelfCall{})), .expected = "SelfCall([])"},
      {.what = "..()", .actual = to_debug(Term(Term::ParentCall{})), .expected = "ParentCall([])"},
      {.what = "new", .actual = to_debug(Term(Term::NewImplicit{})), .expected = "NewImplicit { args: None }"},
      {.what = "new()",
       .actual = to_debug(Term(Term::NewImplicit{args()})),
       .expected = "NewImplicit { args: Some([]) }"},
      {.what = "new /obj()",
       .actual = to_debug(Term(Term::NewPrefab{prefab({{PathOp::Slash, "obj"}}), args()})),
       .expected = "NewPrefab { prefab: Prefab { path: [(Slash, \"obj\")], vars: [] }, args: Some([]) }"},
      {.what = "new v.sub",
       .actual = to_debug(Term(Term::NewMiniExpr{MiniExpr{"v", {Field{MemberAccess::Dot, "sub"}}}, std::nullopt})),
       .expected = "NewMiniExpr { expr: MiniExpr { ident: \"v\", fields: [Field { kind: Dot, ident: \"sub\" }] }, "
                   "args: None }"},
      {.what = "list()", .actual = to_debug(Term(Term::List{})), .expected = "List([])"},
      {.what = "input(x) as num",
       .actual = to_debug(Term(input)),
       .expected = "Input { args: [" + X + "], input_type: Some(NUM), in_list: None }"},
      {.what = "locate() in x",
       .actual = to_debug(Term(Term::Locate{{}, ident("x")})),
       .expected = "Locate { args: [], in_list: Some(" + X + ") }"},
      {.what = "pick",
       .actual = to_debug(Term(pick)),
       .expected =
           "Pick([(None, Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, "
           "elem: Int(1) }, follow: [] }), (Some(Base { term: Spanned { location: Location { file: "
           "FileId(65535), line: 0, column: 0 }, elem: Int(2) }, follow: [] }), " +
           X + ")])"},
      {.what = "call()()", .actual = to_debug(Term(Term::DynamicCall{})), .expected = "DynamicCall([], [])"},
      {.what = "call_ext(x)()",
       .actual = to_debug(Term(Term::ExternalCall{std::nullopt, ident("x"), {}})),
       .expected = "ExternalCall { library: None, function: " + X + ", args: [] }"},
      {.what = "::g", .actual = to_debug(Term(Term::GlobalIdent{"g"})), .expected = "GlobalIdent(\"g\")"},
      {.what = "::g()", .actual = to_debug(Term(Term::GlobalCall{"g", {}})), .expected = "GlobalCall(\"g\", [])"},
  };
  for (const DebugCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Operator nodes print as named fields, and the names carry the trailing underscore of if_ and
// else_. The x.y row is not an operator node: its field access sits in the follow list of the Base
// that holds x.
TEST(AstDebug, Expressions) {
  const DebugCase cases[] = {
      {.what = "x + x",
       .actual = to_debug(binary(BinaryOp::Add, ident("x"), ident("x"))),
       .expected = "BinaryOp { op: Add, lhs: " + X + ", rhs: " + X + " }"},
      {.what = "x to x",
       .actual = to_debug(binary(BinaryOp::To, ident("x"), ident("x"))),
       .expected = "BinaryOp { op: To, lhs: " + X + ", rhs: " + X + " }"},
      {.what = "x += x",
       .actual = to_debug(Expression(Expression::AssignOp{AssignOp::AddAssign, ident("x"), ident("x")})),
       .expected = "AssignOp { op: AddAssign, lhs: " + X + ", rhs: " + X + " }"},
      {.what = "x ? x : x",
       .actual = to_debug(Expression(Expression::TernaryOp{ident("x"), ident("x"), ident("x")})),
       .expected = "TernaryOp { cond: " + X + ", if_: " + X + ", else_: " + X + " }"},
      {.what = "x.y",
       .actual = to_debug(follow(ident("x"), {Follow::Field{MemberAccess::Dot, "y"}})),
       .expected = "Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: "
                   "Ident(\"x\") }, follow: [Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, "
                   "elem: Field(Dot, \"y\") }] }"},
  };
  for (const DebugCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Passing true as the second argument selects the multi-line layout. Each element goes on its own
// line with four spaces of indent and a trailing comma, the last one included, while an empty list
// stays [] on one line.
TEST(AstDebug, AlternateLayout) {
  EXPECT_EQ(to_debug(Follow(Follow::Call{MemberAccess::Dot, "f", {}}), true),
            "Call(\n"
            "    Dot,\n"
            "    \"f\",\n"
            "    [],\n"
            ")");
}

// Names are printed for the bits that are set, and a combined name is added when all of its bits
// are present: 0x3 gives MOB, OBJ and also MOVABLE, whereas 0x2001 has only the MOB half and gets
// no MOVABLE. Bits without a name are gathered into one lowercase hex number at the end, as in
// 0x7ffc6000. No bits at all print as (empty).
TEST(AstDebug, InputTypeText) {
  struct Case {
    // The type must be unsigned and 32 bits wide, since the LIST row sets the top bit: 0x80000008
    // is LIST (0x80000000) plus NUM (0x8).
    std::uint32_t bits;
    const char* text;
  } cases[] = {
      {.bits = 0, .text = "(empty)"},
      {.bits = 0x123, .text = "MOB | OBJ | TURF | AREA | MOVABLE | ATOM"},
      {.bits = 0x3, .text = "MOB | OBJ | MOVABLE"},
      {.bits = 0x80000008, .text = "NUM | LIST"},
      {.bits = 0x2001, .text = "MOB | 0x2000"},
      {.bits = 0x4000, .text = "0x4000"},
      {.bits = 0x7FFC6000, .text = "0x7ffc6000"},
      {.bits = 0x80, .text = "NULL"},
  };
  // The label prints in decimal, so a failure in the 0x2001 row is reported as 8193.
  for (const Case& c : cases) EXPECT_EQ(to_debug(InputType{c.bits}), c.text) << c.bits;
}

// Display text follows source syntax, while debug_name gives the enumerator's name, so
// BinaryOp::To yields "to" in one and "To" in the other. Empty paths, vars and flags must print
// nothing at all, because they are placed directly beside other text.
TEST(AstDisplay, OperatorsAndHelpers) {
  std::vector<std::string> segments{"obj", "item"};
  std::vector<std::string> none;
  std::vector<std::pair<std::string, int>> vars{{"a", 1}, {"b", 2}};
  std::vector<std::pair<std::string, int>> no_vars;
  // Mixed separators show that each segment prints its own: Slash obj and Colon item give
  // /obj:item. The relative path starts with Dot, so no slash is put in front of it.
  std::vector<std::pair<PathOp, std::string>> type_path{{PathOp::Slash, "obj"}, {PathOp::Colon, "item"}};
  std::vector<std::pair<PathOp, std::string>> relative{{PathOp::Dot, "item"}};
  std::vector<std::pair<PathOp, std::string>> no_path;
  std::string x = "x";
  // The cast row pins BinaryOp::To to the number 24, so renumbering the enum fails here.
  // FormatVars supplies its own leading space when there are vars. The around rows place PostIncr
  // and PostDecr after the operand and the other operators before it. The Ident2 row checks that
  // width and alignment are honoured: "ab" in four columns is padded with two spaces. The brackets
  // around empty ProcFlags make an empty result visible.
  struct Case {
    std::string actual;
    std::string expected;
  } cases[] = {
      {.actual = fmt::format("{}", BinaryOp::To), .expected = "to"},
      {.actual = fmt::format("{}", BinaryOp::LessOrGreater), .expected = "<=>"},
      {.actual = fmt::format("{}", BinaryOp::In), .expected = "in"},
      {.actual = std::string(debug_name(BinaryOp::To)), .expected = "To"},
      {.actual = std::string(debug_name(static_cast<BinaryOp>(24))), .expected = "To"},
      {.actual = std::string(debug_name(AssignOp::AssignInto)), .expected = "AssignInto"},
      {.actual = std::string(debug_name(MemberAccess::Scope)), .expected = "Scope"},
      {.actual = fmt::format("{}{}{}", PathOp::Slash, PathOp::Dot, PathOp::Colon), .expected = "/.:"},
      {.actual = to_debug(PathOp::Colon), .expected = "Colon"},
      {.actual = fmt::format("{}", FormatTreePath{segments}), .expected = "/obj/item"},
      {.actual = fmt::format("{}", FormatTreePath{none}), .expected = ""},
      {.actual = fmt::format("{}", FormatVars{vars}), .expected = " {a = 1; b = 2}"},
      {.actual = fmt::format("{}", FormatVars{no_vars}), .expected = ""},
      {.actual = fmt::format("{}", FormatTypePath{type_path}), .expected = "/obj:item"},
      {.actual = fmt::format("{}", FormatTypePath{relative}), .expected = ".item"},
      {.actual = fmt::format("{}", FormatTypePath{no_path}), .expected = ""},
      {.actual = fmt::format("{}", around(UnaryOp::Neg, 5)), .expected = "-5"},
      {.actual = fmt::format("{}", around(UnaryOp::Not, x)), .expected = "!x"},
      {.actual = fmt::format("{}", around(UnaryOp::PostIncr, x)), .expected = "x++"},
      {.actual = fmt::format("{}", around(UnaryOp::PostDecr, x)), .expected = "x--"},
      {.actual = fmt::format("{}", around(UnaryOp::PreDecr, x)), .expected = "--x"},
      {.actual = fmt::format("{}", around(UnaryOp::Dereference, x)), .expected = "*x"},
      {.actual = fmt::format("[{:>4}]", Ident2("ab")), .expected = "[  ab]"},
      {.actual = fmt::format("{}", ProcDeclBuilder{ProcDeclKind::Verb, {}}), .expected = "verb"},
      {.actual = fmt::format("{}", ProcDeclBuilder{ProcDeclKind::Proc, ProcFlags{ProcFlags::FINAL}}),
       .expected = "proc/final"},
      {.actual = fmt::format("[{}]", ProcFlags{}), .expected = "[]"},
      {.actual = fmt::format("{}", ProcDeclKind::Proc), .expected = "proc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// The last follow decides the name: a field, static field or proc reference gives its own name,
// while a call, index or unary operator gives none. With no follows the term decides, and
// parentheses are looked through. Operator expressions and string literals have no name, even when
// the string reads like an identifier.
TEST(AstExpression, Nameof) {
  // This has the same path as the plain /obj/item row, so the single var is the only reason for
  // the different answer: without vars the last segment "item" is the name, with vars there is
  // none.
  Prefab with_vars = prefab({{PathOp::Slash, "obj"}, {PathOp::Slash, "item"}});
  with_vars.vars.emplace_back("name", num(1));
  struct Case {
    const char* what;
    Expression expr;
    std::optional<std::string> name;
  };
  Case cases[] = {
      {.what = "x", .expr = ident("x"), .name = "x"},
      {.what = "a.b.c",
       .expr = follow(ident("a"), {Follow::Field{MemberAccess::Dot, "b"}, Follow::Field{MemberAccess::Dot, "c"}}),
       .name = "c"},
      {.what = "f().c: the term is not looked at",
       .expr = follow(term(Term::Call{"f", {}}), {Follow::Field{MemberAccess::Colon, "c"}}),
       .name = "c"},
      {.what = "a::s", .expr = follow(ident("a"), {Follow::StaticField{"s"}}), .name = "s"},
      {.what = "a::p()", .expr = follow(ident("a"), {Follow::ProcReference{"p"}}), .name = "p"},
      {.what = "a.c()", .expr = follow(ident("a"), {Follow::Call{MemberAccess::Dot, "c", {}}}), .name = std::nullopt},
      {.what = "a[1]", .expr = follow(ident("a"), {Follow::Index{IndexAccess::Normal, num(1)}}), .name = std::nullopt},
      {.what = "-a", .expr = follow(ident("a"), {Follow::Unary{UnaryOp::Neg}}), .name = std::nullopt},
      {.what = "((x))", .expr = paren(paren(ident("x"))), .name = "x"},
      {.what = "::g", .expr = term(Term::GlobalIdent{"g"}), .name = "g"},
      {.what = "/obj/item",
       .expr = term(Term::Prefab{prefab({{PathOp::Slash, "obj"}, {PathOp::Slash, "item"}})}),
       .name = "item"},
      {.what = "/obj/item{name = 1}", .expr = term(Term::Prefab{with_vars}), .name = std::nullopt},
      {.what = "empty prefab path", .expr = term(Term::Prefab{prefab({})}), .name = std::nullopt},
      {.what = "\"x\"", .expr = term(Term::String{"x"}), .name = std::nullopt},
      {.what = "x + y", .expr = binary(BinaryOp::Add, ident("x"), ident("y")), .name = std::nullopt},
      {.what = "x = y", .expr = Expression::AssignOp{AssignOp::Assign, ident("x"), ident("y")}, .name = std::nullopt},
      {.what = "x ? y : z", .expr = Expression::TernaryOp{ident("x"), ident("y"), ident("z")}, .name = std::nullopt},
  };
  // nameof returns a view, which does not own its characters; the table keeps every expression
  // alive while the view is read.
  for (const Case& c : cases) {
    std::optional<std::string_view> got = c.expr.nameof();
    // The view is copied into a std::string so that both sides are optional strings. An absent
    // name stays nullopt and is not confused with an empty one.
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.name) << c.what;
  }
}

// Converting an expression to a Term never fails. A Base without follows gives up its term, and if
// that term is a parenthesised expression the unwrapping goes on inside it; an expression with
// follows or an operator is kept whole inside Term::Expr.
TEST(AstExpression, ConversionToTerm) {
  struct Case {
    const char* what;
    Expression expr;
    std::string term;
  };
  Case cases[] = {
      {.what = "((x)) loses every pair of parentheses", .expr = paren(paren(ident("x"))), .term = "Ident(\"x\")"},
      {.what = "5", .expr = num(5), .term = "Int(5)"},
      {.what = "x.y stays whole",
       .expr = follow(ident("x"), {Follow::Field{MemberAccess::Dot, "y"}}),
       .term = "Expr(Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: "
               "Ident(\"x\") }, "
               "follow: [Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: Field(Dot, "
               "\"y\") }] })"},
      {.what = "1 + 2",
       .expr = binary(BinaryOp::Add, num(1), num(2)),
       .term = "Expr(BinaryOp { op: Add, lhs: Base { term: Spanned { location: Location { file: FileId(65535), line: "
               "0, column: "
               "0 }, elem: Int(1) }, follow: [] }, rhs: Base { term: Spanned { location: Location { file: "
               "FileId(65535), line: "
               "0, column: 0 }, elem: Int(2) }, follow: [] } })"},
  };
  // The loop variable is not const because the conversion takes the expression by move, which
  // leaves the row's tree used up. Only the text and label are read from the row besides that.
  for (Case& c : cases) EXPECT_EQ(to_debug(Term(std::move(c.expr))), c.term) << c.what;
}

// into_term succeeds only for a Base with no follows, and it takes off just that one layer.
TEST(AstExpression, IntoTerm) {
  std::optional<Term> five = num(5).into_term();
  // The assertion stops the test before the optional is dereferenced, which would be undefined if
  // it were empty.
  ASSERT_TRUE(five.has_value());
  EXPECT_EQ(to_debug(*five), "Int(5)");
  // A follow or an operator cannot be held by a bare term without wrapping, so the answer is
  // nullopt where the conversion would return an Expr term.
  EXPECT_FALSE(follow(num(5), {Follow::Unary{UnaryOp::Neg}}).into_term().has_value());
  EXPECT_FALSE(binary(BinaryOp::Add, num(1), num(2)).into_term().has_value());
  // Unlike the conversion, into_term keeps the parentheses.
  std::optional<Term> kept = paren(ident("x")).into_term();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(to_debug(*kept), "Expr(" + X + ")");
}

// Builds a list whose three elements each have an absent optional part, clones it, and then edits
// the clone while watching the text of the original.
TEST(AstExpression, DeepCopyKeepsAbsentPartsAndSharesNothing) {
  Term::InterpString interp{.first = "a", .parts = {}};
  interp.parts.emplace_back(std::nullopt, "b");
  Term::Pick pick;
  pick.entries.emplace_back(std::nullopt, ident("x"));
  Args list_args;
  list_args.push_back(term(interp));
  list_args.push_back(term(pick));
  list_args.push_back(term(Term::NewImplicit{}));
  // The location is not the default, so a clone that dropped it would already differ in the first
  // comparison.
  Expression original = term(Term::List{std::move(list_args)}, Location{2, 4, 6});
  // The text is taken before cloning and serves as the fixed reference for both trees afterwards.
  const std::string before = to_debug(original);

  Expression copy = original.clone();
  EXPECT_EQ(to_debug(copy), before);

  // Change every part of the copy; the original stays as it was.
  auto& copied_args = copy.get_if<Expression::Base>()->term->elem.get_if<Term::List>()->args;
  // Each edit fills a slot that was absent in the source tree. If the clone shared a node with the
  // original, the new value would show up there too.
  copied_args[0].get_if<Expression::Base>()->term->elem.get_if<Term::InterpString>()->parts[0].first = ident("y");
  copied_args[1].get_if<Expression::Base>()->term->elem.get_if<Term::Pick>()->entries[0].first = num(3);
  // An empty but present list is enough of a change, since NewImplicit then prints Some([]) in
  // place of None.
  copied_args[2].get_if<Expression::Base>()->term->elem.get_if<Term::NewImplicit>()->args = Args{};
  copy.get_if<Expression::Base>()->term->location = Location{};
  EXPECT_EQ(to_debug(original), before);
  // Guards the check above: if the edits had not reached the copy, an unchanged original would
  // prove nothing.
  EXPECT_NE(to_debug(copy), before);
  // Comparing the two texts cannot show that the absent parts were printed as absent, so the
  // reference text is searched for the None forms themselves.
  EXPECT_NE(before.find("(None, \"b\")"), std::string::npos);
  EXPECT_NE(before.find("NewImplicit { args: None }"), std::string::npos);
}

TEST(AstExpression, DeepestTreeFitsAWorkerStack) {
  // The deepest tree the parser builds is copied, printed, named, converted and dropped on a
  // worker's stack.
  std::size_t printed = 0;
  // An owning string is needed here, because the tree that nameof points into is gone by the time
  // the name is checked.
  std::optional<std::string> name;
  // The lambda writes printed and name by reference, so the checks after this call depend on it
  // having finished.
  test_support::run_with_stack(test_support::WORKER_STACK, [&] {
    Expression e = ident("leaf");
    // The leaf counts as the first level, so starting at 1 adds MAX_EXPRESSION_DEPTH - 1 more. Odd
    // steps add an operator and even steps add parentheses: 1 + leaf, then (1 + leaf), then 1 + (1
    // + leaf). This makes the recursion pass through both kinds of node.
    for (std::size_t i = 1; i < MAX_EXPRESSION_DEPTH; ++i) {
      e = (i % 2 == 0) ? paren(std::move(e)) : binary(BinaryOp::Add, num(1), std::move(e));
    }
    // The source and the copy both live until the lambda ends, so their nested destructors run on
    // this limited stack as well.
    Expression copy = e.clone();
    printed = to_debug(copy).size();
    // A second tree of nothing but parentheses is needed because nameof and the conversion stop at
    // an operator; here they must go through every level to reach x.
    Expression nested = ident("x");
    for (std::size_t i = 1; i < MAX_EXPRESSION_DEPTH; ++i) nested = paren(std::move(nested));
    if (auto n = nested.nameof()) name = std::string(*n);
    Term stripped(std::move(nested));
    EXPECT_EQ(to_debug(stripped), "Ident(\"x\")");
  });
  // Ten characters per level is a loose lower bound that shows the whole depth was printed. The
  // value would still be 0 if the lambda had not run.
  EXPECT_GT(printed, MAX_EXPRESSION_DEPTH * 10);
  EXPECT_EQ(name, "x");
}

// ---------------------------------------------------------------------------------------------
// Declarations

TEST(AstDeclarations, VarFlagKeywords) {
  // Keywords can share a bit: static and global both give 0x01, final and Vantrel_final both give
  // 0x10. Matching is case-sensitive, and a word that is no flag, such as var, gives nullopt and
  // not zero bits.
  struct Case {
    const char* name;
    std::optional<std::uint8_t> bits;
  } cases[] = {
      {.name = "static", .bits = 0x01},          {.name = "global", .bits = 0x01},
      {.name = "const", .bits = 0x04},           {.name = "tmp", .bits = 0x08},
      {.name = "final", .bits = 0x10},           {.name = "Vantrel_final", .bits = 0x10},
      {.name = "Vantrel_private", .bits = 0x20}, {.name = "Vantrel_protected", .bits = 0x40},
      {.name = "Static", .bits = std::nullopt},  {.name = "var", .bits = std::nullopt},
      {.name = "", .bits = std::nullopt},        {.name = "Vantrel_Final", .bits = std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<VarTypeFlags> got = VarTypeFlags::from_name(c.name);
    EXPECT_EQ(got ? std::optional<std::uint8_t>(got->bits) : std::nullopt, c.bits) << c.name;
    // No keyword gives the unused bit 0x02.
    if (got) {
      EXPECT_EQ(got->bits & 0x02, 0) << c.name;
    }
  }
}

// Flag keywords are taken only from the front, up to the first segment that is not one; the rest
// becomes the path even if it spells a flag. So const/global/obj/item gives 0x04 | 0x01 = 0x05 and
// the path obj/item, while obj/static gives no flags and keeps static in the path.
TEST(AstDeclarations, VarTypeBuilderFromSegments) {
  struct Case {
    std::vector<std::string> segments;
    std::uint8_t flags;
    TreePath path;
  } cases[] = {
      {.segments = {"const", "global", "obj", "item"}, .flags = 0x05, .path = {"obj", "item"}},
      {.segments = {"obj", "static"}, .flags = 0x00, .path = {"obj", "static"}},
      {.segments = {"static", "obj", "const"}, .flags = 0x01, .path = {"obj", "const"}},
      {.segments = {"tmp"}, .flags = 0x08, .path = {}},
      {.segments = {}, .flags = 0x00, .path = {}},
  };
  for (Case& c : cases) {
    // The rows have no label, so one is made by joining the segments, for example
    // "static/obj/const".
    std::string what = fmt::format("{}", fmt::join(c.segments, "/"));
    VarTypeBuilder b = VarTypeBuilder::from_segments(c.segments);
    EXPECT_EQ(b.flags.bits, c.flags) << what;
    EXPECT_EQ(b.type_path, c.path) << what;
    // Segments carry no input type, so the field stays absent until a caller sets it.
    EXPECT_FALSE(b.input_type.has_value()) << what;
  }
}

// A suffix with at least one dimension puts "list" in front of the path, even when the dimension
// has no size; a suffix without dimensions changes nothing.
TEST(AstDeclarations, SuffixAndBuild) {
  VarTypeBuilder b = VarTypeBuilder::from_segments({"obj"});
  b.suffix(VarSuffix{});
  EXPECT_EQ(b.type_path, (TreePath{"obj"}));
  VarSuffix brackets;
  brackets.dimensions.emplace_back(std::nullopt);
  b.suffix(brackets);
  EXPECT_EQ(b.type_path, (TreePath{"list", "obj"}));
  // build consumes the builder, hence the move. An input type that was never set becomes
  // InputType{0}.
  VarType built = std::move(b).build();
  EXPECT_EQ(built.input_type, InputType{0});
  EXPECT_EQ(built.type_path, (TreePath{"list", "obj"}));

  VarTypeBuilder typed = VarTypeBuilder::from_segments({"static"});
  typed.input_type = InputType{InputType::NUM};
  EXPECT_EQ(std::move(typed).build(), (VarType{VarTypeFlags{0x01}, {}, InputType{InputType::NUM}}));
}

// The sizes in a suffix become the arguments of a new /list(...) expression.
TEST(AstDeclarations, SuffixInitializer) {
  // Turns a list of sizes into a suffix, with nullopt standing for empty brackets. Sizes get
  // location 1, 2, 3 so that the expected text can tell them from the surrounding expression,
  // which has the default location.
  auto suffix = [](std::vector<std::optional<std::int32_t>> sizes) {
    VarSuffix s;
    for (auto size : sizes)
      s.dimensions.push_back(size ? std::optional<Expression>(num(*size, Location{1, 2, 3})) : std::nullopt);
    return s;
  };
  auto size = [](int v) {
    return "Base { term: Spanned { location: Location { file: FileId(1), line: 2, column: 3 }, elem: Int(" +
           std::to_string(v) + ") }, follow: [] }";
  };
  // The head and tail are the text around the arguments, so each row supplies just the sizes and
  // the commas between them.
  const std::string head =
      "Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: NewPrefab { "
      "prefab: "
      "Prefab { path: [(Slash, \"list\")], vars: [] }, args: Some([";
  const std::string tail = "]) } }, follow: [] }";
  struct Case {
    const char* what;
    VarSuffix suffix;
    std::optional<std::string> initializer;
  };
  // Dimensions without a size are skipped, so [][5] gives the single argument 5. When none has a
  // size there is no initializer at all, which is why [][] gives the same result as no suffix.
  Case cases[] = {
      {.what = "no suffix", .suffix = suffix({}), .initializer = std::nullopt},
      {.what = "[][]", .suffix = suffix({std::nullopt, std::nullopt}), .initializer = std::nullopt},
      {.what = "[10]", .suffix = suffix({10}), .initializer = head + size(10) + tail},
      {.what = "[2][3]", .suffix = suffix({2, 3}), .initializer = head + size(2) + ", " + size(3) + tail},
      {.what = "[][5]", .suffix = suffix({std::nullopt, 5}), .initializer = head + size(5) + tail},
  };
  for (Case& c : cases) {
    std::optional<Expression> init = std::move(c.suffix).into_initializer();
    EXPECT_EQ(init ? std::optional<std::string>(to_debug(*init)) : std::nullopt, c.initializer) << c.what;
  }
}

// Keywords map to the same bits that the debug text names: movable is the pair 0x3 and atom is
// 0x123. Matching needs the exact lowercase word, so Mob and number give nullopt.
TEST(AstDeclarations, InputTypeKeywords) {
  struct Case {
    const char* keyword;
    std::optional<std::uint32_t> bits;
  } cases[] = {
      {.keyword = "movable", .bits = 0x3},
      {.keyword = "atom", .bits = 0x123},
      {.keyword = "mob", .bits = 0x1},
      {.keyword = "null", .bits = 0x80},
      {.keyword = "command_text", .bits = 0x10000},
      {.keyword = "list", .bits = 0x80000000},
      {.keyword = "color", .bits = 0x20000},
      {.keyword = "Mob", .bits = std::nullopt},
      {.keyword = "", .bits = std::nullopt},
      {.keyword = "number", .bits = std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<InputType> got = InputType::from_str(c.keyword);
    EXPECT_EQ(got ? std::optional<std::uint32_t>(got->bits) : std::nullopt, c.bits) << c.keyword;
  }
}

// Only the exact lowercase words name a proc kind; other text, the empty string included, gives
// nullopt.
TEST(AstDeclarations, ProcKindsAndParameters) {
  EXPECT_EQ(proc_decl_kind_from_name("proc"), ProcDeclKind::Proc);
  EXPECT_EQ(proc_decl_kind_from_name("verb"), ProcDeclKind::Verb);
  EXPECT_EQ(proc_decl_kind_from_name("Proc"), std::nullopt);
  EXPECT_EQ(proc_decl_kind_from_name(""), std::nullopt);

  // Parameter::named fills in the name alone and leaves everything else at its default, including
  // the location.
  Parameter p = Parameter::named("loc");
  EXPECT_EQ(p.name, "loc");
  EXPECT_EQ(p.var_type, VarType{});
  EXPECT_FALSE(p.default_ || p.input_type || p.in_list);
  EXPECT_TRUE(p.location.is_default());

  // A default return type is the Input alternative with no bits set, so comparing equal needs both
  // the same alternative and the same bits.
  EXPECT_EQ(ProcReturnType{}, (ProcReturnType{ProcReturnType::Input{InputType{}}}));
}

}  // namespace
}  // namespace quillet::ast
