// Statements of proc bodies: blocks, the keyword statements (if, while, do, for, spawn, switch,
// try, set, break, continue, del), labels, and a simple statement with its terminator.
//
// Statements nest through blocks without limit in the grammar (`if(a) if(a) ...`, `a: b: ...`),
// so `statement` and `block` each count a level on the parser's nesting bound, as expressions do:
// a body nested past it is the nesting error, and the trees built stay shallow enough for their
// recursive copy and destruction.

#include <array>
#include <string_view>
#include <utility>

#include "quillet/base/context.hpp"
#include "quillet/parser/parser.hpp"
#include "quillet/parser/parser_detail.hpp"

namespace quillet::parser {

using ast::Block;
using ast::Expression;
using ast::Spanned;
using ast::Statement;
using lexer::Punctuation;

namespace {

// The statement keywords in the order they are tried: a failed statement's parse error lists
// them in this order.
constexpr auto STATEMENT_KEYWORDS = std::to_array<std::string_view>(
    {"if", "while", "do", "for", "spawn", "switch", "try", "set", "break", "continue", "del"});

enum Keyword : std::size_t { If, While, Do, For, Spawn, Switch, Try, Set, Break, Continue, Del };

// The name of an expression that is a bare identifier (no follow-ups, no parentheses).
std::optional<std::string> bare_identifier(Expression&& expr) {
  std::optional<ast::Term> term = std::move(expr).into_term();
  if (!term) return std::nullopt;
  auto* ident = term->get_if<ast::Term::Ident>();
  if (ident == nullptr) return std::nullopt;
  return std::move(ident->name);
}

bool is_bare_identifier(const Expression& expr) {
  const auto* base = expr.get_if<Expression::Base>();
  return base != nullptr && base->follow.empty() && base->term->elem.get_if<ast::Term::Ident>() != nullptr;
}

// The operands of a binary operation with operator `op`, or null.
Expression::BinaryOp* binary_of(Expression& expr, ast::BinaryOp op) {
  auto* b = expr.get_if<Expression::BinaryOp>();
  return b != nullptr && b->op == op ? b : nullptr;
}

error::DMError for_error(error::Location at, const char* text) { return error::DMError(at, text); }

constexpr const char* FOR_LIST_NEEDS_VARIABLE = "for-list must start with variable";

}  // namespace

// ---- small pieces ----

ParseOutcome<Unit> Parser::semicolon() { return exact(Punctuation::Semicolon); }

ParseOutcome<Unit> Parser::comma() { return exact(Punctuation::Comma); }

ParseOutcome<Unit> Parser::skip_phantom_semicolons() {
  for (;;) {
    ParseOutcome<Unit> r = semicolon();
    if (r.is_error()) return r;
    if (r.is_no_match()) return Unit{};
  }
}

std::expected<void, error::DMError> Parser::require_punct(Punctuation p) {
  ParseOutcome<Unit> r = exact(p);
  return require(r);
}

std::expected<void, error::DMError> Parser::require_terminator() {
  ParseOutcome<Unit> r = statement_terminator();
  return require(r);
}

ParseOutcome<Expression> Parser::required_expression() {
  ParseOutcome<Expression> e = expression_ex();
  if (auto ok = require(e); !ok) return std::move(ok.error());
  return e;
}

// ---- blocks and statements ----
//
// Every level of nesting passes through `block`, `statement` and the reader of the statement
// met, so each of them keeps to the locals of the path it takes: a reader with several forms
// hands each form to a function of its own, and ")" with the block that follows it is read by
// one function for every loop.

ParseOutcome<Block> Parser::block() {
  Nesting nesting(*this);
  if (!nesting.deeper()) return too_deep();
  const bool braced = exact(Punctuation::LBrace).has_value();
  // Without braces the body is one statement (`if (x) y`, `else z`), or none before a
  // terminator.
  if (!braced && statement_terminator().has_value()) return Block{};
  VarDecls var_decls;
  Block block;
  for (;;) {
    if (braced) {
      if (exact(Punctuation::RBrace).has_value()) break;
      if (semicolon().has_value()) continue;
    }
    ParseOutcome<Spanned<Statement>> s = statement(var_decls);
    if (auto ok = require(s); !ok) return std::move(ok.error());
    block.push_back(std::move(s.value()));
    if (!braced) break;
  }
  // Each local variable is in scope from its declaration to the end of its block.
  if (annotations_ != nullptr) {
    for (LocalVarDecl& decl : var_decls) {
      annotate(decl.location, [&] {
        return annotation::Annotation::LocalVarScope{std::move(decl.var_type), std::move(decl.name)};
      });
    }
  }
  block.shrink_to_fit();
  return block;
}

// The keyword that goes on a statement after its first block ("while" of a do, "catch" of a try),
// which may stand on the next line: the ";" that the indentation processor puts there is skipped.
std::expected<void, error::DMError> Parser::keyword_after_block(std::string_view keyword) {
  if (ParseOutcome<Unit> skip = skip_phantom_semicolons(); skip.is_error())
    return std::unexpected(std::move(skip.error()));
  ParseOutcome<Unit> found = exact_ident(keyword);
  return require(found);
}

ParseOutcome<Block> Parser::closing_block() {
  if (auto ok = require_punct(Punctuation::RParen); !ok) return std::move(ok.error());
  return block();
}

ParseOutcome<Spanned<Statement>> Parser::statement(VarDecls& var_decls) {
  Nesting nesting(*this);
  if (!nesting.deeper()) return too_deep();
  const error::Location start = location_;
  for (std::size_t k = 0; k < STATEMENT_KEYWORDS.size(); ++k) {
    if (exact_ident(STATEMENT_KEYWORDS[k]).has_value()) return keyword_statement(k, start, var_decls);
  }
  return simple_or_label(start, var_decls);
}

// A simple statement with its terminator, or a label: `name: block` is a label only with a
// blank beside the colon, since `foo:bar()` is a member call.
ParseOutcome<Spanned<Statement>> Parser::simple_or_label(error::Location start, VarDecls& var_decls) {
  ParseOutcome<Statement> simple = simple_statement(false, var_decls);
  if (!simple.has_value()) return std::move(simple).pass_on<Spanned<Statement>>();
  auto* e = simple.value().get_if<Statement::Expr>();
  if (e != nullptr && is_bare_identifier(e->expr) && exact(Punctuation::Colon).has_value()) {
    std::string name = std::move(*bare_identifier(std::move(e->expr)));
    ParseOutcome<Block> body = block();
    if (body.is_error()) return std::move(body.error());
    return Spanned<Statement>{start, Statement::Label{std::move(name), std::move(body.value())}};
  }
  if (auto ok = require_terminator(); !ok) return std::move(ok.error());
  return Spanned<Statement>{start, std::move(simple.value())};
}

ParseOutcome<Spanned<Statement>> Parser::keyword_statement(std::size_t keyword, error::Location start,
                                                           VarDecls& var_decls) {
  ParseOutcome<Statement> s = [&]() -> ParseOutcome<Statement> {
    switch (static_cast<Keyword>(keyword)) {
      case If: return if_statement();
      case While: return while_statement();
      case Do: return do_while_statement();
      case For: return for_statement(var_decls);
      case Spawn: return spawn_statement();
      case Switch: return switch_statement();
      case Try: return try_statement();
      case Set: return setting_statement();
      case Break: return jump_statement(true);
      case Continue: return jump_statement(false);
      case Del: return del_statement();
    }
    return NoMatch{};
  }();
  if (auto ok = require(s); !ok) return std::move(ok.error());
  return Spanned<Statement>{start, std::move(s.value())};
}

// "(" condition ")" block: an arm of `if`, and the head and body of `while`. The condition is
// located at its "(".
ParseOutcome<std::pair<Spanned<Expression>, Block>> Parser::if_arm() {
  if (auto ok = require_punct(Punctuation::LParen); !ok) return std::move(ok.error());
  const error::Location at = location_;
  ParseOutcome<Expression> condition = required_expression();
  if (!condition.has_value()) return std::move(condition).pass_on<std::pair<Spanned<Expression>, Block>>();
  ParseOutcome<Block> body = closing_block();
  if (body.is_error()) return std::move(body.error());
  return std::pair{Spanned<Expression>{at, std::move(condition.value())}, std::move(body.value())};
}

ParseOutcome<Statement> Parser::if_statement() {
  Statement::If s;
  ParseOutcome<std::pair<Spanned<Expression>, Block>> first = if_arm();
  if (!first.has_value()) return std::move(first).pass_on<Statement>();
  s.arms.push_back(std::move(first.value()));
  // The indentation processor puts a ";" between a block and an "else" on the next line.
  if (ParseOutcome<Unit> skip = skip_phantom_semicolons(); skip.is_error()) return std::move(skip.error());
  while (exact_ident("else").has_value()) {
    if (!exact_ident("if").has_value()) {
      ParseOutcome<Block> otherwise = block();
      if (otherwise.is_error()) return std::move(otherwise.error());
      s.else_arm = std::move(otherwise.value());
      break;
    }
    ParseOutcome<std::pair<Spanned<Expression>, Block>> arm = if_arm();
    if (!arm.has_value()) return std::move(arm).pass_on<Statement>();
    s.arms.push_back(std::move(arm.value()));
    if (ParseOutcome<Unit> skip = skip_phantom_semicolons(); skip.is_error()) return std::move(skip.error());
  }
  return Statement(std::move(s));
}

ParseOutcome<Statement> Parser::while_statement() {
  ParseOutcome<std::pair<Spanned<Expression>, Block>> loop = if_arm();
  if (!loop.has_value()) return std::move(loop).pass_on<Statement>();
  return Statement(Statement::While{std::move(loop.value().first.elem), std::move(loop.value().second)});
}

ParseOutcome<Statement> Parser::do_while_statement() {
  ParseOutcome<Block> body = block();
  if (body.is_error()) return std::move(body.error());
  return do_while_tail(std::move(body.value()));
}

// What follows the block of a `do`, read once the block is there.
ParseOutcome<Statement> Parser::do_while_tail(Block body) {
  if (auto ok = keyword_after_block("while"); !ok) return std::move(ok.error());
  if (auto ok = require_punct(Punctuation::LParen); !ok) return std::move(ok.error());
  const error::Location at = location_;
  ParseOutcome<Expression> condition = required_expression();
  if (!condition.has_value()) return std::move(condition).pass_on<Statement>();
  if (auto ok = require_punct(Punctuation::RParen); !ok) return std::move(ok.error());
  if (auto ok = require_terminator(); !ok) return std::move(ok.error());
  return Statement(Statement::DoWhile{
      std::move(body), support::Box<Spanned<Expression>>(Spanned<Expression>{at, std::move(condition.value())})});
}

ParseOutcome<Statement> Parser::spawn_statement() {
  std::optional<Expression> delay;
  if (exact(Punctuation::LParen).has_value()) {
    auto d = optional_of(expression_ex());
    if (!d) return std::move(d.error());
    delay = std::move(*d);
    if (auto ok = require_punct(Punctuation::RParen); !ok) return std::move(ok.error());
  }
  ParseOutcome<Block> body = block();
  if (body.is_error()) return std::move(body.error());
  return Statement(Statement::Spawn{std::move(delay), std::move(body.value())});
}

ParseOutcome<Statement> Parser::jump_statement(bool is_break) {
  ParseOutcome<std::string> label = ident();
  std::optional<std::string> name;
  if (label.has_value()) name = std::move(label.value());
  if (auto ok = require_terminator(); !ok) return std::move(ok.error());
  if (is_break) return Statement(Statement::Break{std::move(name)});
  return Statement(Statement::Continue{std::move(name)});
}

ParseOutcome<Statement> Parser::del_statement() {
  ParseOutcome<Expression> value = required_expression();
  if (!value.has_value()) return std::move(value).pass_on<Statement>();
  if (auto ok = require_terminator(); !ok) return std::move(ok.error());
  return Statement(Statement::Del{std::move(value.value())});
}

// ---- for ----

namespace {
template <class T>
std::optional<support::Box<T>> boxed(std::optional<T> value) {
  if (!value) return std::nullopt;
  return support::Box<T>(std::move(*value));
}
}  // namespace

ParseOutcome<Statement> Parser::for_statement(VarDecls& var_decls) {
  if (auto ok = require_punct(Punctuation::LParen); !ok) return std::move(ok.error());
  std::optional<Statement> init;
  {
    ParseOutcome<Statement> first = simple_statement(true, var_decls);
    if (first.is_error()) return std::move(first.error());
    if (first.has_value()) init = std::move(first.value());
  }
  if (semicolon().has_value()) return for_loop(std::move(init), Punctuation::Semicolon, var_decls);
  if (comma().has_value()) return for_loop(std::move(init), Punctuation::Comma, var_decls);
  return for_without_separator(std::move(init));
}

// A C-style header after its first separator: the test, then the increment after a second
// separator. With commas and no increment, a test `v in L` makes the key-value loop.
ParseOutcome<Statement> Parser::for_loop(std::optional<Statement> init, Punctuation separator, VarDecls& var_decls) {
  auto test = optional_of(expression_ex());
  if (!test) return std::move(test.error());
  std::optional<Statement> inc;
  if (exact(separator).has_value()) {
    ParseOutcome<Statement> r = simple_statement(false, var_decls);
    if (r.is_error()) return std::move(r.error());
    if (r.has_value()) inc = std::move(r.value());
  }
  if (separator == Punctuation::Comma && !inc && *test && binary_of(**test, ast::BinaryOp::In) != nullptr) {
    return for_key_value(std::move(init), std::move(**test));
  }
  ParseOutcome<Block> body = closing_block();
  if (body.is_error()) return std::move(body.error());
  return Statement(Statement::ForLoop{boxed(std::move(init)), boxed(std::move(*test)), boxed(std::move(inc)),
                                      std::move(body.value())});
}

// for (var/key, value in list): `in_test` is the `value in list` after the comma.
ParseOutcome<Statement> Parser::for_key_value(std::optional<Statement> init, Expression in_test) {
  auto* var = init ? init->get_if<Statement::Var>() : nullptr;
  if (var == nullptr) return for_error(location_, "for (var/key, value) requires a 'var' keyword");
  if (var->var->value) {
    return for_error(location_, "cannot assigned a value to var/key in a for(var/key, value) statement");
  }
  Expression::BinaryOp& in = *binary_of(in_test, ast::BinaryOp::In);
  std::optional<std::string> value = bare_identifier(std::move(*in.lhs));
  if (!value) return for_error(location_, "value must be a variable in a for (var/key, value) statement");
  ParseOutcome<Block> body = closing_block();
  if (body.is_error()) return std::move(body.error());
  return Statement(Statement::ForKeyValue{
      support::Box<ast::ForKeyValueStatement>(ast::ForKeyValueStatement{.var_type = std::move(var->var->var_type),
                                                                        .key = std::move(var->var->name),
                                                                        .value = std::move(*value),
                                                                        .in_list = std::move(*in.rhs),
                                                                        .block = std::move(body.value())})});
}

// A header without a separator after its first statement: the infinite loop, list loops and
// ranges, told apart by that statement.
ParseOutcome<Statement> Parser::for_without_separator(std::optional<Statement> init) {
  if (!init) {
    ParseOutcome<Block> body = closing_block();
    if (body.is_error()) return std::move(body.error());
    return Statement(Statement::ForInfinite{std::move(body.value())});
  }
  if (auto* e = init->get_if<Statement::Expr>()) {
    if (Expression::BinaryOp* in = binary_of(e->expr, ast::BinaryOp::In)) {
      std::optional<std::string> name = bare_identifier(std::move(*in->lhs));
      if (!name) return for_error(location_, FOR_LIST_NEEDS_VARIABLE);
      if (Expression::BinaryOp* to = binary_of(*in->rhs, ast::BinaryOp::To)) {
        return for_range(std::nullopt, std::move(*name), std::move(*to->lhs), std::move(*to->rhs));
      }
      return for_list(std::nullopt, std::move(*name), std::nullopt, std::move(*in->rhs));
    }
    if (auto* assign = e->expr.get_if<Expression::AssignOp>();
        assign != nullptr && assign->op == ast::AssignOp::Assign) {
      std::optional<std::string> name = bare_identifier(std::move(*assign->lhs));
      if (!name) return for_error(location_, FOR_LIST_NEEDS_VARIABLE);
      return for_range_to(std::nullopt, std::move(*name), std::move(*assign->rhs));
    }
    std::optional<std::string> name = bare_identifier(std::move(e->expr));
    if (!name) return for_error(location_, FOR_LIST_NEEDS_VARIABLE);
    return for_list_clause(std::nullopt, std::move(*name));
  }
  if (auto* v = init->get_if<Statement::Var>()) {
    ast::VarStatement& var = *v->var;
    if (!var.value) return for_list_clause(std::move(var.var_type), std::move(var.name));
    return for_range_to(std::move(var.var_type), std::move(var.name), std::move(*var.value));
  }
  return for_error(location_, FOR_LIST_NEEDS_VARIABLE);
}

// `x = start` or `var/x = start` read: "to" and the end are required.
ParseOutcome<Statement> Parser::for_range_to(std::optional<ast::VarType> var_type, std::string name, Expression start) {
  ParseOutcome<Unit> to = exact_ident("to");
  if (auto ok = require(to); !ok) return std::move(ok.error());
  ParseOutcome<Expression> end = required_expression();
  if (!end.has_value()) return std::move(end).pass_on<Statement>();
  return for_range(std::move(var_type), std::move(name), std::move(start), std::move(end.value()));
}

// The list clause of a list loop: "as" input types, then "in" and the list, or a range's
// "to" end after it.
ParseOutcome<Statement> Parser::for_list_clause(std::optional<ast::VarType> var_type, std::string name) {
  std::optional<ast::InputType> input_type;
  if (exact_ident("as").has_value()) {
    ParseOutcome<ast::InputType> types = this->input_type();
    if (auto ok = require(types); !ok) return std::move(ok.error());
    input_type = types.value();
  }
  if (!exact(Punctuation::In).has_value()) return for_list(std::move(var_type), std::move(name), input_type, {});
  ParseOutcome<Expression> in_list = required_expression();
  if (!in_list.has_value()) return std::move(in_list).pass_on<Statement>();
  if (!exact_ident("to").has_value()) {
    return for_list(std::move(var_type), std::move(name), input_type, std::move(in_list.value()));
  }
  ParseOutcome<Expression> end = required_expression();
  if (!end.has_value()) return std::move(end).pass_on<Statement>();
  return for_range(std::move(var_type), std::move(name), std::move(in_list.value()), std::move(end.value()));
}

ParseOutcome<Statement> Parser::for_list(std::optional<ast::VarType> var_type, std::string name,
                                         std::optional<ast::InputType> input_type, std::optional<Expression> list) {
  ParseOutcome<Block> body = closing_block();
  if (body.is_error()) return std::move(body.error());
  return Statement(
      Statement::ForList{support::Box<ast::ForListStatement>(ast::ForListStatement{.var_type = std::move(var_type),
                                                                                   .name = std::move(name),
                                                                                   .input_type = input_type,
                                                                                   .in_list = std::move(list),
                                                                                   .block = std::move(body.value())})});
}

ParseOutcome<Statement> Parser::for_range(std::optional<ast::VarType> var_type, std::string name, Expression start,
                                          Expression end) {
  std::optional<Expression> step;
  if (exact_ident("step").has_value()) {
    ParseOutcome<Expression> s = required_expression();
    if (!s.has_value()) return std::move(s).pass_on<Statement>();
    step = std::move(s.value());
  }
  ParseOutcome<Block> body = closing_block();
  if (body.is_error()) return std::move(body.error());
  return Statement(Statement::ForRange{
      support::Box<ast::ForRangeStatement>(ast::ForRangeStatement{.var_type = std::move(var_type),
                                                                  .name = std::move(name),
                                                                  .start = std::move(start),
                                                                  .end = std::move(end),
                                                                  .step = std::move(step),
                                                                  .block = std::move(body.value())})});
}

// ---- switch, try, set ----

ParseOutcome<Statement> Parser::switch_statement() {
  if (auto ok = require_punct(Punctuation::LParen); !ok) return std::move(ok.error());
  ParseOutcome<Expression> input = required_expression();
  if (!input.has_value()) return std::move(input).pass_on<Statement>();
  if (auto ok = require_punct(Punctuation::RParen); !ok) return std::move(ok.error());
  if (auto ok = require_punct(Punctuation::LBrace); !ok) return std::move(ok.error());
  Statement::Switch s{support::Box<Expression>(std::move(input.value())), {}, std::nullopt};
  for (;;) {
    if (exact_ident("if").has_value()) {
      if (auto ok = switch_arm(s); !ok) return std::move(ok.error());
      continue;
    }
    if (exact_ident("else").has_value()) {
      ParseOutcome<Block> otherwise = block();
      if (otherwise.is_error()) return std::move(otherwise.error());
      s.default_ = std::move(otherwise.value());
      break;
    }
    if (semicolon().has_value()) continue;
    break;
  }
  if (auto ok = require_punct(Punctuation::RBrace); !ok) return std::move(ok.error());
  return Statement(std::move(s));
}

// One `if (cases) block` arm of a switch, after its "if". An empty case list is reported and
// kept; the list is located after the arm's block.
std::expected<void, error::DMError> Parser::switch_arm(Statement::Switch& s) {
  if (auto ok = require_punct(Punctuation::LParen); !ok) return ok;
  std::vector<ast::Case> cases;
  ParseOutcome<Unit> list = separated(Punctuation::Comma, Punctuation::RParen, false, [&]() -> ParseOutcome<Unit> {
    ParseOutcome<Expression> lower = expression_ex();
    if (!lower.has_value()) return std::move(lower).pass_on<Unit>();
    if (!exact_ident("to").has_value()) {
      cases.emplace_back(ast::Case::Exact{std::move(lower.value())});
      return Unit{};
    }
    ParseOutcome<Expression> upper = required_expression();
    if (!upper.has_value()) return std::move(upper).pass_on<Unit>();
    cases.emplace_back(ast::Case::Range{std::move(lower.value()), std::move(upper.value())});
    return Unit{};
  });
  if (list.is_error()) return std::unexpected(std::move(list.error()));
  if (cases.empty()) report(error::DMError(location_, "switch case cannot be empty"));
  ParseOutcome<Block> body = block();
  if (body.is_error()) return std::unexpected(std::move(body.error()));
  s.cases.emplace_back(Spanned<std::vector<ast::Case>>{location_, std::move(cases)}, std::move(body.value()));
  return {};
}

ParseOutcome<Statement> Parser::try_statement() {
  ParseOutcome<Block> body = block();
  if (body.is_error()) return std::move(body.error());
  return catch_clause(std::move(body.value()));
}

// "catch", its optional parameters and its block, once the try block is there.
ParseOutcome<Statement> Parser::catch_clause(Block try_block) {
  if (auto ok = keyword_after_block("catch"); !ok) return std::move(ok.error());
  std::vector<ast::TreePath> params;
  if (exact(Punctuation::LParen).has_value()) {
    ParseOutcome<Unit> list = separated(Punctuation::Comma, Punctuation::RParen, false, [&]() -> ParseOutcome<Unit> {
      ParseOutcome<TreePathRead> path = tree_path(true);
      if (!path.has_value()) return std::move(path).pass_on<Unit>();
      params.push_back(std::move(path.value().segments));
      return Unit{};
    });
    if (list.is_error()) return std::move(list.error());
  }
  ParseOutcome<Block> handler = block();
  if (handler.is_error()) return std::move(handler.error());
  return Statement(Statement::TryCatch{std::move(try_block), std::move(params), std::move(handler.value())});
}

ParseOutcome<Statement> Parser::setting_statement() {
  ParseOutcome<std::string> name = ident();
  if (auto ok = require(name); !ok) return std::move(ok.error());
  ast::SettingMode mode = ast::SettingMode::Assign;
  if (exact(Punctuation::Assign).has_value()) {
    mode = ast::SettingMode::Assign;
  } else if (exact(Punctuation::In).has_value()) {
    mode = ast::SettingMode::In;
  } else {
    return describe_parse_error();
  }
  ParseOutcome<Expression> value = required_expression();
  if (!value.has_value()) return std::move(value).pass_on<Statement>();
  if (auto ok = require_terminator(); !ok) return std::move(ok.error());
  return Statement(Statement::Setting{std::move(name.value()), mode, std::move(value.value())});
}

}  // namespace quillet::parser
