// The producer stages of a load alone: the game-shaped environment (bench/generated_env.hpp) read,
// lexed, preprocessed and passed through the indentation processor, the token stream drained as
// the pipeline drains it (`next_into` into one slot), without the parser. Also the lexer alone
// over the same files, read beforehand. Both report milliseconds a run; with an environment
// file given after the benchmark flags, that one is read instead of a generated one.
//
//   cmake --preset bench && cmake --build build/bench && build/bench/bench/producer_bench [ENV.dme]

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/generated_env.hpp"
#include "quillet/context.hpp"
#include "quillet/environment.hpp"
#include "quillet/indents.hpp"
#include "quillet/lexer.hpp"
#include "quillet/preprocessor.hpp"

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> given_env;

fs::path env_file() {
  if (given_env) return *given_env;
  return bench_env::game_environment().env;
}

// Every code file below the environment's folder, for the lexer-only run.
std::vector<std::string> read_code_files(const fs::path& env) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(env.parent_path())) {
    if (!entry.is_regular_file()) continue;
    const fs::path ext = entry.path().extension();
    if (ext != ".dm" && ext != ".dme") continue;
    std::string bytes;
    if (auto input = quillet::io::InputFile::open(entry.path())) (void)input->read_all(bytes);
    out.push_back(std::move(bytes));
  }
  return out;
}

void BM_Producer(benchmark::State& state) {
  const fs::path env = env_file();
  std::size_t tokens = 0;
  std::size_t diagnostics = 0;
  for (auto _ : state) {
    quillet::error::Context context;
    auto pp = quillet::preprocessor::Preprocessor::from_environment(context, env, quillet::evaluate_condition);
    if (!pp) {
      state.SkipWithError("cannot read the environment");
      return;
    }
    quillet::indents::IndentProcessor stream(context,
                                             std::make_unique<quillet::preprocessor::Preprocessor>(std::move(*pp)));
    quillet::lexer::LocatedToken token;
    tokens = 0;
    while (stream.next_into(token)) {
      benchmark::DoNotOptimize(token);
      ++tokens;
    }
    diagnostics = context.errors().size();
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
}
BENCHMARK(BM_Producer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);

void BM_LexOnly(benchmark::State& state) {
  const std::vector<std::string> files = read_code_files(env_file());
  std::size_t tokens = 0;
  for (auto _ : state) {
    quillet::error::Context context;
    quillet::lexer::LocatedToken token;
    tokens = 0;
    for (const std::string& bytes : files) {
      quillet::lexer::Lexer lexer(context, 1, bytes);
      lexer.join_line_head_blanks();
      while (lexer.next_into(token)) ++tokens;
    }
  }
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
