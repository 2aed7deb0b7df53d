// quillet-dump tokens FILE: the lexer's tokens of one file, one line each: "line:column" and the
// token's debug form.

#include <filesystem>
#include <string>

#include "quillet/base/context.hpp"
#include "quillet/dump/modes.hpp"
#include "quillet/lexer/lexer.hpp"

namespace quillet::dump {

// Runs only the lexer over one file and collects all the text before printing, so a file that
// can't be read leaves stdout empty and gives exit status 1. An empty result is still a success,
// unlike the empty optional.
std::optional<std::string> tokens_text(error::Context& context, const std::filesystem::path& file) {
  error::FileId id = context.file_list().register_file(file);
  auto bytes = lexer::buffer_file(id, file);
  if (!bytes) {
    context.register_error(std::move(bytes.error()));
    return std::nullopt;
  }
  lexer::Lexer lexer(context, id, std::move(*bytes));
  std::string out;
  while (std::optional<lexer::LocatedToken> t = lexer.next()) {
    out += fmt::format("{}:{} ", t->location.line, t->location.column);
    out += support::debug::to_debug(t->token);
    out += '\n';
  }
  return out;
}

// Needs at least one argument, the file's path; further ones are ignored.
int run_tokens(std::span<char*> args) {
  error::Context context;
  context.set_print_severity(error::Severity::Error);
  std::optional<std::string> out = tokens_text(context, args[0]);
  if (!out) return 1;
  return write_stdout(*out) ? 0 : 1;
}

}  // namespace quillet::dump
