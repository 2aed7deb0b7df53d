// Writes the benchmarks' generated environment (testing/generated_env.hpp) into a directory, so that
// the tools can be run on it by hand and its loaded tree compared before and after a change
// (scripts/check_generated_load.sh). With --game it writes the environment of a real game's shape
// that the load benchmark reads (bench/load_game.sh times whole loads of it).
//
//   write_generated_env [--proc-bodies | --game] DIR [MODULES]
//
// --proc-bodies gives the machines procs with bodies of real shape, for the parser's proc-body
// mode (`quillet-dump parse --proc-bodies`); without it the environment is the benchmarks' own.

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "testing/generated_env.hpp"

namespace {
constexpr const char* USAGE = "usage: write_generated_env [--proc-bodies | --game] DIR [MODULES]\n";
}  // namespace

int main(int argc, char** argv) {
  bench_env::Options options;
  bool game = false;
  std::vector<char*> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--proc-bodies") {
      options.proc_bodies = true;
    } else if (std::string_view(argv[i]) == "--game") {
      game = true;
    } else if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (argv[i][0] == '-') {
      // An option misspelt must not become the name of a directory filled with a game.
      std::fprintf(stderr, "write_generated_env: unknown option %s\n%s", argv[i], USAGE);
      return 2;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.empty() || args.size() > 2 || (game && options.proc_bodies)) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  int files = game ? bench_env::GAME_MODULES : bench_env::FILES;
  if (args.size() == 2) {
    std::string_view text = args[1];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), files);
    if (ec != std::errc() || end != text.data() + text.size() || files < 0) {
      std::fputs("write_generated_env: MODULES must be a whole number\n", stderr);
      return 2;
    }
  }
  const bench_env::Written written =
      game ? bench_env::write_game_environment(args[0], files) : bench_env::write_environment(args[0], files, options);
  std::printf("%s\n", written.env.c_str());
  return 0;
}
