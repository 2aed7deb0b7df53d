// Parsing throughput over the generated environment (testing/generated_env.hpp): the whole
// environment parse (preprocessor, indentation processor, parser with the object-tree builder),
// and its two halves measured apart: the token stream alone, and the parser alone over that
// stream collected beforehand; and tree completion (parent types and constant folding) of the
// parsed builder, and the whole load (parse and completion). Reports source megabytes per second
// for each.
//
//   cmake --preset bench && cmake --build --preset bench && build/bench/bench/parse_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/builtins/builtins.hpp"
#include "quillet/completion/completion.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/indents/indents.hpp"
#include "quillet/parser/parser.hpp"
#include "quillet/preprocessor/preprocessor.hpp"
#include "testing/generated_env.hpp"

namespace {

using bench_env::environment;
using bench_env::Environment;
using quillet::lexer::LocatedToken;

std::unique_ptr<quillet::lexer::TokenSource> stream(quillet::error::Context& context, const Environment& env) {
  auto pp = quillet::preprocessor::Preprocessor::from_environment(context, env.env, quillet::evaluate_condition);
  if (!pp) return nullptr;
  return std::make_unique<quillet::indents::IndentProcessor>(
      context, std::make_unique<quillet::preprocessor::Preprocessor>(std::move(*pp)));
}

// The whole environment parsed; nothing (and the benchmark marked failed) when the environment
// cannot be read.
std::optional<quillet::parser::EnvironmentParse> parse(benchmark::State& state, quillet::error::Context& context,
                                                       const Environment& env) {
  auto tokens = stream(context, env);
  if (!tokens) {
    state.SkipWithError("cannot read the generated environment");
    return std::nullopt;
  }
  return quillet::parser::Parser::parse_environment(context, std::move(tokens),
                                                    quillet::builtins::environment_builder());
}

// Hands out tokens collected beforehand, so that the parser is timed alone.
class Replay final : public quillet::lexer::TokenSource {
 public:
  explicit Replay(const std::vector<LocatedToken>& tokens) : tokens_(tokens) {}
  std::optional<LocatedToken> next() override {
    if (next_ >= tokens_.size()) return std::nullopt;
    return tokens_[next_++];
  }
  // Copies into the caller's slot, as the real stream writes into it: the slot's text storage is
  // reused, and no optional is built and moved per token.
  bool next_into(LocatedToken& out) override {
    if (next_ >= tokens_.size()) return false;
    out = tokens_[next_++];
    return true;
  }

 private:
  const std::vector<LocatedToken>& tokens_;
  std::size_t next_ = 0;
};

void report(benchmark::State& state, const Environment& env) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * env.bytes));
  state.counters["MB"] = static_cast<double>(env.bytes) / 1e6;
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(env.bytes) / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ParseEnvironment(benchmark::State& state) {
  const Environment& env = environment();
  std::size_t types = 0;
  bool fatal = false;
  for (auto _ : state) {
    quillet::error::Context context;
    std::optional<quillet::parser::EnvironmentParse> parsed = parse(state, context, env);
    if (!parsed) return;
    types = parsed->builder.tree().node_count();
    fatal = parsed->had_fatal_error;
    benchmark::DoNotOptimize(parsed);
  }
  if (fatal) state.SkipWithError("the generated environment does not parse");
  report(state, env);
  state.counters["types"] = static_cast<double>(types);
}
BENCHMARK(BM_ParseEnvironment)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The preprocessing half: the token stream the parser reads, collected.
void BM_TokenStreamOnly(benchmark::State& state) {
  const Environment& env = environment();
  std::vector<LocatedToken> tokens;
  for (auto _ : state) {
    quillet::error::Context context;
    auto source = stream(context, env);
    tokens.clear();
    while (auto t = source->next()) tokens.push_back(std::move(*t));
    benchmark::DoNotOptimize(tokens);
  }
  report(state, env);
  state.counters["tokens"] = static_cast<double>(tokens.size());
}
BENCHMARK(BM_TokenStreamOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The parsing half: the parser and the builder over the collected stream.
void BM_ParserOnly(benchmark::State& state) {
  const Environment& env = environment();
  std::vector<LocatedToken> tokens;
  {
    quillet::error::Context context;
    auto source = stream(context, env);
    while (auto t = source->next()) tokens.push_back(std::move(*t));
  }
  for (auto _ : state) {
    quillet::error::Context context;
    quillet::parser::EnvironmentParse parsed = quillet::parser::Parser::parse_environment(
        context, std::make_unique<Replay>(tokens), quillet::builtins::environment_builder());
    benchmark::DoNotOptimize(parsed);
  }
  report(state, env);
}
BENCHMARK(BM_ParserOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Tree completion alone: parent types and every initialiser folded, over a builder parsed
// beforehand (copied each round, outside the timing).
void BM_CompleteOnly(benchmark::State& state) {
  const Environment& env = environment();
  quillet::error::Context parse_context;
  std::optional<quillet::parser::EnvironmentParse> parsed = parse(state, parse_context, env);
  if (!parsed) return;
  std::size_t diagnostics = 0;
  for (auto _ : state) {
    state.PauseTiming();
    quillet::objtree::ObjectTreeBuilder builder = parsed->builder;
    quillet::error::Context context;
    state.ResumeTiming();
    quillet::objtree::ObjectTree tree =
        quillet::completion::finish(std::move(builder), context, parsed->had_fatal_error);
    diagnostics = context.errors().size();
    benchmark::DoNotOptimize(tree);
    state.PauseTiming();
    { quillet::objtree::ObjectTree drop = std::move(tree); }
    state.ResumeTiming();
  }
  report(state, env);
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
}
BENCHMARK(BM_CompleteOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The whole load: the token stream, the parse and tree completion, up to the finished tree. The
// tree and the diagnostics are dropped outside the timing: a load ends when they are ready.
void BM_LoadEnvironment(benchmark::State& state) {
  const Environment& env = environment();
  for (auto _ : state) {
    auto context = std::make_unique<quillet::error::Context>();
    std::optional<quillet::parser::EnvironmentParse> parsed = parse(state, *context, env);
    if (!parsed) return;
    auto tree = std::make_unique<quillet::objtree::ObjectTree>(
        quillet::completion::finish(std::move(parsed->builder), *context, parsed->had_fatal_error));
    benchmark::DoNotOptimize(tree);
    state.PauseTiming();
    tree.reset();
    context.reset();
    state.ResumeTiming();
  }
  report(state, env);
}
BENCHMARK(BM_LoadEnvironment)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
