// Writes the benchmarks' generated environment (bench/generated_env.hpp) into a directory, so that
// the tools can be run on it by hand and its loaded tree compared before and after a change
// (scripts/check_generated_load.sh). With --game it writes the environment of a real game's shape
// that the load benchmark reads (bench/load_game.sh times whole loads of it).
//
//   write_generated_env [--game] DIR [MODULES]

#include <charconv>
#include <cstdio>
#include <string_view>

#include "bench/generated_env.hpp"

int main(int argc, char** argv) {
  bool game = argc > 1 && std::string_view(argv[1]) == "--game";
  if (game) {
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fputs("usage: write_generated_env [--game] DIR [MODULES]\n", stderr);
    return 2;
  }
  int files = game ? bench_env::GAME_MODULES : bench_env::FILES;
  if (argc == 3) {
    std::string_view text = argv[2];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), files);
    if (ec != std::errc() || end != text.data() + text.size() || files < 0) {
      std::fputs("write_generated_env: MODULES must be a whole number\n", stderr);
      return 2;
    }
  }
  const bench_env::Written written =
      game ? bench_env::write_game_environment(argv[1], files) : bench_env::write_environment(argv[1], files);
  std::printf("%s\n", written.env.c_str());
  return 0;
}
