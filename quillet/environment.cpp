#include "quillet/environment.hpp"

#include <memory>
#include <utility>

#include "quillet/completion.hpp"
#include "quillet/indents.hpp"
#include "quillet/parser.hpp"
#include "quillet/preprocessor.hpp"

namespace quillet {

std::expected<objtree::ObjectTree, error::DMError> load_environment(error::Context& context,
                                                                     const std::filesystem::path& environment,
                                                                     LoadTimes& times) {
  using Clock = std::chrono::steady_clock;
  // The configuration is in force before the first source diagnostic; a failed read registers the
  // configuration file first, so the environment file then gets id 2.
  context.load_config(environment);

  Clock::time_point start = Clock::now();
  auto preprocessor = preprocessor::Preprocessor::from_environment(context, environment);
  if (!preprocessor) return std::unexpected(std::move(preprocessor.error()));
  times.read = Clock::now() - start;

  start = Clock::now();
  // The token pipeline (preprocessor with its macro table and histories, indentation processor)
  // lives only for the parse.
  parser::EnvironmentParse parse = parser::Parser::parse_environment(
      context, std::make_unique<indents::IndentProcessor>(
                   context, std::make_unique<preprocessor::Preprocessor>(std::move(*preprocessor))));
  times.parse = Clock::now() - start;

  start = Clock::now();
  objtree::ObjectTree tree = completion::finish(std::move(parse.builder), context, parse.had_fatal_error);
  times.complete = Clock::now() - start;
  return tree;
}

std::expected<objtree::ObjectTree, error::DMError> load_environment(error::Context& context,
                                                                     const std::filesystem::path& environment) {
  LoadTimes times;
  return load_environment(context, environment, times);
}

}  // namespace quillet
