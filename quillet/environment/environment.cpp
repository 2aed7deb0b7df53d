#include "quillet/environment/environment.hpp"

#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "quillet/builtins/builtins.hpp"
#include "quillet/completion/completion.hpp"
#include "quillet/config_load/config_load.hpp"
#include "quillet/environment/environment_pipeline.hpp"
#include "quillet/folder/constants_fold.hpp"
#include "quillet/indents/indents.hpp"
#include "quillet/parser/parser.hpp"
#include "quillet/preprocessor/preprocessor.hpp"
#include "support/parallel.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillet {

namespace {

// The macro table as the folder sees it, for `defined()`.
class DefinedMacros final : public constants::DefinedNames {
 public:
  explicit DefinedMacros(const preprocessor::DefineMap& defines) : defines_(defines) {}
  bool is_defined(std::string_view name) const override { return defines_.contains(name); }

 private:
  const preprocessor::DefineMap& defines_;
};

// A load allocates a few hundred megabytes in small pieces, on the parser's thread and on the
// preprocessor's. By default the C library makes each new piece of a thread's heap writable a page
// at a time, and every such step takes the lock of the process's memory map that the other
// thread's page faults then wait on: at the size of a real game a fifth of the load went to that.
// With a large top pad the heaps are grown in steps of 64 MiB instead; what is made writable and
// never touched costs no memory. The setting must be in force before the first thread's heap is
// made, so it is set as the program starts, for the whole process: a program that loads a game
// wants that of its allocator anyway.
#if defined(__GLIBC__)
[[maybe_unused]] const bool heap_grows_in_large_steps = mallopt(M_TOP_PAD, 64 << 20) == 1;
#endif

// Work the load hands to the pool without waiting for it at once (freeing the token stages while
// the tree is completed). Waited for on every way out of the load, so that nothing the load
// allocated is left to a task that may not have run when the caller, a test or the process ends.
class LoadTasks {
 public:
  LoadTasks() = default;
  LoadTasks(const LoadTasks&) = delete;
  LoadTasks& operator=(const LoadTasks&) = delete;
  ~LoadTasks() { group_.wait(); }

  tbb::task_group& group() { return group_; }

 private:
  tbb::task_group group_;
};

}  // namespace

std::expected<bool, error::DMError> evaluate_condition(preprocessor::ConditionInput input) {
  // The parser's own builder holds no reservation and is dropped with it; its style warnings go to
  // the load's context like any other.
  parser::Parser parser = parser::Parser::from_tokens(input.context, std::move(input.tokens), input.location);
  parser::ParseOutcome<ast::Expression> parsed = parser.expression_ex(parser::NO_LIMIT, false);
  if (auto ok = parser.require(parsed); !ok) return std::unexpected(std::move(ok.error()));

  const DefinedMacros defines(input.defines);
  constants::ConstantFolder folder{
      .context = &input.context, .tree = nullptr, .defines = &defines, .location = input.location};
  constants::FoldResult value = folder.expr(parsed.value());
  if (!value) return std::unexpected(std::move(value.error()));
  return value->is_truthy();
}

std::expected<objtree::ObjectTree, error::DMError> load_environment(error::Context& context,
                                                                    const std::filesystem::path& environment,
                                                                    LoadTimes& times) {
  using Clock = std::chrono::steady_clock;
  // The configuration is in force before the first source diagnostic; a failed read registers the
  // configuration file first, so the environment file then gets id 2.
  config::load_config(context, environment);

  Clock::time_point start = Clock::now();
  LoadTasks tasks;
  // With more than one thread in the pool, the preprocessor and the indentation processor run on
  // a thread of their own ahead of the parser, registering on a staging context whose files and
  // diagnostics reach the load's context as the parser reads the stream.
  std::unique_ptr<StagingContext> staging;
  if (support::pool_is_parallel()) staging = std::make_unique<StagingContext>(context);
  error::Context& stages = staging ? staging->context() : context;
  auto preprocessor = preprocessor::Preprocessor::from_environment(stages, environment, evaluate_condition);
  if (staging) {
    // The environment file's registration and reading time, before anything else is read.
    std::vector<StagingContext::Staged> opened;
    staging->take(opened);
    for (StagingContext::Staged& s : opened) StagingContext::replay(context, std::move(s));
  }
  if (!preprocessor) return std::unexpected(std::move(preprocessor.error()));
  times.read = Clock::now() - start;

  start = Clock::now();
  // The token pipeline (preprocessor with its macro table and histories, indentation processor)
  // lives only for the parse. The built-ins are registered first, so that the source's
  // declarations find them like their own.
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  if (staging) preprocessor->expand_until(stopped.get());
  std::unique_ptr<lexer::TokenSource> tokens = std::make_unique<indents::IndentProcessor>(
      stages, std::make_unique<preprocessor::Preprocessor>(std::move(*preprocessor)));
  if (staging) tokens = pipelined(context, std::move(staging), std::move(tokens), std::move(stopped), tasks.group());
  parser::EnvironmentParse parse =
      parser::Parser::parse_environment(context, std::move(tokens), builtins::environment_builder());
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
