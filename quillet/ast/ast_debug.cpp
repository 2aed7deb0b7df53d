// The debug forms of the syntax tree: every alternative spelt out with its fields, in declared
// order, through the one structural writer.

#include "quillet/ast/ast.hpp"

namespace quillet::ast {

namespace {

using W = support::debug::Writer;

// Follow-ups.
void alt(W& w, const Follow::Index& f) { w.tuple("Index").item(f.kind).item(f.index).finish(); }
void alt(W& w, const Follow::Field& f) { w.tuple("Field").item(f.kind).item(f.name).finish(); }
void alt(W& w, const Follow::Call& f) { w.tuple("Call").item(f.kind).item(f.name).item(f.args).finish(); }
void alt(W& w, const Follow::Unary& f) { w.tuple("Unary").item(f.op).finish(); }
void alt(W& w, const Follow::StaticField& f) { w.tuple("StaticField").item(f.name).finish(); }
void alt(W& w, const Follow::ProcReference& f) { w.tuple("ProcReference").item(f.name).finish(); }

// Terms.
void alt(W& w, const Term::Null&) { w.raw("Null"); }
void alt(W& w, const Term::Int& t) { w.tuple("Int").item(t.value).finish(); }
void alt(W& w, const Term::Float& t) { w.tuple("Float").item(t.value).finish(); }
void alt(W& w, const Term::Ident& t) { w.tuple("Ident").item(t.name).finish(); }
void alt(W& w, const Term::String& t) { w.tuple("String").item(t.text).finish(); }
void alt(W& w, const Term::Resource& t) { w.tuple("Resource").item(t.path).finish(); }
void alt(W& w, const Term::As& t) { w.tuple("As").item(t.input_type).finish(); }
void alt(W& w, const Term::ProcMacro&) { w.raw("__PROC__"); }
void alt(W& w, const Term::TypeMacro&) { w.raw("__TYPE__"); }
void alt(W& w, const Term::ImpliedTypeMacro&) { w.raw("__IMPLIED_TYPE__"); }
void alt(W& w, const Term::Expr& t) { w.tuple("Expr").item(t.expr).finish(); }
void alt(W& w, const Term::Prefab& t) { w.tuple("Prefab").item(t.prefab).finish(); }
void alt(W& w, const Term::InterpString& t) { w.tuple("InterpString").item(t.first).item(t.parts).finish(); }
void alt(W& w, const Term::Call& t) { w.tuple("Call").item(t.name).item(t.args).finish(); }
void alt(W& w, const Term::SelfCall& t) { w.tuple("SelfCall").item(t.args).finish(); }
void alt(W& w, const Term::ParentCall& t) { w.tuple("ParentCall").item(t.args).finish(); }
void alt(W& w, const Term::NewImplicit& t) { w.record("NewImplicit").field("args", t.args).finish(); }
void alt(W& w, const Term::NewPrefab& t) {
  w.record("NewPrefab").field("prefab", t.prefab).field("args", t.args).finish();
}
void alt(W& w, const Term::NewMiniExpr& t) {
  w.record("NewMiniExpr").field("expr", t.expr).field("args", t.args).finish();
}
void alt(W& w, const Term::List& t) { w.tuple("List").item(t.args).finish(); }
void alt(W& w, const Term::Input& t) {
  w.record("Input").field("args", t.args).field("input_type", t.input_type).field("in_list", t.in_list).finish();
}
void alt(W& w, const Term::Locate& t) { w.record("Locate").field("args", t.args).field("in_list", t.in_list).finish(); }
void alt(W& w, const Term::Pick& t) { w.tuple("Pick").item(t.entries).finish(); }
void alt(W& w, const Term::DynamicCall& t) { w.tuple("DynamicCall").item(t.target).item(t.args).finish(); }
void alt(W& w, const Term::ExternalCall& t) {
  w.record("ExternalCall").field("library", t.library).field("function", t.function).field("args", t.args).finish();
}
void alt(W& w, const Term::GlobalIdent& t) { w.tuple("GlobalIdent").item(t.name).finish(); }
void alt(W& w, const Term::GlobalCall& t) { w.tuple("GlobalCall").item(t.name).item(t.args).finish(); }

// Expressions.
void alt(W& w, const Expression::Base& e) { w.record("Base").field("term", e.term).field("follow", e.follow).finish(); }
void alt(W& w, const Expression::BinaryOp& e) {
  w.record("BinaryOp").field("op", e.op).field("lhs", e.lhs).field("rhs", e.rhs).finish();
}
void alt(W& w, const Expression::AssignOp& e) {
  w.record("AssignOp").field("op", e.op).field("lhs", e.lhs).field("rhs", e.rhs).finish();
}
void alt(W& w, const Expression::TernaryOp& e) {
  w.record("TernaryOp").field("cond", e.cond).field("if_", e.if_).field("else_", e.else_).finish();
}

template <class V>
void visit_alt(W& w, const V& variant) {
  std::visit([&w](const auto& a) { alt(w, a); }, variant);
}

}  // namespace

void debug_fmt(support::debug::Writer& w, const Follow& follow) { visit_alt(w, follow.value); }
void debug_fmt(support::debug::Writer& w, const Term& term) { visit_alt(w, term.value); }
void debug_fmt(support::debug::Writer& w, const Expression& expr) { visit_alt(w, expr.value); }

void debug_fmt(support::debug::Writer& w, const Prefab& prefab) {
  w.record("Prefab").field("path", prefab.path).field("vars", prefab.vars).finish();
}

void debug_fmt(support::debug::Writer& w, const Field& field) {
  w.record("Field").field("kind", field.kind).field("ident", field.ident).finish();
}

void debug_fmt(support::debug::Writer& w, const MiniExpr& mini) {
  w.record("MiniExpr").field("ident", mini.ident).field("fields", mini.fields).finish();
}

}  // namespace quillet::ast
