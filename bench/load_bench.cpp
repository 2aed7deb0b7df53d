// Whole-environment load: the generated environment of realistic shape (bench/generated_env.hpp)
// read, preprocessed, parsed into the object tree after the built-ins, and completed (parent types
// and every initialiser folded), exactly as the tool loads a game. Reports the time of each stage
// and the source bytes loaded per second; a 45 MB game should load in about a second on one core.
//
//   cmake --preset bench && cmake --build --preset bench && build/bench/bench/load_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

#include "bench/generated_env.hpp"
#include "quillet/environment.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_LoadEnvironment(benchmark::State& state) {
  const bench_env::Environment& env = bench_env::environment();
  quillet::LoadTimes total;
  std::size_t types = 0;
  std::size_t diagnostics = 0;
  for (auto _ : state) {
    quillet::error::Context context;
    quillet::LoadTimes times;
    auto tree = quillet::load_environment(context, env.env, times);
    if (!tree) {
      state.SkipWithError("cannot read the generated environment");
      return;
    }
    types = tree->node_count();
    diagnostics = context.errors().size();
    total.read += times.read;
    total.parse += times.parse;
    total.complete += times.complete;
    benchmark::DoNotOptimize(tree);
  }
  const auto n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * env.bytes));
  state.counters["MB"] = static_cast<double>(env.bytes) / 1e6;
  state.counters["types"] = static_cast<double>(types);
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
  state.counters["read_ms"] = ms(total.read) / n;
  state.counters["parse_ms"] = ms(total.parse) / n;
  state.counters["complete_ms"] = ms(total.complete) / n;
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(env.bytes) / 1e6 * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadEnvironment)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
