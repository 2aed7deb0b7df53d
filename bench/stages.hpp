#pragma once

// The load's stages run alone, as the benchmarks time them: reading the files' bytes, the lexer
// over bytes already read, and the token stream the parser reads (files read and lexed, the
// preprocessor, the indentation processor) drained as the pipeline drains it, into one slot.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet/base/context.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/indents/indents.hpp"
#include "quillet/lexer/lexer.hpp"
#include "quillet/preprocessor/preprocessor.hpp"
#include "support/input_file.hpp"

namespace bench_stages {

/// Every file's bytes, read whole as the load reads its sources; a file that cannot be read gives
/// no bytes.
inline std::vector<std::string> read_files(const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> out;
  out.reserve(files.size());
  for (const auto& path : files) {
    std::string bytes;
    if (auto input = support::io::InputFile::open(path)) (void)input->read_all(bytes);
    out.push_back(std::move(bytes));
  }
  return out;
}

/// The lexer over each file's bytes, as the preprocessor sets it up; gives the tokens read.
inline std::size_t lex_files(const std::vector<std::string>& files) {
  quillet::error::Context context;
  std::size_t tokens = 0;
  quillet::lexer::LocatedToken token;
  for (const std::string& bytes : files) {
    quillet::lexer::Lexer lexer(context, 1, bytes);
    lexer.join_line_head_blanks();
    while (lexer.next_into(token)) ++tokens;
  }
  return tokens;
}

/// What draining an environment's token stream gave.
struct Drained {
  std::size_t tokens = 0;
  std::size_t diagnostics = 0;
};

/// The parser's token stream of the environment `env`, drained without a parser; nothing when
/// the environment file cannot be read.
inline std::optional<Drained> drain_token_stream(const std::filesystem::path& env) {
  quillet::error::Context context;
  auto pp = quillet::preprocessor::Preprocessor::from_environment(context, env, quillet::evaluate_condition);
  if (!pp) return std::nullopt;
  quillet::indents::IndentProcessor stream(context,
                                           std::make_unique<quillet::preprocessor::Preprocessor>(std::move(*pp)));
  Drained drained;
  quillet::lexer::LocatedToken token;
  while (stream.next_into(token)) {
    benchmark::DoNotOptimize(token);
    ++drained.tokens;
  }
  drained.diagnostics = context.errors().size();
  return drained;
}

}  // namespace bench_stages
