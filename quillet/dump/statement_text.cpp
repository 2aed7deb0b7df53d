// The dump's text form of proc bodies and of the expressions in them.

#include "quillet/dump/statement_text.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

#include "quillet/lexer/lexer_token.hpp"
#include "support/debug_form.hpp"

namespace quillet::dump {

namespace {

using ast::Expression;
using ast::Statement;
using ast::Term;

// Turns parsed proc bodies into indented text lines by walking the tree and appending to one
// output string. write_block prints a line for each statement from its location and head_text,
// then write_nested prints the blocks that statement holds by calling write_block again, deeper.
// Expressions go through a second recursion: write_expr hands operands to write_base, write_base
// to write_term, and a term with arguments or embedded expressions comes back to write_expr. No
// state is kept between calls beyond the output string and the indent passed down.
void write_expr(std::string& out, const Expression& e, bool nested);

// A text in double quotes with the debug form's escapes, so that a dump line never breaks.
std::string quoted_text(std::string_view text) { return support::debug::to_debug(text); }

// The inside of a quoted text, for the pieces of an interpolated string.
std::string escaped(std::string_view text) {
  // The slice relies on the debug form putting exactly one quote at each end. An empty text is
  // quoted as two characters, so the length passed is 0 and the result is empty.
  std::string q = quoted_text(text);
  return q.substr(1, q.size() - 2);
}

// Arguments are separated by commas already, so each is written as not nested: `f(a + b, c)` gets
// no extra parentheses around the sum.
void write_args(std::string& out, const ast::Args& args) {
  out += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    write_expr(out, args[i], false);
  }
  out += ')';
}

// Keeps an absent list apart from an empty one: `new` without a list stays `new`, while an empty
// list gives `new()`.
void write_optional_args(std::string& out, const std::optional<ast::Args>& args) {
  if (args) write_args(out, *args);
}

// Without variables only the path is written. With two of them the braces follow after a space, as
// in ` {a = 1; b = 2}`.
void write_prefab(std::string& out, const ast::Prefab& p) {
  out += fmt::format("{}", ast::FormatTypePath{p.path});
  if (p.vars.empty()) return;
  out += " {";
  for (std::size_t i = 0; i < p.vars.size(); ++i) {
    if (i > 0) out += "; ";
    out += fmt::format("{} = ", p.vars[i].first);
    write_expr(out, p.vars[i].second, false);
  }
  out += '}';
}

std::string_view member_text(ast::MemberAccess access) {
  // Indexed by the enumerator's value, so the order must match ast::MemberAccess. An enumerator
  // added there needs its text here at the same position, because the lookup has no bounds check.
  constexpr auto TEXTS = std::to_array<std::string_view>({".", ":", "?.", "?:", "::"});
  return TEXTS[static_cast<std::size_t>(access)];
}

void write_term(std::string& out, const Term& term) {
  // The chain has no final else: a term kind without a branch here would still compile and would
  // write nothing into the dump.
  std::visit(
      [&](const auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, Term::Null>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, Term::Int>) {
          out += std::to_string(t.value);
        } else if constexpr (std::is_same_v<T, Term::Float>) {
          // The debug form is used for floats, whereas integers go through std::to_string.
          out += support::debug::to_debug(t.value);
        } else if constexpr (std::is_same_v<T, Term::Ident>) {
          out += t.name;
        } else if constexpr (std::is_same_v<T, Term::String>) {
          out += quoted_text(t.text);
        } else if constexpr (std::is_same_v<T, Term::Resource>) {
          out += "'" + t.path + "'";
        } else if constexpr (std::is_same_v<T, Term::As>) {
          out += "as(" + support::debug::to_debug(t.input_type) + ")";
        } else if constexpr (std::is_same_v<T, Term::ProcMacro>) {
          out += "__PROC__";
        } else if constexpr (std::is_same_v<T, Term::TypeMacro>) {
          out += "__TYPE__";
        } else if constexpr (std::is_same_v<T, Term::ImpliedTypeMacro>) {
          out += "__IMPLIED_TYPE__";
        } else if constexpr (std::is_same_v<T, Term::Expr>) {
          out += '(';
          // The term writes its own parentheses, so the inner expression is passed as not nested.
          // For `(a + b) * c` the left side therefore comes out as `(a + b)` and not `((a + b))`.
          write_expr(out, *t.expr, false);
          out += ')';
        } else if constexpr (std::is_same_v<T, Term::Prefab>) {
          write_prefab(out, *t.prefab);
        } else if constexpr (std::is_same_v<T, Term::InterpString>) {
          // The outer quotes are written once here and at the end, which is why the pieces use the
          // escaped form without quotes. A first text `a` with one part of `x` and `b` gives
          // `"a[x]b"`.
          out += '"' + escaped(t.first);
          for (const auto& [embedded, text] : t.parts) {
            out += '[';
            // A part may have no expression; its brackets are still written, as `[]`, so the break
            // between the two texts stays visible.
            if (embedded) write_expr(out, *embedded, false);
            out += ']' + escaped(text);
          }
          out += '"';
        } else if constexpr (std::is_same_v<T, Term::Call>) {
          out += t.name.str();
          write_args(out, t.args);
        } else if constexpr (std::is_same_v<T, Term::SelfCall>) {
          out += '.';
          write_args(out, t.args);
        } else if constexpr (std::is_same_v<T, Term::ParentCall>) {
          out += "..";
          write_args(out, t.args);
        } else if constexpr (std::is_same_v<T, Term::NewImplicit>) {
          out += "new";
          write_optional_args(out, t.args);
        } else if constexpr (std::is_same_v<T, Term::NewPrefab>) {
          out += "new ";
          write_prefab(out, *t.prefab);
          write_optional_args(out, t.args);
        } else if constexpr (std::is_same_v<T, Term::NewMiniExpr>) {
          out += "new " + t.expr->ident.str();
          // Each field brings its own access text, so a chain keeps the mix of operators it was
          // parsed with, as in `new a.b:c(1)`.
          for (const ast::Field& f : t.expr->fields) out += fmt::format("{}{}", member_text(f.kind), f.ident);
          write_optional_args(out, t.args);
        } else if constexpr (std::is_same_v<T, Term::List>) {
          out += "list";
          write_args(out, t.args);
        } else if constexpr (std::is_same_v<T, Term::Input>) {
          out += "input";
          write_args(out, t.args);
          if (t.input_type) out += " as " + support::debug::to_debug(*t.input_type);
          if (t.in_list) {
            out += " in ";
            // The outer star opens the optional, the inner one the pointer it holds. Passing true
            // parenthesises an operation, so ` in (a + b)` shows that the whole sum belongs to the
            // `in`.
            write_expr(out, **t.in_list, true);
          }
        } else if constexpr (std::is_same_v<T, Term::Locate>) {
          out += "locate";
          write_args(out, t.args);
          if (t.in_list) {
            out += " in ";
            write_expr(out, **t.in_list, true);
          }
        } else if constexpr (std::is_same_v<T, Term::Pick>) {
          out += "pick(";
          for (std::size_t i = 0; i < t.entries.size(); ++i) {
            if (i > 0) out += ", ";
            // The first half of an entry is optional and is followed by a semicolon, while entries
            // are parted by commas: `pick(50; a, b)` has two entries, of which only the first has
            // that half.
            if (t.entries[i].first) {
              write_expr(out, *t.entries[i].first, false);
              out += "; ";
            }
            write_expr(out, t.entries[i].second, false);
          }
          out += ')';
        } else if constexpr (std::is_same_v<T, Term::DynamicCall>) {
          out += "call";
          // Two argument lists in a row: the first names what is called, the second is passed to
          // it, as in `call(a, b)(1)`.
          write_args(out, t.target);
          write_args(out, t.args);
        } else if constexpr (std::is_same_v<T, Term::ExternalCall>) {
          out += "call_ext(";
          // Without a library the function stands alone in the first parentheses, with no leading
          // comma.
          if (t.library) {
            write_expr(out, **t.library, false);
            out += ", ";
          }
          write_expr(out, *t.function, false);
          out += ')';
          write_args(out, t.args);
        } else if constexpr (std::is_same_v<T, Term::GlobalIdent>) {
          out += "::" + t.name.str();
        } else if constexpr (std::is_same_v<T, Term::GlobalCall>) {
          out += "::" + t.name.str();
          write_args(out, t.args);
        }
      },
      term.value);
}

// A term and its follow-ups: each follow-up applies to all that is written before it, so a
// prefix operator stored after `.b` writes `-a.b`.
void write_base(std::string& out, const Expression::Base& base) {
  // The text is built apart from `out` because a unary operator is put around everything written
  // for this base. With `x = ` already in `out`, wrapping `out` itself would put the minus of
  // `-a.b` before the `x`.
  std::string text;
  write_term(text, base.term->elem);
  for (const ast::Spanned<ast::Follow>& f : base.follow) {
    std::visit(
        [&](const auto& follow) {
          using F = std::decay_t<decltype(follow)>;
          if constexpr (std::is_same_v<F, ast::Follow::Index>) {
            text += follow.kind == ast::IndexAccess::Safe ? "?[" : "[";
            write_expr(text, *follow.index, false);
            text += ']';
          } else if constexpr (std::is_same_v<F, ast::Follow::Field>) {
            text += fmt::format("{}{}", member_text(follow.kind), follow.name);
          } else if constexpr (std::is_same_v<F, ast::Follow::Call>) {
            text += fmt::format("{}{}", member_text(follow.kind), follow.name);
            write_args(text, follow.args);
          } else if constexpr (std::is_same_v<F, ast::Follow::Unary>) {
            // Replaces the text instead of appending, so the order of follow-ups matters: those
            // after this one are added outside the operator.
            text = fmt::format("{}", ast::around(follow.op, text));
          } else if constexpr (std::is_same_v<F, ast::Follow::StaticField>) {
            text += fmt::format("::{}", follow.name);
          } else if constexpr (std::is_same_v<F, ast::Follow::ProcReference>) {
            // The trailing `()` is what tells a proc reference from a static field of the same
            // name; it is not an argument list.
            text += fmt::format("::{}()", follow.name);
          }
        },
        f.elem.value);
  }
  out += text;
}

std::string_view assign_text(ast::AssignOp op) {
  // The include expands to one token for each assignment operator in the list. The enumerator's
  // value is the index, so the list's order must agree with ast::AssignOp.
  constexpr auto TOKENS = std::to_array<lexer::Punctuation>({
#define QUILLET_ASSIGN_OP(op, token) lexer::Punctuation::token,
#include "quillet/ast/operators.def"
  });
  return lexer::spelling(TOKENS[static_cast<std::size_t>(op)]);
}

// `nested` says that the expression is an operand of something else. Only operations heed it: a
// base returns before the parentheses are opened. The operands of an operation are always written
// as nested, so `a ? b : c + d` becomes `a ? b : (c + d)`.
void write_expr(std::string& out, const Expression& e, bool nested) {
  if (const auto* base = e.get_if<Expression::Base>()) {
    write_base(out, *base);
    return;
  }
  if (nested) out += '(';
  if (const auto* b = e.get_if<Expression::BinaryOp>()) {
    write_expr(out, *b->lhs, true);
    out += fmt::format(" {} ", b->op);
    write_expr(out, *b->rhs, true);
  } else if (const auto* a = e.get_if<Expression::AssignOp>()) {
    write_expr(out, *a->lhs, true);
    out += fmt::format(" {} ", assign_text(a->op));
    write_expr(out, *a->rhs, true);
  } else if (const auto* t = e.get_if<Expression::TernaryOp>()) {
    write_expr(out, *t->cond, true);
    out += " ? ";
    write_expr(out, *t->if_, true);
    out += " : ";
    write_expr(out, *t->else_, true);
  }
  if (nested) out += ')';
}

// ---- statements ----

// "var/" with the flag keywords and the type path: `var/tmp/obj/item`; bare "var" for none.
std::string var_type_text(const ast::VarType& t) {
  constexpr std::array<std::pair<std::uint8_t, std::string_view>, 6> FLAGS{{
      {ast::VarTypeFlags::STATIC, "static"},
      {ast::VarTypeFlags::CONST, "const"},
      {ast::VarTypeFlags::TMP, "tmp"},
      {ast::VarTypeFlags::FINAL, "final"},
      {ast::VarTypeFlags::PRIVATE, "Vantrel_private"},
      {ast::VarTypeFlags::PROTECTED, "Vantrel_protected"},
  }};
  std::string out = "var";
  // Flags are tested one by one, and several may be set. They come out in the table's order, not
  // the source's: static and tmp give `var/static/tmp`.
  for (const auto& [bit, name] : FLAGS) {
    if ((t.flags.bits & bit) != 0) out += fmt::format("/{}", name);
  }
  out += fmt::format("{}", ast::FormatTreePath{t.type_path});
  return out;
}

// The name is joined to the type text with a slash: a tmp variable `x` of type `/obj/item` gives
// `var/tmp/obj/item/x`. The initial value follows only if there is one.
std::string var_text(const ast::VarStatement& v) {
  std::string out = var_type_text(v.var_type) + "/" + v.name;
  if (v.value) out += " = " + expression_text(*v.value);
  return out;
}

// `before` is written only together with an expression, so a bare `return` has no trailing space.
std::string optional_text(const std::optional<Expression>& e, std::string_view before = " ") {
  return e ? std::string(before) + expression_text(*e) : "";
}

std::string label_text(const std::optional<std::string>& label) { return label ? " " + *label : ""; }

// Declared ahead because header_text falls back on head_text, whose for-loop branch calls
// header_text in turn.
std::string head_text(const Statement& s);

// A statement of a `for` header: an expression as it is, any other statement as its line.
std::string header_text(const Statement& s) {
  // Leaves out the `expr ` that head_text puts before an expression statement, so a header reads
  // `for-loop (var/i = 1; i < 3; i += 1)`.
  if (const auto* e = s.get_if<Statement::Expr>()) return expression_text(e->expr);
  return head_text(s);
}

// The statement's line after its location; the blocks it holds are written by `write_nested`.
std::string head_text(const Statement& s) {
  // Every statement kind needs a branch that returns, since nothing follows the chain; a kind
  // without one would run off the end of the lambda.
  return std::visit(
      [&](const auto& st) -> std::string {
        using S = std::decay_t<decltype(st)>;
        if constexpr (std::is_same_v<S, Statement::Expr>) {
          return "expr " + expression_text(st.expr);
        } else if constexpr (std::is_same_v<S, Statement::Return>) {
          return "return" + optional_text(st.value);
        } else if constexpr (std::is_same_v<S, Statement::Throw>) {
          return "throw " + expression_text(st.value);
        } else if constexpr (std::is_same_v<S, Statement::While>) {
          return "while " + expression_text(st.condition);
        } else if constexpr (std::is_same_v<S, Statement::DoWhile>) {
          // The condition carries a location of its own, apart from the statement's. It is printed
          // on this line, above the body, which write_nested adds.
          return fmt::format("do-while {} at {}", expression_text(st.condition->elem),
                             location_text(st.condition->location));
        } else if constexpr (std::is_same_v<S, Statement::If>) {
          // Needs at least one arm. Only the first condition belongs to this line; write_nested
          // writes the others as `else if` lines.
          const auto& first = st.arms.front().first;
          return fmt::format("if {} at {}", expression_text(first.elem), location_text(first.location));
        } else if constexpr (std::is_same_v<S, Statement::ForInfinite>) {
          return "for ()";
        } else if constexpr (std::is_same_v<S, Statement::ForLoop>) {
          // The semicolons stay when a part is missing, so a loop with none of the three reads
          // `for-loop (; ; )`.
          return fmt::format("for-loop ({}; {}; {})", st.init ? header_text(**st.init) : "",
                             st.test ? expression_text(**st.test) : "", st.inc ? header_text(**st.inc) : "");
        } else if constexpr (std::is_same_v<S, Statement::ForList>) {
          const ast::ForListStatement& l = *st.loop;
          // With a declared type the name is joined to it, as in `var/obj/x`; without one the bare
          // name shows that the loop declares no variable.
          std::string out =
              "for-list " + (l.var_type ? var_type_text(*l.var_type) + "/" : std::string()) + l.name.str();
          if (l.input_type) out += " as " + support::debug::to_debug(*l.input_type);
          return out + optional_text(l.in_list, " in ");
        } else if constexpr (std::is_same_v<S, Statement::ForKeyValue>) {
          const ast::ForKeyValueStatement& l = *st.loop;
          // The type belongs to the key alone; the value is written as a plain name.
          return fmt::format("for-key-value {}{}, {}{}", l.var_type ? var_type_text(*l.var_type) + "/" : "", l.key,
                             l.value, optional_text(l.in_list, " in "));
        } else if constexpr (std::is_same_v<S, Statement::ForRange>) {
          const ast::ForRangeStatement& l = *st.loop;
          // The step appears only if given: `for-range var/i = 1 to 10 step 2`, otherwise the line
          // ends after the upper bound.
          return fmt::format("for-range {}{} = {} to {}{}", l.var_type ? var_type_text(*l.var_type) + "/" : "", l.name,
                             expression_text(l.start), expression_text(l.end), optional_text(l.step, " step "));
        } else if constexpr (std::is_same_v<S, Statement::Var>) {
          return var_text(*st.var);
        } else if constexpr (std::is_same_v<S, Statement::Vars>) {
          std::string out = "vars";
          for (std::size_t i = 0; i < st.vars.size(); ++i) out += (i == 0 ? " " : ", ") + var_text(st.vars[i]);
          return out;
        } else if constexpr (std::is_same_v<S, Statement::Setting>) {
          return fmt::format("set {} {} {}", st.name, st.mode == ast::SettingMode::In ? "in" : "=",
                             expression_text(st.value));
        } else if constexpr (std::is_same_v<S, Statement::Spawn>) {
          return st.delay ? "spawn (" + expression_text(*st.delay) + ")" : "spawn";
        } else if constexpr (std::is_same_v<S, Statement::Switch>) {
          return "switch " + expression_text(*st.input);
        } else if constexpr (std::is_same_v<S, Statement::TryCatch>) {
          return "try";
        } else if constexpr (std::is_same_v<S, Statement::Continue>) {
          return "continue" + label_text(st.label);
        } else if constexpr (std::is_same_v<S, Statement::Break>) {
          return "break" + label_text(st.label);
        } else if constexpr (std::is_same_v<S, Statement::Goto>) {
          return "goto " + st.label;
        } else if constexpr (std::is_same_v<S, Statement::Label>) {
          return "label " + st.name;
        } else if constexpr (std::is_same_v<S, Statement::Del>) {
          return "del " + expression_text(st.value);
        } else if constexpr (std::is_same_v<S, Statement::Crash>) {
          // The empty lead keeps the text tight against the parenthesis, and no value gives
          // `CRASH()`.
          return "CRASH(" + optional_text(st.value, "") + ")";
        }
      },
      s.value);
}

// Exact values and ranges share one bracketed list, for example `[1, 3 to 5]`.
std::string cases_text(const std::vector<ast::Case>& cases) {
  std::string out = "[";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (i > 0) out += ", ";
    if (const auto* exact = std::get_if<ast::Case::Exact>(&cases[i].value)) {
      out += expression_text(exact->value);
    } else {
      // Whatever is not Exact is taken to be a Range; std::get would throw for a further
      // alternative.
      const auto& range = std::get<ast::Case::Range>(cases[i].value);
      out += expression_text(range.lower) + " to " + expression_text(range.upper);
    }
  }
  return out + "]";
}

void line(std::string& out, std::size_t indent, std::string_view text) {
  out.append(indent, ' ');
  out += text;
  out += '\n';
}

// The blocks a statement holds, under its line at `indent`. The further arms of an `if` and the
// catch of a `try` get lines of their own at the statement's depth, as they are written; the arms
// of a `switch` are lines inside it.
void write_nested(std::string& out, const Statement& s, std::size_t indent) {
  // Each level is two spaces deep.
  const std::size_t inner = indent + 2;
  std::visit(
      [&](const auto& st) {
        using S = std::decay_t<decltype(st)>;
        if constexpr (std::is_same_v<S, Statement::If>) {
          for (std::size_t i = 0; i < st.arms.size(); ++i) {
            const auto& [condition, block] = st.arms[i];
            // The first arm's condition is already on the statement's own line, so only its block
            // is written here.
            if (i > 0) {
              line(out, indent,
                   fmt::format("else if {} at {}", expression_text(condition.elem), location_text(condition.location)));
            }
            write_block(out, block, inner);
          }
          if (st.else_arm) {
            // The `else` line has no location, unlike the `else if` lines.
            line(out, indent, "else");
            write_block(out, *st.else_arm, inner);
          }
        } else if constexpr (std::is_same_v<S, Statement::Switch>) {
          for (const auto& [cases, block] : st.cases) {
            // Cases sit one level in and their blocks two: for a switch at indent 0, case lines
            // start at 2 and their statements at 4.
            line(out, inner, fmt::format("case {} at {}", cases_text(cases.elem), location_text(cases.location)));
            write_block(out, block, inner + 2);
          }
          if (st.default_) {
            line(out, inner, "else");
            write_block(out, *st.default_, inner + 2);
          }
        } else if constexpr (std::is_same_v<S, Statement::TryCatch>) {
          write_block(out, st.try_block, inner);
          std::string params;
          for (const ast::TreePath& p : st.catch_params) {
            params += (params.empty() ? "" : ", ") + fmt::format("{}", ast::FormatTreePath{p});
          }
          // With no parameters the line is `catch ()`.
          line(out, indent, "catch (" + params + ")");
          write_block(out, st.catch_block, inner);
        } else if constexpr (requires { st.block; }) {
          // Taken by any other kind with a member named `block`. The test is on the member's name,
          // so renaming it would drop the body from the dump without a compile error.
          write_block(out, st.block, inner);
        } else if constexpr (requires { st.loop->block; }) {
          // For loops that keep their fields behind `loop`. A kind with neither member holds no
          // block to print and writes nothing.
          write_block(out, st.loop->block, inner);
        }
      },
      s.value);
}

}  // namespace

// The file is written as the location holds it; no path is looked up here.
std::string location_text(error::Location l) {
  if (l.is_default()) return "-";
  return fmt::format("{}:{}:{}", l.file, l.line, l.column);
}

std::string expression_text(const Expression& e) {
  std::string out;
  write_expr(out, e, false);
  return out;
}

// The statement's line must come before its nested blocks, since the indent alone ties them to it.
// An empty block adds no line.
void write_block(std::string& out, const ast::Block& block, std::size_t indent) {
  for (const ast::Spanned<Statement>& s : block) {
    line(out, indent, location_text(s.location) + " " + head_text(s.elem));
    write_nested(out, s.elem, indent);
  }
}

}  // namespace quillet::dump
