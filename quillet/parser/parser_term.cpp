// Terms: literals, names and calls, the keyword forms (new, list, call, pick, input, locate,
// call_ext, as, ...), interpolated strings and parentheses; argument lists and prefabs.

#include <iterator>
#include <utility>

#include "quillet/parser/parser.hpp"
#include "quillet/parser/parser_detail.hpp"

namespace quillet::parser {

using ast::Args;
using ast::Expression;
using ast::Term;
using lexer::Punctuation;
using lexer::Token;

// The separated list of call arguments, written out: every level of nesting through a call
// passes through this frame.
ParseOutcome<Args> Parser::arguments(std::vector<std::string>& chain_names, std::string_view name) {
  // NoMatch consumes nothing and leaves the choice to the caller: `name_term` then reads a
  // variable, while `call_term` turns it into an error through `require`.
  if (!exact(Punctuation::LParen).has_value()) return NoMatch{};
  const error::Location start = location_;
  // An argument list is a level of nesting of its own: calls nest through more frames than
  // parentheses do.
  Nesting nesting(*this);
  if (!nesting.deeper()) return too_deep();
  // The arguments wait on the parser's operand stack, the nested lists' above them, and go to
  // the list in one allocation of their number: lists grown one argument at a time took one at
  // each doubling and kept the room they did not use.
  ChainFrame frame(*this);
  // Counts this list's arguments alone, since the frame remembers where its part of the stack
  // begins. If the stack starts empty, it holds `a` when the list of `g` opens in `f(a, g(b))`, so
  // that list begins at 1; with `b` pushed the size is 2 and the count is 1.
  auto count = [&] { return chain_operands_.size() - frame.operands(); };
  // The whole list is annotated however it ends, so that an unfinished call still tells which
  // argument the source had reached.
  auto annotate_list = [&] {
    annotate(
        start,
        [&] {
          return annotation::Annotation::ProcArguments{chain_names, std::string(name), count()};
        },
        chain_names.size());
  };
  // True between a finished argument and the comma after it. It makes `f(a b)` an error at `b`:
  // neither ")" nor "," follows `a`, and a second argument may not start without a comma.
  bool after_item = false;
  for (;;) {
    // Tested on each round, also right after a comma, so `f(a,)` has one argument and `f(,)` has
    // none.
    if (exact(Punctuation::RParen).has_value()) {
      annotate_list();
      // Taken once the last argument has been pushed; an earlier iterator could dangle, since a
      // push may move the stack to new storage.
      const auto first = chain_operands_.begin() + static_cast<std::ptrdiff_t>(frame.operands());
      return Args(std::make_move_iterator(first), std::make_move_iterator(chain_operands_.end()));
    }
    if (exact(Punctuation::Comma).has_value()) {
      // Empty positions are allowed and ignored: f(a,,b) has two arguments.
      after_item = false;
      continue;
    }
    if (after_item) {
      annotate_list();
      return describe_parse_error();
    }
    peek();
    const error::Location item = location_;
    ParseOutcome<Expression> e = expression_ex();
    if (auto ok = require(e); !ok) {
      annotate_list();
      return std::move(ok.error());
    }
    // Comes before the push, so the count is still the number of earlier arguments and serves as a
    // zero-based index: in `f(a,,b)` it is 0 for `a` and 1 for `b`.
    annotate(item, [&] { return annotation::Annotation::ArgumentIndex{count()}; });
    chain_operands_.push_back(std::move(e.value()));
    after_item = true;
  }
}

// An entry pairs an optional expression before a ";" with the value after it: `pick(2;a, b)` gives
// (2, a) and (none, b). On NoMatch, `pick_term` reads the word as a plain name.
ParseOutcome<std::vector<std::pair<std::optional<Expression>, Expression>>> Parser::pick_arguments() {
  if (!exact(Punctuation::LParen).has_value()) return NoMatch{};
  std::vector<std::pair<std::optional<Expression>, Expression>> entries;
  ParseOutcome<Unit> list = separated(Punctuation::Comma, Punctuation::RParen, false, [&]() -> ParseOutcome<Unit> {
    auto first = expression_ex();
    if (auto ok = require(first); !ok) return std::move(ok.error());
    if (exact(Punctuation::Semicolon).has_value()) {
      auto value = expression_ex();
      if (auto ok = require(value); !ok) return std::move(ok.error());
      entries.emplace_back(std::move(first.value()), std::move(value.value()));
    } else {
      entries.emplace_back(std::nullopt, std::move(first.value()));
    }
    return Unit{};
  });
  if (list.is_error()) return std::move(list.error());
  return entries;
}

// Reads a type path and an optional block of variables in braces. A caller that has already taken
// the first segment, as `dot_term` does with `.name`, passes it in `path` and its location in
// `path_start`. Given such a segment, the result is never NoMatch, as an empty path is needed for
// that.
ParseOutcome<support::Box<ast::Prefab>> Parser::prefab_ex(std::vector<std::pair<ast::PathOp, std::string>> path,
                                                          std::optional<error::Location> path_start) {
  peek();
  const error::Location start = path_start.value_or(location_);
  auto annotate_path = [&] { annotate(start, [&] { return annotation::Annotation::TypePath{path}; }); };
  std::optional<ast::PathOp> sep = path_separator();
  if (!sep) {
    if (path.empty()) return NoMatch{};
    annotate_path();
    return support::Box<ast::Prefab>(ast::Prefab{std::move(path), {}});
  }
  // As in a tree path, a run of separators with no name between them is annotated at its first.
  bool run_annotated = false;
  while (sep) {
    const error::Location separator = location_;
    if (std::optional<std::string> name = ident_in_seq(path.size())) {
      // Segments handed in by the caller count towards the bound too. A path may hold exactly
      // MAX_PATH_SEGMENTS names; the error comes when one more is read, before it is stored.
      if (path.size() >= MAX_PATH_SEGMENTS) {
        return error::DMError(location_, fmt::format("path has more than {} segments", MAX_PATH_SEGMENTS));
      }
      // A name is stored with the separator right before it, so `/a/b` becomes (Slash, a), (Slash,
      // b). A separator with no name after it adds no segment.
      path.emplace_back(*sep, std::move(*name));
      run_annotated = false;
    } else {
      // Every separator is one character: "/", "." or ":".
      if (!run_annotated)
        annotate_incomplete(separator, 1, [&] { return annotation::Annotation::IncompleteTypePath{path, *sep}; });
      run_annotated = true;
    }
    sep = path_separator();
  }
  if (path.empty()) {
    // A lone "/" names no type. The placeholder keeps the tree's shape, and the error keeps the
    // mistake from passing as a type path.
    expected("identifier");
    report(describe_parse_error());
    path.emplace_back(ast::PathOp::Slash, "PARSE_ERROR");
  }
  annotate_path();
  ast::Prefab prefab{std::move(path), {}};
  if (exact(Punctuation::LBrace).has_value()) {
    // A var block is a level of nesting of its own, like an argument list.
    Nesting nesting(*this);
    if (!nesting.deeper()) return too_deep();
    // For `/a{b = 1; c = 2}` the callback runs once per entry and appends in source order. Name,
    // "=" and value are all required, and an error in one entry ends the whole prefab.
    ParseOutcome<Unit> block =
        separated(Punctuation::Semicolon, Punctuation::RBrace, true, [&]() -> ParseOutcome<Unit> {
          auto name = ident();
          if (auto ok = require(name); !ok) return std::move(ok.error());
          auto assign = exact(Punctuation::Assign);
          if (auto ok = require(assign); !ok) return std::move(ok.error());
          auto value = expression_ex();
          if (auto ok = require(value); !ok) return std::move(ok.error());
          prefab.vars.emplace_back(std::move(name.value()), std::move(value.value()));
          return Unit{};
        });
    if (block.is_error()) return std::move(block.error());
  }
  return support::Box<ast::Prefab>(std::move(prefab));
}

// Every level of nesting through a term passes through here and `term_body`: both keep their
// frames small, and each form has a function of its own.
ParseOutcome<ast::Spanned<Term>> Parser::term(std::vector<std::string>& chain_names) {
  peek();
  const error::Location start = location_;
  // The three names are noted ahead of the attempt, so that when no term matches, the caller's
  // error can list them, as in "got ';', expected one of: operator, literal, variable, proc call".
  expected("literal");
  expected("variable");
  expected("proc call");
  ParseOutcome<Term> t = term_body(chain_names, start);
  if (!t.has_value()) return std::move(t).pass_on<ast::Spanned<Term>>();
  return ast::Spanned<Term>{start, std::move(t.value())};
}

// Chooses the form from one token of look-ahead. It relies on `term` having peeked, since it reads
// `slot_` directly without filling it. A token that starts no term gives NoMatch and stays in
// place for the caller.
[[gnu::noinline]] ParseOutcome<Term> Parser::term_body(std::vector<std::string>& chain_names, error::Location start) {
  Token& t = slot_.token;
  switch (t.kind()) {
    case lexer::TokenKind::Int: return literal_term(Term::Int{t.get_if<Token::Int>()->value});
    case lexer::TokenKind::Float: return literal_term(Term::Float{t.get_if<Token::Float>()->value});
    case lexer::TokenKind::String: return literal_term(Term::String{std::move(t.get_if<Token::String>()->text)});
    case lexer::TokenKind::Resource: {
      // A reference into the look-ahead slot, so the order matters: the annotation reads the text,
      // then it is moved into the term, and `literal_term` drops the token last. For 'a.b' the
      // text has 3 characters and the annotation covers 5 columns.
      std::string& text = t.get_if<Token::Resource>()->text;
      // Over the text and its two quotes.
      annotate_precise(start, annotation::columns_after(start, text.size() + 2),
                       [&] { return annotation::Annotation::ResourceLiteral{text}; });
      return literal_term(Term::Resource{std::move(text)});
    }
    case lexer::TokenKind::InterpStringBegin: return interpolated_string();
    case lexer::TokenKind::Ident: return keyword_or_name(chain_names, start);
    case lexer::TokenKind::Punct: break;
    default: return NoMatch{};
  }
  switch (t.get_if<Token::Punct>()->kind) {
    case Punctuation::LParen: return paren_term();
    case Punctuation::Dot: return dot_term(chain_names, start);
    case Punctuation::Super: return parent_call_term(chain_names, start);
    case Punctuation::Scope: return global_term(chain_names);
    case Punctuation::Slash:
    case Punctuation::CloseColon: return prefab_term();
    default: return NoMatch{};
  }
}

ParseOutcome<Term> Parser::literal_term(Term term) {
  advance();
  return term;
}

[[gnu::noinline]] ParseOutcome<Term> Parser::parent_call_term(std::vector<std::string>& chain_names,
                                                              error::Location start) {
  advance();
  ParseOutcome<Args> args = arguments(chain_names, "..");
  if (auto ok = require(args); !ok) return std::move(ok.error());
  annotate(start, [] { return annotation::Annotation::ParentCall{}; });
  return Term(Term::ParentCall{std::move(args.value())});
}

// NoMatch from `arguments` is no failure here, hence the separate checks: `::a` becomes a
// GlobalIdent and `::a(1)` a GlobalCall. The name itself is required.
[[gnu::noinline]] ParseOutcome<Term> Parser::global_term(std::vector<std::string>& chain_names) {
  advance();
  ParseOutcome<std::string> name = ident();
  if (auto ok = require(name); !ok) return std::move(ok.error());
  ParseOutcome<Args> args = arguments(chain_names, "::");
  if (args.is_error()) return std::move(args.error());
  if (args.is_no_match()) return Term(Term::GlobalIdent{std::move(name.value())});
  return Term(Term::GlobalCall{std::move(name.value()), std::move(args.value())});
}

[[gnu::noinline]] ParseOutcome<Term> Parser::prefab_term() {
  ParseOutcome<support::Box<ast::Prefab>> prefab = prefab_ex({});
  if (auto ok = require(prefab); !ok) return std::move(ok.error());
  return Term(Term::Prefab{std::move(prefab.value())});
}

// The text arrives as a first token, then one more token after each embedded expression.
// "a[b]c[d]e" gives first = "a" and the parts (b, "c") and (d, "e"), so a part holds an expression
// and the text after it.
[[gnu::noinline]] ParseOutcome<Term> Parser::interpolated_string() {
  Term::InterpString s;
  s.first = std::move(take().get_if<Token::InterpStringBegin>()->text);
  for (;;) {
    ParseOutcome<Expression> e = expression_ex();
    // Only an error ends the parse here: NoMatch stands for empty brackets, as in "a[]b", and is
    // stored as a part without an expression.
    if (e.is_error()) return std::move(e.error());
    std::optional<Expression> embedded;
    if (e.has_value()) embedded = std::move(e.value());
    // The closing bracket comes with the next piece of text and not as punctuation, so it is named
    // by hand for the error message.
    expected("']'");
    const Token& t = peek();
    if (t.kind() == lexer::TokenKind::InterpStringPart) {
      s.parts.emplace_back(std::move(embedded), std::move(take().get_if<Token::InterpStringPart>()->text));
      continue;
    }
    if (t.kind() == lexer::TokenKind::InterpStringEnd) {
      s.parts.emplace_back(std::move(embedded), std::move(take().get_if<Token::InterpStringEnd>()->text));
      return Term(std::move(s));
    }
    return describe_parse_error();
  }
}

// Parentheses are kept in the tree: `(a)` becomes Term::Expr around `a`. An empty pair is accepted
// as null, with a warning.
[[gnu::noinline]] ParseOutcome<Term> Parser::paren_term() {
  advance();
  if (exact(Punctuation::RParen).has_value()) {
    warn(location_, "'()' should be replaced with 'null'");
    return Term(Term::Null{});
  }
  auto inner = expression_ex();
  if (auto ok = require(inner); !ok) return std::move(ok.error());
  auto close = exact(Punctuation::RParen);
  if (auto ok = require(close); !ok) return std::move(ok.error());
  return Term(Term::Expr{std::move(inner.value())});
}

// A dot has three readings, tried in order: `.name` starts a type path, `.(1)` is a SelfCall, and
// a dot followed by neither is the identifier ".".
[[gnu::noinline]] ParseOutcome<Term> Parser::dot_term(std::vector<std::string>& chain_names, error::Location start) {
  advance();
  ParseOutcome<std::string> name = ident();
  if (name.is_error()) return std::move(name.error());
  if (name.has_value()) {
    auto prefab = prefab_ex({{ast::PathOp::Dot, std::move(name.value())}}, start);
    if (auto ok = require(prefab); !ok) return std::move(ok.error());
    return Term(Term::Prefab{std::move(prefab.value())});
  }
  ParseOutcome<Args> args = arguments(chain_names, ".");
  if (args.is_error()) return std::move(args.error());
  if (args.has_value()) return Term(Term::SelfCall{std::move(args.value())});
  annotate(start, [] { return annotation::Annotation::DotTerm{}; });
  // Over the dot itself, where a completion of what it starts would go.
  annotate_precise(start, annotation::columns_after(start, 1), [] {
    return annotation::Annotation::IncompleteTypePath{{}, ast::PathOp::Dot};
  });
  return Term(Term::Ident{"."});
}

// The keyword forms each have a function of their own, out of line, so that the frame this one
// adds to every level of nesting through a term stays small.
ParseOutcome<Term> Parser::keyword_or_name(std::vector<std::string>& chain_names, error::Location start) {
  // A view into the look-ahead token's own text, valid only until that token is taken or moved
  // from. Each branch therefore returns without using it again, and functions that need the
  // spelling take the string themselves.
  const std::string_view word = peek().get_if<Token::Ident>()->text;
  if (word == "as") return as_term();
  if (word == "new") return new_term(chain_names);
  if (word == "list" || word == "alist" || word == "input") return list_or_input_term(chain_names);
  if (word == "call") return call_term(chain_names);
  if (word == "pick") return pick_term();
  if (word == "locate") return locate_term(chain_names, start);
  if (word == "call_ext") return call_ext_term(chain_names);
  if (word == "null") {
    advance();
    return Term(Term::Null{});
  }
  if (word == "__PROC__") {
    advance();
    return Term(Term::ProcMacro{});
  }
  if (word == "__TYPE__") {
    advance();
    return Term(Term::TypeMacro{});
  }
  if (word == "__IMPLIED_TYPE__") {
    advance();
    return Term(Term::ImpliedTypeMacro{});
  }
  return name_term(chain_names, start);
}

[[gnu::noinline]] ParseOutcome<Term> Parser::as_term() {
  advance();
  ParseOutcome<Unit> open = exact(Punctuation::LParen);
  if (auto ok = require(open); !ok) return std::move(ok.error());
  ParseOutcome<ast::InputType> types = input_type();
  if (types.is_error()) return std::move(types.error());
  // `as()` is allowed: when `input_type` matches nothing, the set is a default InputType. The
  // parentheses themselves are required.
  ast::InputType set = types.has_value() ? types.value() : ast::InputType{};
  ParseOutcome<Unit> close = exact(Punctuation::RParen);
  if (auto ok = require(close); !ok) return std::move(ok.error());
  return Term(Term::As{set});
}

[[gnu::noinline]] ParseOutcome<Term> Parser::list_or_input_term(std::vector<std::string>& chain_names) {
  // Moved out before further tokens are read, since the word is needed below as the list's name,
  // as the plain identifier and to recognise `input`. `list(1)` and `alist(1)` both become
  // Term::List, which does not get the word.
  std::string word = std::move(take().get_if<Token::Ident>()->text);
  ParseOutcome<Args> args = arguments(chain_names, word);
  if (args.is_error()) return std::move(args.error());
  // Without an argument list the keyword is a plain name, and it starts no chain of names.
  if (args.is_no_match()) return Term(Term::Ident{std::move(word)});
  if (word != "input") return Term(Term::List{std::move(args.value())});
  return input_term(std::move(args.value()));
}

[[gnu::noinline]] ParseOutcome<Term> Parser::input_term(Args args) {
  auto spec = input_specifier();
  if (spec.is_error()) return std::move(spec.error());
  auto& [as, in] = spec.value();
  std::optional<support::Box<Expression>> in_list;
  if (in) in_list.emplace(std::move(*in));
  return Term(Term::Input{std::move(args), as, std::move(in_list)});
}

// Both lists are required: `call(a, b)(c)` puts `a` and `b` in the target and `c` in the
// arguments. The names "call" and "call*" keep their annotations apart.
[[gnu::noinline]] ParseOutcome<Term> Parser::call_term(std::vector<std::string>& chain_names) {
  advance();
  ParseOutcome<Args> target = arguments(chain_names, "call");
  if (auto ok = require(target); !ok) return std::move(ok.error());
  ParseOutcome<Args> args = arguments(chain_names, "call*");
  if (auto ok = require(args); !ok) return std::move(ok.error());
  return Term(Term::DynamicCall{std::move(target.value()), std::move(args.value())});
}

[[gnu::noinline]] ParseOutcome<Term> Parser::pick_term() {
  advance();
  auto entries = pick_arguments();
  if (entries.is_error()) return std::move(entries.error());
  if (entries.is_no_match()) return Term(Term::Ident{"pick"});
  return Term(Term::Pick{std::move(entries.value())});
}

[[gnu::noinline]] ParseOutcome<Term> Parser::name_term(std::vector<std::string>& chain_names, error::Location start) {
  std::string name = std::move(take().get_if<Token::Ident>()->text);
  peek();
  ParseOutcome<Args> args = arguments(chain_names, name);
  if (args.is_error()) return std::move(args.error());
  if (args.has_value()) {
    annotate(start, [&] { return annotation::Annotation::UnscopedCall{name}; });
    return Term(Term::Call{std::move(name), std::move(args.value())});
  }
  annotate(start, [&] { return annotation::Annotation::UnscopedVar{name}; });
  // Only a variable extends the chain; a call has returned above. The push comes after
  // `arguments`, so a list's annotation gets the chain without this name, and the name separately.
  chain_names.push_back(name);
  return Term(Term::Ident{std::move(name)});
}

[[gnu::noinline]] ParseOutcome<Term> Parser::new_term(std::vector<std::string>& chain_names) {
  advance();
  // The shared end of every form of `new`: reads the optional argument list, then lets `make`
  // build the term. `new /a` passes no list and `new /a()` an empty one. `make` runs at most once,
  // so the callbacks may move what they captured.
  auto with_args = [&](auto&& make) -> ParseOutcome<Term> {
    ParseOutcome<Args> args = arguments(chain_names, "New");
    if (args.is_error()) return std::move(args.error());
    std::optional<Args> list;
    if (args.has_value()) list = std::move(args.value());
    return make(std::move(list));
  };

  // The forms are told apart by what comes first: a dot, a name or a path, and otherwise the type
  // is left implicit. A dot with a name is a type path, a dot by itself a MiniExpr named ".".
  if (exact(Punctuation::Dot).has_value()) {
    const error::Location dot = location_;
    ParseOutcome<std::string> name = ident();
    if (name.is_error()) return std::move(name.error());
    if (name.has_value()) {
      auto prefab = prefab_ex({{ast::PathOp::Dot, std::move(name.value())}}, dot);
      if (auto ok = require(prefab); !ok) return std::move(ok.error());
      return with_args([&](std::optional<Args> a) {
        return ParseOutcome<Term>(Term(Term::NewPrefab{std::move(prefab.value()), std::move(a)}));
      });
    }
    return with_args([](std::optional<Args> a) {
      return ParseOutcome<Term>(Term(Term::NewMiniExpr{ast::MiniExpr{".", {}}, std::move(a)}));
    });
  }

  ParseOutcome<std::string> first = ident();
  if (first.is_error()) return std::move(first.error());
  if (first.has_value()) {
    ast::MiniExpr mini{std::move(first.value()), {}};
    // The names of the chain so far, for its annotations.
    auto context = [&] {
      // At `c` in `new a.b.c` the names are `a` and `b`, because a field is pushed only after its
      // annotation is made.
      annotation::Segments names{mini.ident.str()};
      for (const ast::Field& f : mini.fields) names.push_back(f.ident.str());
      return names;
    };
    for (;;) {
      expected("field access");
      const Token& t = peek();
      const error::Location at = location_;
      ast::MemberAccess kind;
      if (t.is(Punctuation::Dot)) {
        kind = ast::MemberAccess::Dot;
      } else if (t.is(Punctuation::CloseColon)) {
        kind = ast::MemberAccess::Colon;
      } else if (t.is(Punctuation::SafeDot)) {
        kind = ast::MemberAccess::SafeDot;
      } else if (t.is(Punctuation::SafeColon)) {
        kind = ast::MemberAccess::SafeColon;
      } else {
        break;
      }
      // Read before `advance`, since `t` refers to the look-ahead token. The length is that of the
      // operator as spelled, 1 for "." and 2 for "?.".
      const std::size_t length = lexer::spelling(t.get_if<Token::Punct>()->kind).size();
      advance();
      ParseOutcome<std::string> name = member_name();
      if (name.is_error()) return std::move(name.error());
      // An empty name means that no member name followed the operator. The parse goes on: `new a.`
      // still gets a field, with an empty name.
      if (name.value().empty()) {
        annotate_incomplete(
            at, length, [&] { return annotation::Annotation::IncompleteField{context()}; }, mini.fields.size() + 1);
      } else {
        annotate(
            at,
            [&] {
              return annotation::Annotation::ScopedVar{context(), name.value()};
            },
            mini.fields.size() + 1);
      }
      mini.fields.push_back(ast::Field{kind, std::move(name.value())});
    }
    return with_args([&](std::optional<Args> a) {
      return ParseOutcome<Term>(Term(Term::NewMiniExpr{std::move(mini), std::move(a)}));
    });
  }

  ParseOutcome<support::Box<ast::Prefab>> prefab = prefab_ex({});
  if (prefab.is_error()) return std::move(prefab.error());
  if (prefab.has_value()) {
    return with_args([&](std::optional<Args> a) {
      return ParseOutcome<Term>(Term(Term::NewPrefab{std::move(prefab.value()), std::move(a)}));
    });
  }
  return with_args([](std::optional<Args> a) { return ParseOutcome<Term>(Term(Term::NewImplicit{std::move(a)})); });
}

[[gnu::noinline]] ParseOutcome<Term> Parser::locate_term(std::vector<std::string>& chain_names, error::Location start) {
  advance();
  ParseOutcome<Args> args = arguments(chain_names, "locate");
  if (args.is_error()) return std::move(args.error());
  if (args.is_no_match()) return Term(Term::Ident{"locate"});
  Args& list = args.value();
  if (!list.empty()) {
    const auto* first = list.front().get_if<Expression::BinaryOp>();
    if (first != nullptr && first->op == ast::BinaryOp::In) {
      warn(location_, "bad `locate(X in Y)`, should be `locate(X) in Y`");
    }
  }
  std::optional<support::Box<Expression>> in_list;
  // Taking `in` here binds it to this term before the operator parser sees it: `locate(a) in b` is
  // a Locate holding `b`, not a BinaryOp with `locate(a)` on its left.
  if (exact(Punctuation::In).has_value()) {
    if (list.size() >= 2) warn(start, "bad 'locate(x, y, z) in'");
    auto in = expression_ex();
    if (auto ok = require(in); !ok) return std::move(ok.error());
    in_list.emplace(std::move(in.value()));
  }
  return Term(Term::Locate{std::move(list), std::move(in_list)});
}

// The first parentheses are read by hand and not through `arguments`, since they hold one or two
// expressions: a third is refused at its comma, where ")" is required.
[[gnu::noinline]] ParseOutcome<Term> Parser::call_ext_term(std::vector<std::string>& chain_names) {
  advance();
  auto open = exact(Punctuation::LParen);
  if (auto ok = require(open); !ok) return std::move(ok.error());
  auto first = expression_ex();
  if (auto ok = require(first); !ok) return std::move(ok.error());
  std::optional<Expression> second;
  if (exact(Punctuation::Comma).has_value()) {
    auto next = expression_ex();
    if (auto ok = require(next); !ok) return std::move(ok.error());
    second = std::move(next.value());
  }
  auto close = exact(Punctuation::RParen);
  if (auto ok = require(close); !ok) return std::move(ok.error());
  auto args = arguments(chain_names, "call_ext*");
  if (auto ok = require(args); !ok) return std::move(ok.error());
  // With a single expression, that one takes the second place and the first stays empty:
  // `call_ext(a, b)(c)` gives (a, b, (c)) and `call_ext(a)(c)` gives (none, a, (c)).
  if (second) {
    return Term(Term::ExternalCall{support::Box<Expression>(std::move(first.value())), std::move(*second),
                                   std::move(args.value())});
  }
  return Term(Term::ExternalCall{std::nullopt, std::move(first.value()), std::move(args.value())});
}

}  // namespace quillet::parser
