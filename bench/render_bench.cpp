// A whole level rendered and written as PNG, on a game of a real game's proportions: about three
// hundred and twenty icon files of twenty-odd thousand states (1, 4 and 8 directions, animations,
// tall and multi-tile machines, partial alpha, a share saved with a palette; bench/station_icons)
// and a 255 x 255 station of rooms of two dozen kinds furnished from most of those files, with
// var overrides as map editors save them (bench/station_game). The render runs with the default
// passes on a pool of 1 and of 8 workers and reports the time of each phase (dictionary, tiles,
// sort, frames, drawing, PNG), the sprites drawn and the process's peak resident memory.
//
//   cmake --preset bench && cmake --build --preset bench && build/bench/bench/render_bench
//   build/bench/bench/render_bench --write-game DIR   (the game and 8 such maps written to DIR, for
//                                                       bench/minimap_scaling.sh)

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/station_game.hpp"
#include "quillet/environment/environment.hpp"
#include "tessmap/dmm.hpp"
#include "tessmap/icon_cache.hpp"
#include "tessmap/minimap.hpp"
#include "tessmap/png.hpp"
#include "tessmap/render_pass.hpp"
#include "testing/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int GAME_MAPS = 8;

// ----- The benchmark ---------------------------------------------------------------------------

// The game of one map in a scratch directory (on a memory file system when there is one, so that
// the disk takes no part in the PNG's time), loaded as the tool loads it.
struct Game {
  test_support::ScratchDir scratch{test_support::ScratchDir::Where::Memory};
  fs::path dir = scratch.path();
  quillet::error::Context context;
  quillet::objtree::ObjectTree tree;
  tessmap::dmm::Map map;
  tessmap::icon_cache::IconCache icons;
  std::vector<std::unique_ptr<tessmap::render_passes::RenderPass>> passes;
  std::string error;

  Game() {
    auto written = station::write_game(dir, 1);
    if (!written) {
      error = written.error();
      return;
    }
    auto loaded = quillet::load_environment(context, dir / "station.dme");
    if (!loaded) {
      error = loaded.error().to_string();
      return;
    }
    tree = std::move(*loaded);
    auto read = tessmap::dmm::Map::from_file(dir / "maps" / "station_1.dmm");
    if (!read) {
      error = read.error().text();
      return;
    }
    map = std::move(*read);
    icons.set_icons_root(dir);
    // Icons are decoded once a run; the benchmark times the renders after the first.
    for (const station::IconDesign& f : station::catalogue()) (void)icons.get_or_load(f.path);
    for (const tessmap::render_passes::RenderPassEntry& entry : tessmap::render_passes::RENDER_PASS_TABLE) {
      if (!entry.default_on) continue;
      passes.push_back(entry.create());
      passes.back()->configure(context.config().map_renderer);
    }
  }
};

Game& game() {
  static Game g;
  return g;
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Resident memory: now, and the most the process has held.
double rss_mb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

double peak_rss_mb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
}

void BM_RenderLevel(benchmark::State& state) {
  Game& g = game();
  if (!g.error.empty()) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  const int workers = static_cast<int>(state.range(0));
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(workers));
  tbb::task_arena arena(workers);
  const fs::path png = g.dir / "level.png";
  tessmap::messages::RenderMessages messages;
  tessmap::minimap::RenderTimes total;
  std::chrono::steady_clock::duration encode{0};
  std::uintmax_t file_bytes = 0;
  const double base_rss = rss_mb();
  for (auto _ : state) {
    std::string failure;
    arena.execute([&] {
      tessmap::render_passes::Arena bump;
      tessmap::minimap::RenderContext ctx{
          .objtree = g.tree,
          .map = g.map,
          .level = g.map.level(0),
          .render_passes = g.passes,
          .messages = messages,
          .arena = bump,
          .min = {0, 0},
          .max = {station::MAP_TILES - 1, station::MAP_TILES - 1},
          .map_name = "station_1.dmm",
      };
      auto image = tessmap::minimap::generate(ctx, g.icons, total);
      if (!image) {
        failure = image.error().text();
        return;
      }
      const auto begin = std::chrono::steady_clock::now();
      if (auto saved = tessmap::png::write_file(*image, png); !saved) failure = saved.error().text();
      encode += std::chrono::steady_clock::now() - begin;
    });
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  std::error_code ec;
  file_bytes = fs::file_size(png, ec);
  fs::remove(png, ec);
  const auto n = static_cast<double>(state.iterations());
  state.counters["sprites"] = static_cast<double>(total.sprites);  // those of one render
  state.counters["keys"] = static_cast<double>(g.map.dictionary.size());
  state.counters["atoms_ms"] = ms(total.atoms) / n;
  state.counters["tiles_ms"] = ms(total.tiles) / n;
  state.counters["sort_ms"] = ms(total.sort) / n;
  state.counters["frames_ms"] = ms(total.frames) / n;
  state.counters["draw_ms"] = ms(total.draw) / n;
  state.counters["png_ms"] = ms(encode) / n;
  state.counters["png_MB"] = static_cast<double>(file_bytes) / 1e6;
  state.counters["base_rss_MB"] = base_rss;
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_RenderLevel)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--write-game") {
    if (argc != 3) {
      std::fprintf(stderr, "usage: %s --write-game DIR\n", argv[0]);
      return 2;
    }
    if (auto ok = station::write_game(argv[2], GAME_MAPS); !ok) {
      std::fprintf(stderr, "%s\n", ok.error().c_str());
      return 1;
    }
    std::printf("%s: station.dme and maps/station_1.dmm to station_%d.dmm\n", argv[2], GAME_MAPS);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
