// Whole-environment load of a game-shaped environment (testing/generated_env.hpp: 45 MB in some
// 7,000 files): read, preprocessed, parsed into the object tree after the built-ins, and completed
// (parent types and every initialiser folded), exactly as the tool loads a game.
//
// Each repetition also reads the same files' bytes (the floor any load stands on), lexes them
// file by file, and runs the preprocessor and the indentation processor over the environment
// without parsing, so that one run gives the split of a load into its stages:
//   read_ms        reading every file's bytes from the page cache
//   lex_ms         the lexer alone over those bytes
//   pp_ms          reading, lexing, preprocessing and indentation: the parser's input stream
//   load_ms        the whole load, itself split into env_read_ms (the environment file),
//                  parse_ms (everything up to the parsed tree) and complete_ms (tree completion)
//   drop_ms        freeing the tree and the diagnostics after the load (not part of load_ms)
//   load/read      the whole load against reading the same bytes
// The benchmark's own time is the whole load (load_ms). Run it with `taskset -c 0` for one core.
//
//   cmake --preset bench && cmake --build --preset bench && build/bench/bench/load_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bench/stages.hpp"
#include "quillet/base/context.hpp"
#include "quillet/environment/environment.hpp"
#include "testing/generated_env.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_LoadGame(benchmark::State& state) {
  const bench_env::GameEnvironment& env = bench_env::game_environment();
  double read = 0, lex = 0, pp = 0, load = 0, env_read = 0, parse = 0, complete = 0, drop = 0;
  std::size_t types = 0, diagnostics = 0, tokens = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    std::vector<std::string> bytes = bench_stages::read_files(env.files);
    read += ms(Clock::now() - start);
    benchmark::DoNotOptimize(bytes);

    start = Clock::now();
    tokens = bench_stages::lex_files(bytes);
    lex += ms(Clock::now() - start);
    bytes = {};

    start = Clock::now();
    if (!bench_stages::drain_token_stream(env.env)) {
      state.SkipWithError("cannot read the generated environment");
      return;
    }
    pp += ms(Clock::now() - start);

    Clock::duration whole{};
    {
      auto context = std::make_unique<quillet::error::Context>();
      quillet::LoadTimes times;
      start = Clock::now();
      auto tree = quillet::load_environment(*context, env.env, times);
      whole = Clock::now() - start;
      if (!tree) {
        state.SkipWithError("cannot read the generated environment");
        return;
      }
      types = tree->node_count();
      diagnostics = context->errors().size();
      env_read += ms(times.read);
      parse += ms(times.parse);
      complete += ms(times.complete);
      benchmark::DoNotOptimize(tree);
      start = Clock::now();
      tree = std::unexpected(quillet::error::DMError(quillet::error::Location{}, "dropped"));
      context.reset();
      drop += ms(Clock::now() - start);
    }
    load += ms(whole);
    state.SetIterationTime(std::chrono::duration<double>(whole).count());
  }
  const auto n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * env.bytes));
  state.counters["MB"] = static_cast<double>(env.bytes) / 1e6;
  state.counters["files"] = static_cast<double>(env.files.size());
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["types"] = static_cast<double>(types);
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
  state.counters["read_ms"] = read / n;
  state.counters["lex_ms"] = lex / n;
  state.counters["pp_ms"] = pp / n;
  state.counters["load_ms"] = load / n;
  state.counters["env_read_ms"] = env_read / n;
  state.counters["parse_ms"] = parse / n;
  state.counters["complete_ms"] = complete / n;
  state.counters["drop_ms"] = drop / n;
  state.counters["load/read"] = read > 0 ? load / read : 0;
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
