// Proc definitions: parameters, the return type, the captured body and the registration on the
// type; the "as" and "in" clauses and input-type lists; operator names.

#include <array>
#include <iterator>
#include <utility>

#include "quillet/base/context.hpp"
#include "quillet/parser/parser.hpp"
#include "quillet/parser/parser_detail.hpp"

namespace quillet::parser {

using lexer::Punctuation;
using lexer::Token;

ParseOutcome<Unit> Parser::proc_params_and_body(objtree::NodeIndex type,
                                                std::optional<ast::ProcDeclBuilder> proc_builder, std::string name,
                                                error::Location entry_start, bool absolute, docs::DocCollection docs) {
  if (!exact(Punctuation::LParen).has_value()) return NoMatch{};
  const error::Location at = location_;

  // The parameters are gathered in the parser's list and handed over in one of their exact
  // size: the proc keeps them, and a list grown one parameter at a time would take an
  // allocation per doubling and keep room it never uses. Nothing read here defines a proc, so
  // the list is this call's alone.
  std::vector<ast::Parameter>& parameters = parameters_read_;
  parameters.clear();
  bool just_read = false;
  for (;;) {
    if (exact(Punctuation::RParen).has_value()) break;
    if (exact(Punctuation::Comma).has_value()) {
      if (!just_read) return describe_parse_error();
      just_read = false;
      continue;
    }
    if (just_read) return describe_parse_error();
    if (exact(Punctuation::Ellipsis).has_value()) {
      ast::Parameter rest = ast::Parameter::named("...");
      rest.location = location_;
      parameters.push_back(std::move(rest));
      // "..." is a parameter like any other, so "(..., x)" reads.
      just_read = true;
      continue;
    }
    ParseOutcome<ast::Parameter> p = parameter();
    if (auto ok = require(p); !ok) return std::move(ok.error());
    parameters.push_back(std::move(p.value()));
    just_read = true;
  }

  std::vector<ast::Parameter> kept(std::make_move_iterator(parameters.begin()),
                                   std::make_move_iterator(parameters.end()));
  parameters.clear();

  ParseOutcome<ast::ProcReturnType> returns = return_type(proc_builder.has_value());
  if (returns.is_error()) return std::move(returns.error());

  peek();
  const error::Location body_start = location_;
  gather_enclosing_docs(docs);
  std::vector<lexer::LocatedToken> body_tokens;
  ParseOutcome<Unit> body = capture_body(docs, parse_proc_bodies_ ? &body_tokens : nullptr);
  if (body.is_error()) return std::move(body.error());
  const error::Location body_end = location_;
  std::optional<ast::Block> code;
  if (parse_proc_bodies_) code = parse_body(std::move(body_tokens));

  auto registered =
      builder_.register_proc(*context_, at, type, name, proc_builder, std::move(kept), std::move(returns.value()),
                             std::pair{body_start, body_end}, std::move(code));
  if (registered) {
    registered->value->docs.extend(docs);
    if (annotations_ != nullptr) [[unlikely]] {
      annotation::Segments path = reconstruct_path(builder_.tree()[type].path, proc_builder, nullptr, name);
      annotations_->insert(entry_start, body_start, annotation::Annotation::ProcHeader{path, registered->index});
      annotations_->insert(body_start, location_, annotation::Annotation::ProcBody{std::move(path), registered->index});
    }
    if (!absolute && context_->config().code_standards.disallow_relative_proc_definitions) {
      warn(at, "relatively pathed proc defined here");
    }
  } else {
    report(std::move(registered.error()));
  }
  return Unit{};
}

annotation::Segments reconstruct_path(std::string_view type_path, const std::optional<ast::ProcDeclBuilder>& proc,
                                      const ast::VarType* var_type, std::string_view name) {
  annotation::Segments segments;
  // The root's path is empty; every other type's begins with "/".
  for (std::size_t at = type_path.find('/'); at != std::string_view::npos;) {
    const std::size_t next = type_path.find('/', at + 1);
    segments.emplace_back(type_path.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
    at = next;
  }
  if (proc) {
    segments.emplace_back(ast::proc_decl_kind_text(proc->kind));
    if (proc->flags.is_final()) segments.emplace_back("final");
  }
  if (var_type != nullptr) {
    const ast::VarTypeFlags flags = var_type->flags;
    if (flags.is_static()) segments.emplace_back("static");
    if (flags.is_const()) segments.emplace_back("const");
    if (flags.is_tmp()) segments.emplace_back("tmp");
    if (flags.is_final()) segments.emplace_back("final");
    if (flags.is_private()) segments.emplace_back("Vantrel_private");
    if (flags.is_protected()) segments.emplace_back("Vantrel_protected");
    segments.insert(segments.end(), var_type->type_path.begin(), var_type->type_path.end());
  }
  if (!name.empty()) segments.emplace_back(name);
  return segments;
}

ParseOutcome<ast::Parameter> Parser::parameter() {
  peek();
  const error::Location first = location_;
  ParseOutcome<TreePathRead> read = tree_path(true);
  if (auto ok = require(read); !ok) return std::move(ok.error());
  std::vector<std::string>& segments = read.value().segments;
  std::string name;
  if (segments.empty()) {
    report(describe_parse_error());
  } else {
    name = std::move(segments.back());
    segments.pop_back();
  }
  if (!segments.empty() && segments.front() == "var") {
    segments.erase(segments.begin());
    report(error::DMError(first, "'var/' is unnecessary here")
               .with_severity(error::Severity::Hint)
               .with_errortype(error::DiagnosticId::VarInProcParameter));
  }
  ast::VarTypeBuilder var_type = ast::VarTypeBuilder::taking_segments(segments);
  recycle_segments(segments);
  if (var_type.flags.is_static())
    warn(first, "'static/' has no effect here", error::DiagnosticId::StaticInProcParameter);
  const error::Location at = location_;

  ParseOutcome<ast::VarSuffix> suffix = var_suffix();
  if (suffix.is_error()) return std::move(suffix.error());
  var_type.suffix(suffix.value());

  std::optional<ast::Expression> default_value;
  if (exact(Punctuation::Assign).has_value()) {
    ParseOutcome<ast::Expression> value = expression_ex();
    if (auto ok = require(value); !ok) return std::move(ok.error());
    default_value = std::move(value.value());
  }
  auto spec = input_specifier();
  if (spec.is_error()) return std::move(spec.error());
  if (exact(Punctuation::Semicolon).has_value()) {
    peek();
    warn(location_, "Extraneous ';' in proc parameter", error::DiagnosticId::SemicolonInProcParameter);
  }
  return ast::Parameter{.var_type = std::move(var_type).build(),
                        .name = std::move(name),
                        .default_ = std::move(default_value),
                        .input_type = spec.value().first,
                        .in_list = std::move(spec.value().second),
                        .location = at};
}

ParseOutcome<ast::ProcReturnType> Parser::return_type(bool has_proc_builder) {
  if (!exact_ident("as").has_value()) return ast::ProcReturnType{};
  if (!has_proc_builder) report(error::DMError(location_, "cannot specify a return type for a proc override"));
  ParseOutcome<ast::InputType> types = input_type();
  if (types.is_error()) return std::move(types.error());
  if (types.has_value()) return ast::ProcReturnType{ast::ProcReturnType::Input{types.value()}};
  ast::TreePath path;
  ParseOutcome<Unit> slash = exact(Punctuation::Slash);
  if (auto ok = require(slash); !ok) return std::move(ok.error());
  do {
    ParseOutcome<std::string> segment = ident();
    if (auto ok = require(segment); !ok) return std::move(ok.error());
    path.push_back(std::move(segment.value()));
  } while (exact(Punctuation::Slash).has_value());
  return ast::ProcReturnType{ast::ProcReturnType::Path{std::move(path)}};
}

namespace {
// A token of a proc body that is one whole token tree and ends no body: no end of input, no
// bracket, no ";".
bool is_plain_body_token(const Token& t) {
  const auto* p = t.get_if<Token::Punct>();
  if (p == nullptr) return t.kind() != lexer::TokenKind::Eof;
  switch (p->kind) {
    case Punctuation::LParen:
    case Punctuation::RParen:
    case Punctuation::LBracket:
    case Punctuation::RBracket:
    case Punctuation::LBrace:
    case Punctuation::RBrace:
    case Punctuation::Semicolon: return false;
    default: return true;
  }
}
}  // namespace

// Reads the body in one of its three forms: a terminator alone, a braced block, or the rest of
// the line. Its tokens go to `out` when there is one (in proc-body mode), braces kept and a ";"
// closing the other two forms; otherwise they are only consumed.
ParseOutcome<Unit> Parser::capture_body(docs::DocCollection& docs, std::vector<lexer::LocatedToken>* out) {
  auto add = [&](Punctuation p) {
    if (out != nullptr) out->push_back(lexer::LocatedToken{location_, Token(p)});
  };
  if (statement_terminator().has_value()) {
    add(Punctuation::Semicolon);
    return Unit{};
  }
  if (exact(Punctuation::LBrace).has_value()) {
    // The terminator test above met this "{" and noted an indentation hint; a braced body is
    // what was meant, so the hint must not reach a later, unrelated parse error.
    indentation_hint_ = false;
    add(Punctuation::LBrace);
    gather_enclosing_docs(docs);
    for (;;) {
      // A token that neither ends the body nor opens a group is consumed as it is: what the
      // general step below records for it goes with it.
      if (is_plain_body_token(peek())) {
        keep(out);
        continue;
      }
      if (exact(Punctuation::RBrace).has_value()) break;
      ParseOutcome<Unit> tree = read_any_tt_into(out);
      if (auto ok = require(tree); !ok) return std::move(ok.error());
    }
    add(Punctuation::RBrace);
    return Unit{};
  }
  for (;;) {
    if (is_plain_body_token(peek())) {
      keep(out);
      continue;
    }
    if (statement_terminator().has_value()) break;
    ParseOutcome<Unit> tree = read_any_tt_into(out);
    if (auto ok = require(tree); !ok) return std::move(ok.error());
  }
  add(Punctuation::Semicolon);
  return Unit{};
}

// Reads a captured body into statements with a parser of its own over the same context. A body
// that fails is reported and counted, and the declarations around it are read on.
std::optional<ast::Block> Parser::parse_body(std::vector<lexer::LocatedToken> body) {
  Parser sub = from_tokens(*context_, std::move(body));
  // The body lies inside the blocks of declarations around it: its levels count on from theirs,
  // so that both together stay within the nesting bound.
  sub.depth_ = depth_;
  // What the body holds is annotated into the same tree as the declarations around it.
  sub.annotations_ = annotations_;
  ParseOutcome<ast::Block> block = sub.block();
  if (block.has_value()) {
    ++proc_bodies_parsed_;
    return std::move(block.value());
  }
  report(block.is_error() ? std::move(block.error()) : sub.describe_parse_error());
  ++proc_bodies_failed_;
  return std::nullopt;
}

ParseOutcome<std::pair<std::optional<ast::InputType>, std::optional<ast::Expression>>> Parser::input_specifier() {
  std::pair<std::optional<ast::InputType>, std::optional<ast::Expression>> spec;
  if (exact_ident("as").has_value()) {
    ParseOutcome<ast::InputType> types = input_type();
    if (auto ok = require(types); !ok) return std::move(ok.error());
    spec.first = types.value();
  }
  if (exact(Punctuation::In).has_value()) {
    ParseOutcome<ast::Expression> list = expression_ex();
    if (auto ok = require(list); !ok) return std::move(ok.error());
    spec.second = std::move(list.value());
    if (exact_ident("as").has_value()) {
      warn(location_, "'as' clause should precede 'in' clause, and is being ignored",
           error::DiagnosticId::InPrecedesAs);
      ParseOutcome<ast::InputType> ignored = input_type();
      if (auto ok = require(ignored); !ok) return std::move(ok.error());
    }
  }
  return spec;
}

ParseOutcome<ast::InputType> Parser::input_type() {
  if (exact(Punctuation::LParen).has_value()) {
    ParseOutcome<Unit> close = exact(Punctuation::RParen);
    if (auto ok = require(close); !ok) return std::move(ok.error());
    return ast::InputType{};
  }
  ParseOutcome<std::string> word = ident();
  if (!word.has_value()) return std::move(word).pass_on<ast::InputType>();
  ast::InputType set;
  auto add = [&](const std::string& w) {
    if (std::optional<ast::InputType> bits = ast::InputType::from_str(w)) {
      set |= *bits;
    } else {
      report(error::DMError(location_, "bad input type: '" + w + "'"));
    }
  };
  add(word.value());
  while (exact(Punctuation::BitOr).has_value()) {
    ParseOutcome<std::string> next = ident();
    if (auto ok = require(next); !ok) return std::move(ok.error());
    add(next.value());
  }
  return set;
}

namespace {

// The operators a proc named "operator" may define, in the order they are tried.
constexpr std::array OPERATOR_NAMES{
    Punctuation::Mod,        Punctuation::ModAssign,     Punctuation::FloatMod,  Punctuation::FloatModAssign,
    Punctuation::BitAnd,     Punctuation::BitAndAssign,  Punctuation::Mul,       Punctuation::Pow,
    Punctuation::MulAssign,  Punctuation::Slash,         Punctuation::DivAssign, Punctuation::Add,
    Punctuation::PlusPlus,   Punctuation::AddAssign,     Punctuation::Sub,       Punctuation::MinusMinus,
    Punctuation::SubAssign,  Punctuation::Less,          Punctuation::LShift,    Punctuation::LShiftAssign,
    Punctuation::LessEq,     Punctuation::LessOrGreater, Punctuation::Greater,   Punctuation::GreaterEq,
    Punctuation::RShift,     Punctuation::RShiftAssign,  Punctuation::BitXor,    Punctuation::BitXorAssign,
    Punctuation::BitOr,      Punctuation::BitOrAssign,   Punctuation::BitNot,    Punctuation::Equiv,
    Punctuation::AssignInto,
};

}  // namespace

ParseOutcome<Unit> Parser::try_read_operator_name(std::string& name) {
  for (Punctuation p : OPERATOR_NAMES) {
    if (exact(p).has_value()) {
      name += lexer::spelling(p);
      return Unit{};
    }
  }
  if (exact(Punctuation::LBracket).has_value()) {
    ParseOutcome<Unit> close = exact(Punctuation::RBracket);
    if (auto ok = require(close); !ok) return std::move(ok.error());
    name += "[]";
    if (exact(Punctuation::Assign).has_value()) name += "=";
    return Unit{};
  }
  if (exact(Token(Token::String{""})).has_value()) name += "\"\"";
  return Unit{};
}

}  // namespace quillet::parser
