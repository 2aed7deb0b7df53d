// quillet-dump preprocess ENV.dme: the token stream the parser reads for a whole environment, after
// the preprocessor and the indentation processor: tokens in their text form separated by spaces,
// with a line break after each ";", "{" and "}".

#include <filesystem>
#include <memory>
#include <string>

#include "quillet/base/context.hpp"
#include "quillet/config_load/config_load.hpp"
#include "quillet/dump/modes.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/indents/indents.hpp"
#include "quillet/preprocessor/preprocessor.hpp"

namespace quillet::dump {

std::optional<std::string> preprocess_text(error::Context& context, const std::filesystem::path& env) {
  config::load_config(context, env);
  auto pp = preprocessor::Preprocessor::from_environment(context, env, evaluate_condition);
  if (!pp) {
    context.register_error(std::move(pp.error()));
    return std::nullopt;
  }
  indents::IndentProcessor tokens(context, std::make_unique<preprocessor::Preprocessor>(std::move(*pp)));
  std::string out;
  while (std::optional<lexer::LocatedToken> t = tokens.next()) {
    if (!out.empty() && out.back() != '\n') out += ' ';
    lexer::write_text(out, t->token);
    const lexer::Token& tok = t->token;
    if (tok.is(lexer::Punctuation::Semicolon) || tok.is(lexer::Punctuation::LBrace) ||
        tok.is(lexer::Punctuation::RBrace)) {
      out += '\n';
    }
  }
  return out;
}

int run_preprocess(std::span<char*> args) {
  error::Context context;
  context.set_print_severity(error::Severity::Error);
  std::optional<std::string> out = preprocess_text(context, args[0]);
  if (!out) return 1;
  return write_stdout(*out) ? 0 : 1;
}

}  // namespace quillet::dump
