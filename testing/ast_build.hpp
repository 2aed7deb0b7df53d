#pragma once

// Builders for syntax trees in tests that cannot go through the parser: expressions, type paths
// and the declarations of a small object tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/ast/ast.hpp"
#include "quillet/objtree/objtree.hpp"

namespace test_support {

namespace ast = quillet::ast;
namespace objtree = quillet::objtree;

inline ast::Expression term(ast::Term t) { return ast::Expression::base({}, std::move(t)); }
inline ast::Expression num(std::int32_t v) { return term(ast::Term::Int{v}); }
inline ast::Expression str(std::string text) { return term(ast::Term::String{std::move(text)}); }
inline ast::Expression ident(std::string name) { return term(ast::Term::Ident{std::move(name)}); }
inline ast::Expression null_expr() { return term(ast::Term::Null{}); }
inline ast::Expression paren(ast::Expression inner) { return term(ast::Term::Expr{std::move(inner)}); }

inline ast::Expression binary(ast::BinaryOp op, ast::Expression l, ast::Expression r) {
  return ast::Expression::BinaryOp{op, std::move(l), std::move(r)};
}
inline ast::Expression assign(ast::Expression l, ast::Expression r) {
  return ast::Expression::AssignOp{ast::AssignOp::Assign, std::move(l), std::move(r)};
}

/// `base` with one more follow-up. Not inlined: g++ 12 takes the inactive alternatives of the
/// moved follow-up for uninitialised reads once this is inlined into its callers.
[[gnu::noinline]] inline ast::Expression with(ast::Expression base, std::vector<ast::Follow> follows) {
  std::vector<ast::Spanned<ast::Follow>>& list = base.get_if<ast::Expression::Base>()->follow;
  for (ast::Follow& f : follows) list.push_back(ast::Spanned<ast::Follow>{{}, std::move(f)});
  return base;
}
inline ast::Expression field(ast::Expression base, std::string name) {
  return with(std::move(base), {ast::Follow::Field{ast::MemberAccess::Dot, std::move(name)}});
}
inline ast::Expression static_field(ast::Expression base, std::string name) {
  return with(std::move(base), {ast::Follow::StaticField{std::move(name)}});
}
inline ast::Expression proc_ref(ast::Expression base, std::string name) {
  return with(std::move(base), {ast::Follow::ProcReference{std::move(name)}});
}

inline ast::Args args(std::vector<ast::Expression> v = {}) { return v; }
inline ast::Expression call(std::string name, ast::Args a = {}) {
  return term(ast::Term::Call{std::move(name), std::move(a)});
}

/// A type path as written, separators included: "/obj/item", ".item", "/obj:proc/attack".
inline ast::Prefab prefab_path(std::string_view text) {
  ast::Prefab p;
  std::size_t i = 0;
  while (i < text.size()) {
    ast::PathOp op = text[i] == '.' ? ast::PathOp::Dot : text[i] == ':' ? ast::PathOp::Colon : ast::PathOp::Slash;
    std::size_t end = text.find_first_of("/.:", i + 1);
    if (end == std::string_view::npos) end = text.size();
    p.path.emplace_back(op, std::string(text.substr(i + 1, end - i - 1)));
    i = end;
  }
  return p;
}
inline ast::Expression path(std::string_view text) { return term(ast::Term::Prefab{prefab_path(text)}); }

/// A path with a var block.
inline ast::Expression path_with(std::string_view text, std::vector<std::pair<std::string, ast::Expression>> vars) {
  ast::Prefab p = prefab_path(text);
  for (auto& [name, value] : vars) p.vars.emplace_back(name, std::move(value));
  return term(ast::Term::Prefab{std::move(p)});
}

/// Creates every type of a full path ("/obj/item") and gives the last one.
inline objtree::NodeIndex add_type(objtree::ObjectTreeBuilder& b, std::string_view full_path,
                                   quillet::error::Location loc = {}) {
  objtree::NodeIndex current = objtree::NodeIndex::Root;
  std::size_t start = 1;
  while (start <= full_path.size()) {
    std::size_t end = full_path.find('/', start);
    if (end == std::string_view::npos) end = full_path.size();
    current = b.subtype_or_add(loc, current, full_path.substr(start, end - start), 1);
    start = end + 1;
  }
  return current;
}

/// `var/<flags>/<type path>/name = value` on a type ("" for the root).
inline void declare(objtree::ObjectTreeBuilder& b, std::string_view type, std::string name,
                    std::optional<ast::Expression> value, quillet::error::Location loc = {}, std::uint8_t flags = 0,
                    ast::TreePath declared = {}) {
  objtree::NodeIndex t = type.empty() ? objtree::NodeIndex::Root : add_type(b, type);
  b.declare_var(t, name, loc, {}, ast::VarType{ast::VarTypeFlags{flags}, std::move(declared), {}}, std::move(value));
}

/// `name = value` on a type without a declaration.
inline void override_var(objtree::ObjectTreeBuilder& b, std::string_view type, std::string name,
                         std::optional<ast::Expression> value, quillet::error::Location loc = {}) {
  objtree::NodeIndex t = type.empty() ? objtree::NodeIndex::Root : add_type(b, type);
  b.insert_var(
      t, name,
      objtree::VarValue{
          .location = loc, .expression = std::move(value), .constant = std::nullopt, .evaluating = false, .docs = {}},
      std::nullopt);
}

}  // namespace test_support
