/*
 * Tests how AST nodes are printed, named, converted and copied, and how declaration keywords and
 * suffixes are interpreted. Trees come from a few builder functions and are judged mainly by their
 * debug text, which takes the place of a tree comparison and includes the location of nested
 * nodes. Most tests are a local table plus a loop that reports mismatches and goes on. One test
 * runs its work on a thread with a limited stack, set up by a helper here, to exercise recursion
 * at the greatest expression depth.
 */
#include "quillet/ast.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/ranges.h>

namespace quillet::ast {
namespace {

using debug::to_debug;
using error::Location;

// Builders for the trees the cases need.
Expression term(Term t, Location loc = {}) { return Expression::base(loc, std::move(t)); }
// Has no location parameter, so the result prints exactly as the constant X when the name is "x".
Expression ident(std::string name) { return term(Term::Ident{std::move(name)}); }
// A caller can pass a location to make the number's position recognisable in the expected text;
// otherwise it prints as the default.
Expression num(std::int32_t v, Location loc = {}) { return term(Term::Int{v}, loc); }
// Appends the follows in order and returns the changed base. It reaches into the Base alternative
// directly, so the argument must come from term, ident, num or paren and not from binary, which
// yields an operator node.
Expression follow(Expression base, std::vector<Follow> follows) {
  auto* b = base.get_if<Expression::Base>();
  // The follows get an empty location, which shows up in the expected text of the x.y rows.
  for (Follow& f : follows) b->follow.push_back(Spanned<Follow>{{}, std::move(f)});
  return base;
}
// Wraps the expression in a term and that term in a new Base, so every pair of parentheses is one
// more level for recursive operations to pass through.
Expression paren(Expression inner) { return term(Term::Expr{std::move(inner)}); }
// The node is returned through a conversion to Expression. Both operands are moved, so wrapping a
// large tree costs no copy of it.
Expression binary(BinaryOp op, Expression l, Expression r) {
  return Expression::BinaryOp{op, std::move(l), std::move(r)};
}
// Creates a prefab without vars; tests that want some add them afterwards to the returned value.
Prefab prefab(std::vector<std::pair<PathOp, std::string>> path) { return Prefab{std::move(path), {}}; }
// The default gives an empty list, which an optional argument list treats as present:
// NewImplicit{args()} prints Some([]), NewImplicit{} prints None.
Args args(std::vector<Expression> v = {}) { return v; }
// Uses push_back with a move, since elements of a braced initializer list can only be copied out.
Args one_arg(Expression e) {
  Args a;
  a.push_back(std::move(e));
  return a;
}

// The debug form of an expression `x` at the default location, as it appears inside larger forms.
const std::string X =
    "Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: "
    "Ident(\"x\") }, follow: [] }";

// A row of the debug tables: a label in source syntax for failure messages, the printed text and
// the text it must equal. The strings are computed while the table is built, before the loop
// compares them.
struct DebugCase {
  const char* what;
  std::string actual;
  std::string expected;
};

// The printed text begins with the name of the alternative that the Follow holds, so the wrapper
// type itself leaves no trace in it.
TEST(AstDebug, FollowUps) {
  // Kinds of access print as their enumerator names, which is the only difference between .name
  // and ?.name. The number in the [1] row has location 1, 3, 8, and the expected text repeats it
  // to show that a nested expression prints its own position.
  const DebugCase cases[] = {
      {.what = ".name", .actual = to_debug(Follow(Follow::Field{MemberAccess::Dot, "name"})), .expected = "Field(Dot, \"name\")"},
      {.what = "?.name", .actual = to_debug(Follow(Follow::Field{MemberAccess::SafeDot, "name"})), .expected = "Field(SafeDot, \"name\")"},
      {.what = "::x", .actual = to_debug(Follow(Follow::StaticField{"x"})), .expected = "StaticField(\"x\")"},
      {.what = "::x()", .actual = to_debug(Follow(Follow::ProcReference{"x"})), .expected = "ProcReference(\"x\")"},
      {.what = "++", .actual = to_debug(Follow(Follow::Unary{UnaryOp::PostIncr})), .expected = "Unary(PostIncr)"},
      {.what = "[1]",
       .actual = to_debug(Follow(Follow::Index{IndexAccess::Normal, num(1, Location{1, 3, 8})})),
       .expected = "Index(Normal, Base { term: Spanned { location: Location { file: FileId(1), line: 3, column: 8 }, "
                   "elem: Int(1) }, follow: [] })"},
      {.what = "?[x]", .actual = to_debug(Follow(Follow::Index{IndexAccess::Safe, ident("x")})), .expected = "Index(Safe, " + X + ")"},
      {.what = ".f()", .actual = to_debug(Follow(Follow::Call{MemberAccess::Dot, "f", {}})), .expected = "Call(Dot, \"f\", [])"},
      {.what = ":f(x)", .actual = to_debug(Follow(Follow::Call{MemberAccess::Colon, "f", one_arg(ident("x"))})),
       .expected = "Call(Colon, \"f\", [" + X + "])"},
  };
  for (const DebugCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Covers the printed form of terms, including how absent and empty parts are told apart: None,
// Some([]) and [] each have a meaning of their own.
TEST(AstDebug, Terms) {
  // One present and one absent optional are set here, so a single row shows input_type as
  // Some(NUM) and in_list as None.
  Term::Input input{.args = one_arg(ident("x")), .input_type = InputType{InputType::NUM}, .in_list = std::nullopt};
  Term::InterpString interp{.first = "a", .parts = {}};
  // Parts hold an optional expression followed by text. With x and "b", then nothing and "", the
  // row covers a filled part and one that is blank on both sides.
  interp.parts.emplace_back(ident("x"), "b");
  interp.parts.emplace_back(std::nullopt, "");
  Term::Pick pick;
  // The first entry has no first half and prints it as None; the second has 2 there and prints
  // Some( ) around the number.
  pick.entries.emplace_back(std::nullopt, num(1));
  pick.entries.emplace_back(num(2), ident("x"));
  // Passed to to_debug as a Prefab and not inside a Term, so the expected text has one Prefab
  // fewer than the /obj/item row.
  Prefab with_vars = prefab({{PathOp::Slash, "obj"}});
  with_vars.vars.emplace_back("name", ident("x"));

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
      {.what = "string escapes", .actual = to_debug(Term(Term::String{"a\"b\nc\x1b'"})), .expected = "String(\"a\\\"b\\nc\\u{1b}'\")"},
      {.what = "resource", .actual = to_debug(Term(Term::Resource{"a.dmi"})), .expected = "Resource(\"a.dmi\")"},
      {.what = "as", .actual = to_debug(Term(Term::As{InputType{InputType::NUM | InputType::TEXT}})), .expected = "As(TEXT | NUM)"},
      {.what = "as()", .actual = to_debug(Term(Term::As{})), .expected = "As((empty))"},
      {.what = "(x)", .actual = to_debug(Term(Term::Expr{ident("x")})), .expected = "Expr(" + X + ")"},
      {.what = "/obj/item",
       .actual = to_debug(Term(Term::Prefab{prefab({{PathOp::Slash, "obj"}, {PathOp::Slash, "item"}})})),
       .expected = "Prefab(Prefab { path: [(Slash, \"obj\"), (Slash, \"item\")], vars: [] })"},
      {.what = "/obj{name = x}", .actual = to_debug(with_vars),
       .expected = "Prefab { path: [(Slash, \"obj\")], vars: [(\"name\", " + X + ")] }"},
      {.what = "interpolated", .actual = to_debug(Term(interp)), .expected = "InterpString(\"a\", [(Some(" + X + "), \"b\"), (None, \"\")])"},
      {.what = "f(x)", .actual = to_debug(Term(Term::Call{"f", one_arg(ident("x"))})), .expected = "Call(\"f\", [" + X + "])"},
      {.what = ".()", .actual = to_debug(Term(Term::SelfCall{})), .expected = "SelfCall([])"},
      {.what = "..()", .actual = to_debug(Term(Term::ParentCall{})), .expected = "ParentCall([])"},
      {.what = "new", .actual = to_debug(Term(Term::NewImplicit{})), .expected = "NewImplicit { args: None }"},
      {.what = "new()", .actual = to_debug(Term(Term::NewImplicit{args()})), .expected = "NewImplicit { args: Some([]) }"},
      {.what = "new /obj()",
       .actual = to_debug(Term(Term::NewPrefab{prefab({{PathOp::Slash, "obj"}}), args()})),
       .expected = "NewPrefab { prefab: Prefab { path: [(Slash, \"obj\")], vars: [] }, args: Some([]) }"},
      {.what = "new v.sub",
       .actual = to_debug(Term(Term::NewMiniExpr{MiniExpr{"v", {Field{MemberAccess::Dot, "sub"}}}, std::nullopt})),
       .expected = "NewMiniExpr { expr: MiniExpr { ident: \"v\", fields: [Field { kind: Dot, ident: \"sub\" }] }, args: None }"},
      {.what = "list()", .actual = to_debug(Term(Term::List{})), .expected = "List([])"},
      {.what = "input(x) as num", .actual = to_debug(Term(input)), .expected = "Input { args: [" + X + "], input_type: Some(NUM), in_list: None }"},
      {.what = "locate() in x", .actual = to_debug(Term(Term::Locate{{}, ident("x")})), .expected = "Locate { args: [], in_list: Some(" + X + ") }"},
      {.what = "pick", .actual = to_debug(Term(pick)),
       .expected = "Pick([(None, Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, "
                   "elem: Int(1) }, follow: [] }), (Some(Base { term: Spanned { location: Location { file: "
                   "FileId(65535), line: 0, column: 0 }, elem: Int(2) }, follow: [] }), " + X + ")])"},
      {.what = "call()()", .actual = to_debug(Term(Term::DynamicCall{})), .expected = "DynamicCall([], [])"},
      {.what = "call_ext(x)()", .actual = to_debug(Term(Term::ExternalCall{std::nullopt, ident("x"), {}})),
       .expected = "ExternalCall { library: None, function: " + X + ", args: [] }"},
      {.what = "::g", .actual = to_debug(Term(Term::GlobalIdent{"g"})), .expected = "GlobalIdent(\"g\")"},
      {.what = "::g()", .actual = to_debug(Term(Term::GlobalCall{"g", {}})), .expected = "GlobalCall(\"g\", [])"},
  };
  for (const DebugCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Operators print as a node with named operands, each shown in full. A member access prints as a
// Base with one entry in its follow list, so x.y keeps x as the term and holds y as a Field.
TEST(AstDebug, Expressions) {
  const DebugCase cases[] = {
      {.what = "x + x", .actual = to_debug(binary(BinaryOp::Add, ident("x"), ident("x"))),
       .expected = "BinaryOp { op: Add, lhs: " + X + ", rhs: " + X + " }"},
      {.what = "x to x", .actual = to_debug(binary(BinaryOp::To, ident("x"), ident("x"))),
       .expected = "BinaryOp { op: To, lhs: " + X + ", rhs: " + X + " }"},
      {.what = "x += x", .actual = to_debug(Expression(Expression::AssignOp{AssignOp::AddAssign, ident("x"), ident("x")})),
       .expected = "AssignOp { op: AddAssign, lhs: " + X + ", rhs: " + X + " }"},
      {.what = "x ? x : x", .actual = to_debug(Expression(Expression::TernaryOp{ident("x"), ident("x"), ident("x")})),
       .expected = "TernaryOp { cond: " + X + ", if_: " + X + ", else_: " + X + " }"},
      {.what = "x.y", .actual = to_debug(follow(ident("x"), {Follow::Field{MemberAccess::Dot, "y"}})),
       .expected = "Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: "
                   "Ident(\"x\") }, follow: [Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, "
                   "elem: Field(Dot, \"y\") }] }"},
  };
  for (const DebugCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// The second argument turns on the spread-out layout: one element per line, four spaces of indent
// and a comma after each, also after the last. The empty argument list is not opened up and stays
// [].
TEST(AstDebug, AlternateLayout) {
  EXPECT_EQ(to_debug(Follow(Follow::Call{MemberAccess::Dot, "f", {}}), true),
            "Call(\n"
            "    Dot,\n"
            "    \"f\",\n"
            "    [],\n"
            ")");
}

// Single flags and combined ones are both named. For 0x123 the list holds the four single names
// plus MOVABLE and ATOM, as all their bits are set; for 0x2001 only MOB matches, and the leftover
// 0x2000 is appended in hex. Several unnamed bits share one number, and zero has the special text
// (empty).
TEST(AstDebug, InputTypeText) {
  // Rows are filled by position, so bits must stay the first member and text the second.
  struct Case {
    std::uint32_t bits;
    const char* text;
  } cases[] = {
      {0, "(empty)"},
      {0x123, "MOB | OBJ | TURF | AREA | MOVABLE | ATOM"},
      {0x3, "MOB | OBJ | MOVABLE"},
      {0x80000008, "NUM | LIST"},
      {0x2001, "MOB | 0x2000"},
      {0x4000, "0x4000"},
      {0x7FFC6000, "0x7ffc6000"},
      {0x80, "NULL"},
  };
  // A failing row is labelled with its bits in decimal; 0x80 shows as 128, for example.
  for (const Case& c : cases) EXPECT_EQ(to_debug(InputType{c.bits}), c.text) << c.bits;
}

// Compares the source-like text from fmt with the enumerator names from debug_name, then checks
// the small wrappers that print paths, vars, operators and proc declarations.
TEST(AstDisplay, OperatorsAndHelpers) {
  std::vector<std::string> segments{"obj", "item"};
  // The empty containers check that a wrapper prints nothing for them: no lone slash for a path
  // and no " {}" for vars.
  std::vector<std::string> none;
  std::vector<std::pair<std::string, int>> vars{{"a", 1}, {"b", 2}};
  std::vector<std::pair<std::string, int>> no_vars;
  // Each separator belongs to the segment after it, so this prints /obj:item and the Dot path
  // below prints .item with no slash added.
  std::vector<std::pair<PathOp, std::string>> type_path{{PathOp::Slash, "obj"}, {PathOp::Colon, "item"}};
  std::vector<std::pair<PathOp, std::string>> relative{{PathOp::Dot, "item"}};
  std::vector<std::pair<PathOp, std::string>> no_path;
  std::string x = "x";
  // Casting 24 to BinaryOp must give To, which fixes that enumerator's number. Postfix operators
  // go behind the operand (x++) and the others in front (--x). The width of 4 in the Ident2 row
  // pads "ab" on the left to "  ab". A proc declaration prints its flags after a slash,
  // proc/final, and prints the bare kind when there are none.
  struct Case {
    std::string actual;
    std::string expected;
  } cases[] = {
      {fmt::format("{}", BinaryOp::To), "to"},
      {fmt::format("{}", BinaryOp::LessOrGreater), "<=>"},
      {fmt::format("{}", BinaryOp::In), "in"},
      {std::string(debug_name(BinaryOp::To)), "To"},
      {std::string(debug_name(static_cast<BinaryOp>(24))), "To"},
      {std::string(debug_name(AssignOp::AssignInto)), "AssignInto"},
      {std::string(debug_name(MemberAccess::Scope)), "Scope"},
      {fmt::format("{}{}{}", PathOp::Slash, PathOp::Dot, PathOp::Colon), "/.:"},
      {to_debug(PathOp::Colon), "Colon"},
      {fmt::format("{}", FormatTreePath{segments}), "/obj/item"},
      {fmt::format("{}", FormatTreePath{none}), ""},
      {fmt::format("{}", FormatVars{vars}), " {a = 1; b = 2}"},
      {fmt::format("{}", FormatVars{no_vars}), ""},
      {fmt::format("{}", FormatTypePath{type_path}), "/obj:item"},
      {fmt::format("{}", FormatTypePath{relative}), ".item"},
      {fmt::format("{}", FormatTypePath{no_path}), ""},
      {fmt::format("{}", around(UnaryOp::Neg, 5)), "-5"},
      {fmt::format("{}", around(UnaryOp::Not, x)), "!x"},
      {fmt::format("{}", around(UnaryOp::PostIncr, x)), "x++"},
      {fmt::format("{}", around(UnaryOp::PostDecr, x)), "x--"},
      {fmt::format("{}", around(UnaryOp::PreDecr, x)), "--x"},
      {fmt::format("{}", around(UnaryOp::Dereference, x)), "*x"},
      {fmt::format("[{:>4}]", Ident2("ab")), "[  ab]"},
      {fmt::format("{}", ProcDeclBuilder{ProcDeclKind::Verb, {}}), "verb"},
      {fmt::format("{}", ProcDeclBuilder{ProcDeclKind::Proc, ProcFlags{ProcFlags::FINAL}}), "proc/final"},
      {fmt::format("[{}]", ProcFlags{}), "[]"},
      {fmt::format("{}", ProcDeclKind::Proc), "proc"},
  };
  // These rows have no label, so the two strings in the failure message are what identifies a row.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(AstExpression, Nameof) {
  // Differs from the unnamed-vars row only by the added var. That shows that a prefab is named
  // after its last segment only while its vars are empty.
  Prefab with_vars = prefab({{PathOp::Slash, "obj"}, {PathOp::Slash, "item"}});
  with_vars.vars.emplace_back("name", num(1));
  // The rows are filled by position. The name is optional, and nullopt means that nameof must
  // return nothing.
  struct Case {
    const char* what;
    Expression expr;
    std::optional<std::string> name;
  };
  Case cases[] = {
      {"x", ident("x"), "x"},
      {"a.b.c", follow(ident("a"), {Follow::Field{MemberAccess::Dot, "b"}, Follow::Field{MemberAccess::Dot, "c"}}), "c"},
      {"f().c: the term is not looked at", follow(term(Term::Call{"f", {}}), {Follow::Field{MemberAccess::Colon, "c"}}), "c"},
      {"a::s", follow(ident("a"), {Follow::StaticField{"s"}}), "s"},
      {"a::p()", follow(ident("a"), {Follow::ProcReference{"p"}}), "p"},
      {"a.c()", follow(ident("a"), {Follow::Call{MemberAccess::Dot, "c", {}}}), std::nullopt},
      {"a[1]", follow(ident("a"), {Follow::Index{IndexAccess::Normal, num(1)}}), std::nullopt},
      {"-a", follow(ident("a"), {Follow::Unary{UnaryOp::Neg}}), std::nullopt},
      {"((x))", paren(paren(ident("x"))), "x"},
      {"::g", term(Term::GlobalIdent{"g"}), "g"},
      {"/obj/item", term(Term::Prefab{prefab({{PathOp::Slash, "obj"}, {PathOp::Slash, "item"}})}), "item"},
      {"/obj/item{name = 1}", term(Term::Prefab{with_vars}), std::nullopt},
      {"empty prefab path", term(Term::Prefab{prefab({})}), std::nullopt},
      {"\"x\"", term(Term::String{"x"}), std::nullopt},
      {"x + y", binary(BinaryOp::Add, ident("x"), ident("y")), std::nullopt},
      {"x = y", Expression::AssignOp{AssignOp::Assign, ident("x"), ident("y")}, std::nullopt},
      {"x ? y : z", Expression::TernaryOp{ident("x"), ident("y"), ident("z")}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The result is a string_view and so depends on the expression, which the table holds until
    // the test ends.
    std::optional<std::string_view> got = c.expr.nameof();
    // Turns the view into an owned string to give both sides the same type, and keeps nullopt as
    // it is.
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.name) << c.what;
  }
}

// The Term conversion accepts any expression. It peels Bases that have no follows and goes on
// through parentheses, so ((x)) ends as Ident("x"); x.y and 1 + 2 cannot be reduced that way and
// are wrapped in Term::Expr with their structure intact.
TEST(AstExpression, ConversionToTerm) {
  struct Case {
    const char* what;
    Expression expr;
    std::string term;
  };
  Case cases[] = {
      {"((x)) loses every pair of parentheses", paren(paren(ident("x"))), "Ident(\"x\")"},
      {"5", num(5), "Int(5)"},
      {"x.y stays whole", follow(ident("x"), {Follow::Field{MemberAccess::Dot, "y"}}),
       "Expr(Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: Ident(\"x\") }, "
       "follow: [Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: Field(Dot, \"y\") }] })"},
      {"1 + 2", binary(BinaryOp::Add, num(1), num(2)),
       "Expr(BinaryOp { op: Add, lhs: Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: "
       "0 }, elem: Int(1) }, follow: [] }, rhs: Base { term: Spanned { location: Location { file: FileId(65535), line: "
       "0, column: 0 }, elem: Int(2) }, follow: [] } })"},
  };
  // The conversion consumes the expression, so the rows are taken by non-const reference and each
  // one can be converted just once.
  for (Case& c : cases) EXPECT_EQ(to_debug(Term(std::move(c.expr))), c.term) << c.what;
}

// Here a tree that is not a plain term is refused, and one layer at most is removed.
TEST(AstExpression, IntoTerm) {
  std::optional<Term> five = num(5).into_term();
  // Ends the test if there is no value, since the next line dereferences the optional.
  ASSERT_TRUE(five.has_value());
  EXPECT_EQ(to_debug(*five), "Int(5)");
  // The term 5 is there, but returning it would lose the follow, so the result is nullopt. An
  // operator expression has no single term and gives the same answer.
  EXPECT_FALSE(follow(num(5), {Follow::Unary{UnaryOp::Neg}}).into_term().has_value());
  EXPECT_FALSE(binary(BinaryOp::Add, num(1), num(2)).into_term().has_value());
  // Unlike the conversion, into_term keeps the parentheses.
  std::optional<Term> kept = paren(ident("x")).into_term();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(to_debug(*kept), "Expr(" + X + ")");
}

// Clones a list made of three terms with absent parts, then changes the clone in each of these
// places and checks that the original's text does not move.
TEST(AstExpression, DeepCopyKeepsAbsentPartsAndSharesNothing) {
  Term::InterpString interp{.first = "a", .parts = {}};
  interp.parts.emplace_back(std::nullopt, "b");
  Term::Pick pick;
  pick.entries.emplace_back(std::nullopt, ident("x"));
  Args list_args;
  list_args.push_back(term(interp));
  list_args.push_back(term(pick));
  list_args.push_back(term(Term::NewImplicit{}));
  // Position 2, 4, 6 differs from the default, so losing it while cloning would show in the text.
  Expression original = term(Term::List{std::move(list_args)}, Location{2, 4, 6});
  // Both trees are compared with this text later, so it must be taken before the clone is edited.
  const std::string before = to_debug(original);

  Expression copy = original.clone();
  EXPECT_EQ(to_debug(copy), before);

  // Change every part of the copy; the original stays as it was.
  auto& copied_args = copy.get_if<Expression::Base>()->term->elem.get_if<Term::List>()->args;
  // Puts an expression where the source had none. A node shared between the trees would carry this
  // change over to the original.
  copied_args[0].get_if<Expression::Base>()->term->elem.get_if<Term::InterpString>()->parts[0].first = ident("y");
  copied_args[1].get_if<Expression::Base>()->term->elem.get_if<Term::Pick>()->entries[0].first = num(3);
  // Makes the argument list present but empty, which changes the printed form from None to
  // Some([]).
  copied_args[2].get_if<Expression::Base>()->term->elem.get_if<Term::NewImplicit>()->args = Args{};
  copy.get_if<Expression::Base>()->term->location = Location{};
  EXPECT_EQ(to_debug(original), before);
  // Confirms that the edits took effect; otherwise the line above would pass without testing
  // anything.
  EXPECT_NE(to_debug(copy), before);
  // The earlier comparison would also pass if both trees printed an absent part wrongly, so the
  // None forms are looked for in the text itself.
  EXPECT_NE(before.find("(None, \"b\")"), std::string::npos);
  EXPECT_NE(before.find("NewImplicit { args: None }"), std::string::npos);
}

// Runs `fn` on a thread with the given stack size, as the worker threads that parse and fold map
// values have.
void run_with_stack(std::size_t stack_size, const std::function<void()>& fn) {
  // The attributes carry the stack size and are read when the thread is created, so the size has
  // to be set first.
  pthread_attr_t attr;
  // ASSERT_EQ leaves this function only, and the calling test goes on. Work that did not run is
  // noticed there because the results keep their starting values.
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stack_size), 0);
  pthread_t thread;
  // pthread_create takes a plain function pointer, so this lambda captures nothing and receives
  // the function object through the void pointer.
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // The const_cast is there only to pass the address as void*; the trampoline casts it back to
  // const before calling. No copy is made, so fn must outlive the thread.
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn)), 0);
  // Waiting here keeps fn and what it captured by reference alive for the thread's whole run, and
  // makes the values it wrote visible to the caller.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// The thread pool's default stack. The sanitizer build's unoptimised, instrumented frames take
// several times the room, so it is given four times as much.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t WORKER_STACK = 16 << 20;
#else
// This is 4 * 1,048,576 = 4,194,304 bytes; the sanitizer branch gives 16,777,216.
constexpr std::size_t WORKER_STACK = 4 << 20;
#endif

TEST(AstExpression, DeepestTreeFitsAWorkerStack) {
  // The deepest tree the parser builds is copied, printed, named, converted and dropped on a
  // worker's stack.
  std::size_t printed = 0;
  // Owns its characters, because the view from nameof points into a tree that is destroyed on the
  // worker thread.
  std::optional<std::string> name;
  run_with_stack(WORKER_STACK, [&] {
    Expression e = ident("leaf");
    // Counting the leaf as one level, the loop adds MAX_EXPRESSION_DEPTH - 1 more. Step 1 gives 1
    // + leaf, step 2 puts it in parentheses and step 3 adds to that, so operators and parentheses
    // alternate down the tree.
    for (std::size_t i = 1; i < MAX_EXPRESSION_DEPTH; ++i) {
      e = (i % 2 == 0) ? paren(std::move(e)) : binary(BinaryOp::Add, num(1), std::move(e));
    }
    // Having two full trees alive means that both are destroyed at the end of the lambda, on the
    // small stack, so destruction is exercised too.
    Expression copy = e.clone();
    printed = to_debug(copy).size();
    // Operators would stop nameof and the conversion at once. A chain of parentheses makes both
    // descend all the way to x.
    Expression nested = ident("x");
    for (std::size_t i = 1; i < MAX_EXPRESSION_DEPTH; ++i) nested = paren(std::move(nested));
    if (auto n = nested.nameof()) name = std::string(*n);
    Term stripped(std::move(nested));
    EXPECT_EQ(to_debug(stripped), "Ident(\"x\")");
  });
  // Requires over ten characters per level, which a printer that stopped early would not reach. It
  // also fails if the thread never ran, since printed starts at 0.
  EXPECT_GT(printed, MAX_EXPRESSION_DEPTH * 10);
  EXPECT_EQ(name, "x");
}

// ---------------------------------------------------------------------------------------------
// Declarations

TEST(AstDeclarations, VarFlagKeywords) {
  // Two spellings may give one flag, as static and global do with 0x01. Unknown words and wrong
  // capitals give nullopt, which keeps them distinct from a valid result without bits.
  struct Case {
    const char* name;
    std::optional<std::uint8_t> bits;
  } cases[] = {
      {"static", 0x01},          {"global", 0x01},        {"const", 0x04},
      {"tmp", 0x08},             {"final", 0x10},         {"Vantrel_final", 0x10},
      {"Vantrel_private", 0x20}, {"Vantrel_protected", 0x40}, {"Static", std::nullopt},
      {"var", std::nullopt},     {"", std::nullopt},      {"Vantrel_Final", std::nullopt},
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

// Reading of flags ends at the first ordinary segment. In static/obj/const the leading static sets
// 0x01, but const comes after obj and remains part of the path. Flags alone, as in tmp, leave the
// path empty, and no segments at all give an empty builder.
TEST(AstDeclarations, VarTypeBuilderFromSegments) {
  struct Case {
    std::vector<std::string> segments;
    std::uint8_t flags;
    TreePath path;
  } cases[] = {
      {{"const", "global", "obj", "item"}, 0x05, {"obj", "item"}},
      {{"obj", "static"}, 0x00, {"obj", "static"}},
      {{"static", "obj", "const"}, 0x01, {"obj", "const"}},
      {{"tmp"}, 0x08, {}},
      {{}, 0x00, {}},
  };
  for (Case& c : cases) {
    // Joins the segments with slashes to label the row, so the empty row has an empty label.
    std::string what = fmt::format("{}", fmt::join(c.segments, "/"));
    VarTypeBuilder b = VarTypeBuilder::from_segments(c.segments);
    EXPECT_EQ(b.flags.bits, c.flags) << what;
    EXPECT_EQ(b.type_path, c.path) << what;
    // from_segments sets flags and path only; the input type is supplied separately.
    EXPECT_FALSE(b.input_type.has_value()) << what;
  }
}

// Brackets turn the type into a list by inserting "list" before the existing path, so obj becomes
// list/obj. A missing size makes no difference, but a suffix with no dimensions leaves the path
// alone.
TEST(AstDeclarations, SuffixAndBuild) {
  VarTypeBuilder b = VarTypeBuilder::from_segments({"obj"});
  b.suffix(VarSuffix{});
  EXPECT_EQ(b.type_path, (TreePath{"obj"}));
  VarSuffix brackets;
  brackets.dimensions.emplace_back(std::nullopt);
  b.suffix(brackets);
  EXPECT_EQ(b.type_path, (TreePath{"list", "obj"}));
  // The builder is used up by build, so nothing reads b afterwards. Its unset input type turns
  // into zero bits in the result.
  VarType built = std::move(b).build();
  EXPECT_EQ(built.input_type, InputType{0});
  EXPECT_EQ(built.type_path, (TreePath{"list", "obj"}));

  VarTypeBuilder typed = VarTypeBuilder::from_segments({"static"});
  typed.input_type = InputType{InputType::NUM};
  EXPECT_EQ(std::move(typed).build(), (VarType{VarTypeFlags{0x01}, {}, InputType{InputType::NUM}}));
}

// Expects a suffix with sizes to become new /list(...) with those sizes as arguments, and a suffix
// without sizes to give no initializer.
TEST(AstDeclarations, SuffixInitializer) {
  // A nullopt size stands for [] and a number for [n]. The numbers get the location 1, 2, 3, while
  // the expected outer expression has the default one, so the text shows that sizes keep their
  // position.
  auto suffix = [](std::vector<std::optional<std::int32_t>> sizes) {
    VarSuffix s;
    for (auto size : sizes) s.dimensions.push_back(size ? std::optional<Expression>(num(*size, Location{1, 2, 3})) : std::nullopt);
    return s;
  };
  auto size = [](int v) {
    return "Base { term: Spanned { location: Location { file: FileId(1), line: 2, column: 3 }, elem: Int(" +
           std::to_string(v) + ") }, follow: [] }";
  };
  // The fixed text on either side of the arguments; a row with two sizes joins them with ", " in
  // between.
  const std::string head =
      "Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: NewPrefab { prefab: "
      "Prefab { path: [(Slash, \"list\")], vars: [] }, args: Some([";
  const std::string tail = "]) } }, follow: [] }";
  struct Case {
    const char* what;
    VarSuffix suffix;
    std::optional<std::string> initializer;
  };
  // Sizes keep their order and empty brackets are left out: [2][3] gives the arguments 2 and 3,
  // [][5] gives just 5.
  Case cases[] = {
      {"no suffix", suffix({}), std::nullopt},
      {"[][]", suffix({std::nullopt, std::nullopt}), std::nullopt},
      {"[10]", suffix({10}), head + size(10) + tail},
      {"[2][3]", suffix({2, 3}), head + size(2) + ", " + size(3) + tail},
      {"[][5]", suffix({std::nullopt, 5}), head + size(5) + tail},
  };
  for (Case& c : cases) {
    std::optional<Expression> init = std::move(c.suffix).into_initializer();
    EXPECT_EQ(init ? std::optional<std::string>(to_debug(*init)) : std::nullopt, c.initializer) << c.what;
  }
}

// Some keywords stand for several bits, such as movable for 0x3, and list uses the top bit of the
// 32-bit value. The lookup is exact: neither a capital letter nor the longer word number is
// accepted.
TEST(AstDeclarations, InputTypeKeywords) {
  struct Case {
    const char* keyword;
    std::optional<std::uint32_t> bits;
  } cases[] = {
      {"movable", 0x3},          {"atom", 0x123},         {"mob", 0x1},     {"null", 0x80},
      {"command_text", 0x10000}, {"list", 0x80000000},    {"color", 0x20000},
      {"Mob", std::nullopt},     {"", std::nullopt},      {"number", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<InputType> got = InputType::from_str(c.keyword);
    EXPECT_EQ(got ? std::optional<std::uint32_t>(got->bits) : std::nullopt, c.bits) << c.keyword;
  }
}

// The kind lookup is case-sensitive and returns nullopt for unknown or empty text.
TEST(AstDeclarations, ProcKindsAndParameters) {
  EXPECT_EQ(proc_decl_kind_from_name("proc"), ProcDeclKind::Proc);
  EXPECT_EQ(proc_decl_kind_from_name("verb"), ProcDeclKind::Verb);
  EXPECT_EQ(proc_decl_kind_from_name("Proc"), std::nullopt);
  EXPECT_EQ(proc_decl_kind_from_name(""), std::nullopt);

  // A parameter made from a name alone has the default type and location and no default value,
  // input type or list.
  Parameter p = Parameter::named("loc");
  EXPECT_EQ(p.name, "loc");
  EXPECT_EQ(p.var_type, VarType{});
  EXPECT_FALSE(p.default_ || p.input_type || p.in_list);
  EXPECT_TRUE(p.location.is_default());

  // Fixes what a default return type means: the Input alternative holding an empty InputType.
  EXPECT_EQ(ProcReturnType{}, (ProcReturnType{ProcReturnType::Input{InputType{}}}));
}

}  // namespace
}  // namespace quillet::ast
