// The producer stages of a load alone: the game-shaped environment (testing/generated_env.hpp) read,
// lexed, preprocessed and passed through the indentation processor, the token stream drained as
// the pipeline drains it (`next_into` into one slot), without the parser. Also the lexer alone
// over the same files, read beforehand. Both report milliseconds a run; with an environment
// file given after the benchmark flags, that one is read instead of a generated one.
//
//   cmake --preset bench && cmake --build build/bench && build/bench/bench/producer_bench [ENV.dme]

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/stages.hpp"
#include "testing/generated_env.hpp"

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> given_env;

fs::path env_file() {
  if (given_env) return *given_env;
  return bench_env::game_environment().env;
}

// Every code file below the environment's folder, for the lexer-only run.
std::vector<fs::path> code_files(const fs::path& env) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::recursive_directory_iterator(env.parent_path())) {
    if (!entry.is_regular_file()) continue;
    const fs::path ext = entry.path().extension();
    if (ext == ".dm" || ext == ".dme") out.push_back(entry.path());
  }
  return out;
}

void BM_Producer(benchmark::State& state) {
  const fs::path env = env_file();
  bench_stages::Drained drained;
  for (auto _ : state) {
    std::optional<bench_stages::Drained> run = bench_stages::drain_token_stream(env);
    if (!run) {
      state.SkipWithError("cannot read the environment");
      return;
    }
    drained = *run;
  }
  state.counters["tokens"] = static_cast<double>(drained.tokens);
  state.counters["diagnostics"] = static_cast<double>(drained.diagnostics);
}
BENCHMARK(BM_Producer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);

void BM_LexOnly(benchmark::State& state) {
  const std::vector<std::string> files = bench_stages::read_files(code_files(env_file()));
  std::size_t tokens = 0;
  for (auto _ : state) tokens = bench_stages::lex_files(files);
  state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_LexOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 2) {
    std::fprintf(stderr, "usage: producer_bench [benchmark flags] [ENV.dme]\n");
    return 2;
  }
  if (argc == 2) given_env = fs::path(argv[1]);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
