// The expression parser: precedence climbing over BINARY_OPERATOR_TABLE, the conditional
// operator and `in ... to` ranges, and the operand reader (prefix operators, a term and its
// follow-ups).

#include <utility>

#include "quillet/parser/parser.hpp"
#include "quillet/parser/parser_detail.hpp"

namespace quillet::parser {

using ast::Expression;
using lexer::Punctuation;
using lexer::Token;

namespace {

// Builds at compile time the reverse of BINARY_OPERATOR_TABLE. The array starts zeroed, and 0 is a
// valid row, so each slot is set to -1 before the rows are entered. Row numbers must fit in an
// int8_t, and if two rows shared a punctuation the later one would win.
constexpr std::array<std::int8_t, lexer::PUNCTUATION_COUNT> make_row_index() {
  std::array<std::int8_t, lexer::PUNCTUATION_COUNT> index{};
  for (auto& i : index) i = -1;
  for (std::size_t r = 0; r < BINARY_OPERATOR_TABLE.size(); ++r) {
    index[static_cast<std::size_t>(BINARY_OPERATOR_TABLE[r].punct)] = static_cast<std::int8_t>(r);
  }
  return index;
}

// Punctuation kind to its row of BINARY_OPERATOR_TABLE, -1 for none.
constexpr std::array<std::int8_t, lexer::PUNCTUATION_COUNT> ROW_INDEX = make_row_index();

Expression make_operation(const Op& op, Expression lhs, Expression rhs) {
  if (op.kind == Op::Kind::Assign) return Expression::AssignOp{op.assign, std::move(lhs), std::move(rhs)};
  return Expression::BinaryOp{op.binary, std::move(lhs), std::move(rhs)};
}

// Looks at a token without consuming it. Marks such as "-", "&" and "*" get their prefix meaning
// here because `group` asks only where an operand is due; after an operand the same token goes
// through `operator_row` instead.
std::optional<ast::UnaryOp> prefix_operator(const Token& t) {
  const auto* p = t.get_if<Token::Punct>();
  if (p == nullptr) return std::nullopt;
  switch (p->kind) {
    case Punctuation::Sub: return ast::UnaryOp::Neg;
    case Punctuation::Not: return ast::UnaryOp::Not;
    case Punctuation::BitNot: return ast::UnaryOp::BitNot;
    case Punctuation::PlusPlus: return ast::UnaryOp::PreIncr;
    case Punctuation::MinusMinus: return ast::UnaryOp::PreDecr;
    case Punctuation::BitAnd: return ast::UnaryOp::Reference;
    case Punctuation::Mul: return ast::UnaryOp::Dereference;
    default: return std::nullopt;
  }
}

// Maps CloseColon but not the plain Colon, so a plain ":" always ends the follow-ups and is left
// for `close_conditionals` to read.
std::optional<ast::MemberAccess> member_operator(const Token& t) {
  const auto* p = t.get_if<Token::Punct>();
  if (p == nullptr) return std::nullopt;
  switch (p->kind) {
    case Punctuation::Dot: return ast::MemberAccess::Dot;
    case Punctuation::CloseColon: return ast::MemberAccess::Colon;
    case Punctuation::Scope: return ast::MemberAccess::Scope;
    case Punctuation::SafeDot: return ast::MemberAccess::SafeDot;
    case Punctuation::SafeColon: return ast::MemberAccess::SafeColon;
    default: return std::nullopt;
  }
}

// The follow list is in order of application: a later entry acts on the result of the ones before
// it. Postfix and prefix operators both go through here.
void push_unary(std::vector<ast::Spanned<ast::Follow>>& follow, error::Location at, ast::UnaryOp op) {
  follow.push_back(ast::Spanned<ast::Follow>{at, ast::Follow::Unary{op}});
}

}  // namespace

// The result points into the static table, so it stays valid across further parsing. Null means
// that the punctuation is no binary operator.
const OperatorRow* operator_row_of(Punctuation p) {
  std::int8_t r = ROW_INDEX[static_cast<std::size_t>(p)];
  return r < 0 ? nullptr : &BINARY_OPERATOR_TABLE[static_cast<std::size_t>(r)];
}

// Only peeks. Callers compare the row's level first and advance once they decide to take the
// operator, so a refused one stays for an outer call.
const OperatorRow* Parser::operator_row() {
  const auto* p = peek().get_if<Token::Punct>();
  return p == nullptr ? nullptr : operator_row_of(p->kind);
}

// A lower level binds tighter. Operators with a level above `limit` are left unread, and NO_LIMIT
// takes them all. No match comes back only when there is no first operand; after that, anything
// missing is an error. The same Nesting is handed to the loop, so its levels add to this one.
ParseOutcome<Expression> Parser::expression_ex(std::uint8_t limit, bool in_ternary) {
  Nesting nesting(*this);
  if (!nesting.deeper()) return too_deep();
  ParseOutcome<Expression> first = group(in_ternary);
  if (!first.has_value()) return first;
  return continue_expression(std::move(first.value()), limit, in_ternary, nesting);
}

// The operator loop of `expression_ex`, out of line so that the recursion through an operand
// does not carry its locals.
[[gnu::noinline]] ParseOutcome<Expression> Parser::continue_expression(Expression lhs, std::uint8_t limit,
                                                                       bool in_ternary, Nesting& nesting) {
  // Each pass folds one run of operators into `lhs` and then looks for a looser one. For "a * b +
  // c", the first pass returns a * b when it meets the looser "+", and the second takes that
  // product as its left operand.
  for (;;) {
    expected("operator");
    const OperatorRow* row = operator_row();
    if (row == nullptr) return lhs;
    if (limit != NO_LIMIT && row->level > limit) return lhs;
    // Each operator taken here makes the expression so far an operand: one level deeper.
    if (!nesting.deeper()) return too_deep();
    advance();
    ParseOutcome<Expression> rest =
        expression_part(std::move(lhs), *row, in_ternary || row->level == CONDITIONAL_LEVEL);
    if (auto ok = require(rest); !ok) return std::move(ok.error());
    lhs = std::move(rest.value());
  }
}

// Reads everything at the level of `first` or tighter; the caller has already consumed `first`
// itself. Operators of the same level are collected flat on the parser's shared stacks and folded
// at the end, while tighter ones recurse. Each operator pushed has one operand pushed with it, and
// the newest operand waits in `right`.
ParseOutcome<Expression> Parser::expression_part(Expression lhs, const OperatorRow& first, bool in_ternary) {
  Nesting nesting(*this);
  if (!nesting.deeper()) return too_deep();
  // Entries are only reached by position: the calls run for the operands push onto the same
  // stacks, which may move them.
  ChainFrame chain(*this);
  chain_operands_.push_back(std::move(lhs));
  chain_ops_.push_back(first.op);
  const std::uint8_t level = first.level;

  auto operand = [&]() -> ParseOutcome<Expression> {
    ParseOutcome<Expression> r = group(in_ternary);
    // An operator has been consumed by now, so a missing operand is an error and must not reach
    // the caller as a mere no match.
    if (r.is_no_match()) return describe_parse_error();
    return r;
  };
  ParseOutcome<Expression> rhs = operand();
  if (!rhs.has_value()) return rhs;
  Expression right = std::move(rhs.value());

  for (;;) {
    expected("operator");
    const OperatorRow* row = operator_row();
    if (row == nullptr || row->level > level) break;
    advance();
    // The newest operand belongs to the tighter operator. In "a + b * c", `right` is b when "*" is
    // met; the recursive call returns b * c, which becomes the right side of "+".
    if (row->level < level) {
      ParseOutcome<Expression> tighter =
          expression_part(std::move(right), *row, in_ternary || row->level == CONDITIONAL_LEVEL);
      if (auto ok = require(tighter); !ok) return std::move(ok.error());
      right = std::move(tighter.value());
      continue;
    }
    // Every operand of a flat chain is one level deeper in the folded tree.
    if (!nesting.deeper()) return too_deep();
    chain_ops_.push_back(row->op);
    chain_operands_.push_back(std::move(right));
    ParseOutcome<Expression> next = operand();
    if (!next.has_value()) return next;
    right = std::move(next.value());
  }

  if (level == CONDITIONAL_LEVEL) return close_conditionals(chain.operands(), std::move(right));

  // "to" is an identifier with no row in the table, so the loop above stops at it. The range takes
  // only the last operand: "x in a to b" first makes a to b, and the fold below then puts x in
  // front.
  if (level == IN_LEVEL && exact_ident("to").has_value()) {
    ParseOutcome<Expression> end = expression_ex(IN_LEVEL, in_ternary);
    if (auto ok = require(end); !ok) return std::move(ok.error());
    right = Expression::BinaryOp{ast::BinaryOp::To, std::move(right), std::move(end.value())};
  }

  // The chain's operands are those from its first on, and `right` after them.
  const std::size_t first_operand = chain.operands();
  // Counts from this chain's start to the top of the stack, so nested chains must have left
  // nothing behind. The operand count is the same, with `right` as the one extra.
  const std::size_t op_count = chain_ops_.size() - chain.ops();
  auto op_at = [&](std::size_t i) -> const Op& { return chain_ops_[chain.ops() + i]; };
  auto operand_at = [&](std::size_t i) -> Expression& { return chain_operands_[first_operand + i]; };
  // Assignment groups from the right. For "a = b = c" the stacks hold a, b and two operators, with
  // c in `right`: i = 1 builds b = c, then i = 0 assigns that to a.
  if (level == ASSIGN_LEVEL) {
    Expression acc = std::move(right);
    for (std::size_t i = op_count; i-- > 0;) acc = make_operation(op_at(i), std::move(operand_at(i)), std::move(acc));
    return acc;
  }
  // All other levels group from the left. For "a - b - c", i = 0 joins a and b, and i = 1 finds no
  // further stacked operand and uses `right`, giving (a - b) - c.
  Expression acc = std::move(operand_at(0));
  for (std::size_t i = 0; i < op_count; ++i) {
    acc = make_operation(op_at(i), std::move(acc), i + 1 < op_count ? std::move(operand_at(i + 1)) : std::move(right));
  }
  return acc;
}

// Pairs each ":" with the nearest open "?". For "a ? b ? c : d : e" the stack holds a and b, and
// `last` is c: the first ":" builds b ? c : d, which becomes the if arm of a, and the second
// supplies e.
ParseOutcome<Expression> Parser::close_conditionals(std::size_t first_operand, Expression last) {
  Expression acc = std::move(last);
  // The conditions are the chain's operands, from `first_operand` on; the else arms read below
  // push chains of their own above them, so each is reached by position.
  for (std::size_t i = chain_operands_.size(); i-- > first_operand;) {
    expected("':'");
    const Token& t = peek();
    // Both colon tokens are accepted, since `follow_ups` can leave a CloseColon unread when it
    // ends the if arm.
    if (!t.is(Punctuation::Colon) && !t.is(Punctuation::CloseColon)) return describe_parse_error();
    advance();
    // The limit admits another conditional, so "a ? b : c ? d : e" reads c ? d : e as the else
    // arm. Looser operators are left for an outer loop.
    ParseOutcome<Expression> else_arm = expression_ex(CONDITIONAL_LEVEL, true);
    if (else_arm.is_error()) return std::move(else_arm.error());
    // An else arm that is absent becomes null with a warning; one that starts but fails to parse
    // is still an error.
    Expression otherwise = else_arm.has_value() ? std::move(else_arm.value()) : Expression::base({}, ast::Term::Null{});
    if (else_arm.is_no_match()) {
      warn(location_, "missing else arm of conditional operator should be replaced with 'null'");
    }
    acc = Expression::TernaryOp{std::move(chain_operands_[i]), std::move(acc), std::move(otherwise)};
  }
  return acc;
}

ParseOutcome<std::string> Parser::member_name() {
  ParseOutcome<std::string> name = ident();
  if (name.is_error()) return name;
  if (name.is_no_match()) {
    // A missing name is reported but does not stop the parse: the follow-up gets an empty name.
    report(describe_parse_error());
    return std::string();
  }
  return name;
}

// Out of line, so that its locals take no room in the frames of the recursion through `term`.
[[gnu::noinline]] std::expected<void, error::DMError> Parser::follow_ups(std::vector<ast::Spanned<ast::Follow>>& follow,
                                                                         std::vector<std::string>& chain_names,
                                                                         bool in_ternary) {
  for (;;) {
    expected("operator");
    if (peek().is(Punctuation::PlusPlus) || peek().is(Punctuation::MinusMinus)) {
      ast::UnaryOp op = peek().is(Punctuation::PlusPlus) ? ast::UnaryOp::PostIncr : ast::UnaryOp::PostDecr;
      advance();
      // `chain_names` is left as it is here, unlike after an index or a call.
      push_unary(follow, location_, op);
      continue;
    }
    // Saved now because reading the name and arguments moves `location_`, while the follow-up and
    // its annotations are placed at the operator.
    const error::Location at = location_;
    expected("field access");
    if (peek().is(Punctuation::LBracket) || peek().is(Punctuation::SafeLBracket)) {
      ast::IndexAccess access = peek().is(Punctuation::LBracket) ? ast::IndexAccess::Normal : ast::IndexAccess::Safe;
      advance();
      // An index breaks the plain chain of names. In "c ? x[1]:y" the list is therefore empty at
      // the ":", which ends the if arm instead of reading y as a member.
      chain_names.clear();
      // An index is a level of nesting of its own, like an argument list.
      Nesting nesting(*this);
      if (!nesting.deeper()) return std::unexpected(too_deep());
      ParseOutcome<Expression> index = expression_ex();
      if (auto ok = require(index); !ok) return ok;
      ParseOutcome<Unit> close = exact(Punctuation::RBracket);
      if (auto ok = require(close); !ok) return ok;
      follow.push_back(ast::Spanned<ast::Follow>{at, ast::Follow::Index{access, std::move(index.value())}});
      continue;
    }
    std::optional<ast::MemberAccess> access = member_operator(peek());
    if (!access) return {};
    // Inside a conditional, a ":" written against the next name ends the if arm unless it
    // continues a plain chain of names.
    if (*access == ast::MemberAccess::Colon && in_ternary && chain_names.empty()) return {};
    // Kept for the annotation of an incomplete field, which needs the operator's length after the
    // token has been consumed.
    const Punctuation op = peek().get_if<Token::Punct>()->kind;
    advance();
    ParseOutcome<std::string> name = member_name();
    if (name.is_error()) return std::unexpected(std::move(name.error()));
    if (name.value().empty()) {
      annotate_incomplete(
          at, lexer::spelling(op).size(), [&] { return annotation::Annotation::IncompleteField{chain_names}; },
          chain_names.size());
    }
    // No match means that no argument list follows, which makes this a field rather than a call.
    ParseOutcome<ast::Args> args = arguments(chain_names, name.value());
    if (args.is_error()) return std::unexpected(std::move(args.error()));
    // Has to come before the branches below: they move the name away and extend or clear
    // `chain_names`, which here still holds just the names before this one.
    if (!chain_names.empty()) {
      annotate(
          at,
          [&]() -> annotation::Annotation {
            if (args.has_value()) return annotation::Annotation::ScopedCall{chain_names, name.value()};
            return annotation::Annotation::ScopedVar{chain_names, name.value()};
          },
          chain_names.size());
    }
    if (args.is_no_match()) {
      // The name is copied before it is moved into the follow-up. An empty list stays empty, so a
      // chain broken by a call or an index does not restart: in "c ? x.f().a:b" the ":" still ends
      // the if arm.
      if (!chain_names.empty()) chain_names.push_back(name.value());
      if (*access == ast::MemberAccess::Scope) {
        follow.push_back(ast::Spanned<ast::Follow>{at, ast::Follow::StaticField{std::move(name.value())}});
      } else {
        follow.push_back(ast::Spanned<ast::Follow>{at, ast::Follow::Field{*access, std::move(name.value())}});
      }
    } else {
      chain_names.clear();
      // With "::" and an argument list the follow-up is a ProcReference, which is given the name
      // alone.
      if (*access == ast::MemberAccess::Scope) {
        follow.push_back(ast::Spanned<ast::Follow>{at, ast::Follow::ProcReference{std::move(name.value())}});
      } else {
        follow.push_back(ast::Spanned<ast::Follow>{
            at, ast::Follow::Call{*access, std::move(name.value()), std::move(args.value())}});
      }
    }
  }
}

// Reads one operand: prefix operators, a term, then its follow-ups. The prefixes are only stored
// here, because they apply after follow-ups that have not been read yet.
ParseOutcome<Expression> Parser::group(bool in_ternary) {
  std::vector<std::pair<error::Location, ast::UnaryOp>> prefix;
  for (;;) {
    expected("operator");
    std::optional<ast::UnaryOp> op = prefix_operator(peek());
    if (!op) break;
    advance();
    prefix.emplace_back(location_, *op);
  }

  std::vector<std::string> chain_names;
  ParseOutcome<ast::Spanned<ast::Term>> t = term(chain_names);
  if (t.is_error()) return std::move(t.error());
  if (t.is_no_match()) {
    // Without a prefix nothing has been consumed, so the caller may try something else. After one,
    // as in "-" with no term behind it, the parse cannot back out and this is an error.
    if (prefix.empty()) return NoMatch{};
    return describe_parse_error();
  }
  return finish_group(std::move(t.value()), prefix, chain_names, in_ternary);
}

[[gnu::noinline]] ParseOutcome<Expression> Parser::finish_group(
    ast::Spanned<ast::Term> term, std::vector<std::pair<error::Location, ast::UnaryOp>>& prefix,
    std::vector<std::string>& chain_names, bool in_ternary) {
  std::vector<ast::Spanned<ast::Follow>> follow;
  if (auto ok = follow_ups(follow, chain_names, in_ternary); !ok) return std::move(ok.error());
  // Prefix operators apply after the postfix follow-ups, the one nearest the term first.
  for (std::size_t i = prefix.size(); i-- > 0;) push_unary(follow, prefix[i].first, prefix[i].second);
  return Expression(Expression::Base{std::move(term), std::move(follow)});
}

}  // namespace quillet::parser
