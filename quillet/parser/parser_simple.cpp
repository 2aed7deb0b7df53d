// Simple statements of proc bodies, the ones that need no block: local var declarations,
// return, CRASH, throw, goto and expressions. Their callers read the terminator. The style
// warnings on local vars are raised here.

#include <array>
#include <utility>

#include "quillet/base/context.hpp"
#include "quillet/parser/parser.hpp"
#include "quillet/parser/parser_detail.hpp"

namespace quillet::parser {

using ast::Expression;
using ast::Statement;
using lexer::Punctuation;

namespace {

// The var flags that mean nothing on a local, each with its warning, in the order they are
// reported.
struct LocalFlagWarning {
  std::uint8_t flag;
  std::string_view text;
  error::DiagnosticId id;
};

constexpr auto LOCAL_FLAG_WARNINGS = std::to_array<LocalFlagWarning>({
    {ast::VarTypeFlags::TMP, "var/tmp has no effect here", error::DiagnosticId::TmpNoEffect},
    {ast::VarTypeFlags::FINAL, "var/final has no effect here", error::DiagnosticId::FinalNoEffect},
    {ast::VarTypeFlags::PRIVATE, "var/Vantrel_private has no effect here", error::DiagnosticId::PrivateVar},
    {ast::VarTypeFlags::PROTECTED, "var/Vantrel_protected has no effect here", error::DiagnosticId::ProtectedVar},
});

}  // namespace

// The local variables declared go into `var_decls` while the parser has an annotation sink.
ParseOutcome<Statement> Parser::simple_statement(bool in_for, VarDecls& var_decls) {
  if (exact_ident("var").has_value()) return var_statements(in_for, var_decls);
  if (exact_ident("return").has_value()) {
    auto value = optional_of(expression_ex());
    if (!value) return std::move(value.error());
    return Statement(Statement::Return{std::move(*value)});
  }
  if (exact_ident("CRASH").has_value()) {
    if (auto ok = require_punct(Punctuation::LParen); !ok) return std::move(ok.error());
    auto message = optional_of(expression_ex());
    if (!message) return std::move(message.error());
    if (auto ok = require_punct(Punctuation::RParen); !ok) return std::move(ok.error());
    return Statement(Statement::Crash{std::move(*message)});
  }
  if (exact_ident("throw").has_value()) {
    ParseOutcome<Expression> value = required_expression();
    if (!value.has_value()) return std::move(value).pass_on<Statement>();
    return Statement(Statement::Throw{std::move(value.value())});
  }
  if (exact_ident("goto").has_value()) {
    ParseOutcome<std::string> label = ident();
    if (auto ok = require(label); !ok) return std::move(ok.error());
    return Statement(Statement::Goto{std::move(label.value())});
  }
  ParseOutcome<Expression> e = expression_ex();
  if (!e.has_value()) return std::move(e).pass_on<Statement>();
  return Statement(Statement::Expr{std::move(e.value())});
}

// The declarations after "var": one per path, separated by "," outside a for header. Each takes
// its type from its own path only.
ParseOutcome<Statement> Parser::var_statements(bool in_for, VarDecls& var_decls) {
  std::vector<ast::VarStatement> vars;
  for (;;) {
    // The "var" for the first declaration, the "," for each later one.
    const error::Location declared_at = location_;
    ParseOutcome<TreePathRead> path = tree_path(true);
    if (auto ok = require(path); !ok) return std::move(ok.error());
    std::vector<std::string>& segments = path.value().segments;
    if (segments.empty()) return error::DMError(location_, "'var' must be followed by a name");
    std::string name = std::move(segments.back());
    segments.pop_back();
    ast::VarTypeBuilder var_type = ast::VarTypeBuilder::from_segments(std::move(segments));
    for (const LocalFlagWarning& w : LOCAL_FLAG_WARNINGS) {
      if ((var_type.flags.bits & w.flag) != 0) warn(declared_at, std::string(w.text), w.id);
    }

    ParseOutcome<ast::VarSuffix> suffix = var_suffix();
    if (suffix.is_error()) return std::move(suffix.error());
    var_type.suffix(suffix.value());
    // Its scope starts at the token after the name and its dimensions.
    if (annotations_ != nullptr) [[unlikely]]
      var_decls.push_back(LocalVarDecl{location_, ast::VarTypeBuilder(var_type).build(), name});

    std::optional<Expression> value;
    if (exact(Punctuation::Assign).has_value()) {
      ParseOutcome<Expression> written = required_expression();
      if (!written.has_value()) return std::move(written).pass_on<Statement>();
      value = std::move(written.value());
    } else {
      value = std::move(suffix.value()).into_initializer();
    }

    if (!in_for) {
      auto spec = input_specifier();
      if (spec.is_error()) return std::move(spec.error());
      if (spec.value().first || spec.value().second) {
        peek();
        warn(location_, "'as' clause has no effect on local variables", error::DiagnosticId::AsLocalVar);
      }
    }
    vars.push_back(ast::VarStatement{std::move(var_type).build(), std::move(name), std::move(value)});
    if (in_for || !comma().has_value()) break;
  }
  if (vars.size() == 1) return Statement(Statement::Var{support::Box<ast::VarStatement>(std::move(vars.front()))});
  return Statement(Statement::Vars{std::move(vars)});
}

}  // namespace quillet::parser
