// Preprocessing throughput: a generated environment of realistic shape (a few thousand code files,
// tens of megabytes, headers of macros used everywhere, nested includes, conditional blocks,
// comments, interpolated strings and procs) read through the preprocessor and the indentation
// processor, the stream the parser consumes. Reports the source bytes read per second.
//
//   cmake --preset bench && cmake --build --preset bench && build/bench/bench/preprocess_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/indents/indents.hpp"
#include "quillet/preprocessor/preprocessor.hpp"
#include "testing/generated_env.hpp"

namespace {

namespace fs = std::filesystem;
using bench_env::environment;
using bench_env::Environment;

void preprocess(benchmark::State& state, const fs::path& path, std::size_t bytes) {
  std::size_t tokens = 0;
  std::size_t errors = 0;
  for (auto _ : state) {
    quillet::error::Context context;
    auto pp = quillet::preprocessor::Preprocessor::from_environment(context, path, quillet::evaluate_condition);
    if (!pp) {
      state.SkipWithError("cannot read the generated environment");
      return;
    }
    quillet::indents::IndentProcessor stream(context,
                                             std::make_unique<quillet::preprocessor::Preprocessor>(std::move(*pp)));
    tokens = 0;
    while (auto t = stream.next()) {
      benchmark::DoNotOptimize(t);
      ++tokens;
    }
    errors = context.errors().size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["diagnostics"] = static_cast<double>(errors);
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PreprocessEnvironment(benchmark::State& state) {
  const Environment& env = environment();
  preprocess(state, env.env, env.bytes);
}
BENCHMARK(BM_PreprocessEnvironment)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same modules with no macros defined, to tell expansion from the rest of the pipeline.
void BM_PreprocessWithoutMacros(benchmark::State& state) {
  const Environment& env = environment();
  preprocess(state, env.plain_env, env.plain_bytes);
}
BENCHMARK(BM_PreprocessWithoutMacros)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The lexer alone over the same bytes, for comparison.
void BM_LexOnly(benchmark::State& state) {
  const Environment& env = environment();
  std::vector<std::string> files;
  std::size_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(env.dir())) {
    if (e.path().extension() != ".dm") continue;
    auto b = quillet::lexer::buffer_file(1, e.path());
    if (b) {
      bytes += b->size();
      files.push_back(std::move(*b));
    }
  }
  for (auto _ : state) {
    quillet::error::Context context;
    for (const std::string& f : files) {
      quillet::lexer::Lexer lexer = quillet::lexer::Lexer::with_location(context, quillet::error::Location{1, 1, 1}, f);
      while (auto t = lexer.next()) benchmark::DoNotOptimize(t);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LexOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
