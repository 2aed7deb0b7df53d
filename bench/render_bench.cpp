// A whole level rendered and written as PNG, on a game of a real game's proportions: about three
// hundred and twenty icon files of twenty-odd thousand states (1, 4 and 8 directions, animations,
// tall and multi-tile machines, partial alpha, a share saved with a palette; bench/station_icons)
// and a 255 x 255 station of rooms of two dozen kinds furnished from most of those files, with
// var overrides as map editors save them (bench/station_game). The render runs with the default
// passes on a pool of 1 and of 8 workers, each time with an empty icon cache, as a process meets
// the icons once, and reports the time of each phase (dictionary, tiles, sort, icon files, frames,
// drawing, PNG), the sprites drawn, and the resident memory before and at the peak of each run.
//
//   cmake --preset bench && cmake --build --preset bench && build/bench/bench/render_bench
//   build/bench/bench/render_bench --write-game DIR   (the game and 8 such maps written to DIR, for
//                                                       bench/minimap_scaling.sh)

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/station_game.hpp"
#include "quillet/environment/environment.hpp"
#include "support/atomic_file.hpp"
#include "tessmap/dmm.hpp"
#include "tessmap/icon_cache.hpp"
#include "tessmap/minimap.hpp"
#include "tessmap/png.hpp"
#include "tessmap/render_pass.hpp"
#include "testing/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int GAME_MAPS = 8;

// The icon files whose atoms a map places (areas and space apart, which the default passes hide).
std::size_t icon_files_used(const tessmap::dmm::Map& map) {
  const std::vector<station::IconDesign>& files = station::catalogue();
  std::unordered_map<std::string_view, std::size_t> by_type;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].type.empty() && files[i].art != station::Art::Area && files[i].art != station::Art::Space)
      by_type.emplace(files[i].type, i);
  }
  std::set<std::size_t> used;
  for (const auto& [key, prefabs] : map.dictionary) {
    for (const tessmap::dmm::Prefab& p : prefabs) {
      std::string_view path = p.path;
      // The file's type, or a subtype one level below it.
      for (int up = 0; up < 2 && !path.empty(); ++up) {
        if (auto it = by_type.find(path); it != by_type.end()) {
          used.insert(it->second);
          break;
        }
        path = path.substr(0, path.rfind('/'));
      }
    }
  }
  return used.size();
}

// Writes the game of one map to `dir` in a child process, so that what generating it leaves in the
// allocator's arenas is not counted in this process's memory. It runs before any thread has
// started, where a fork is safe.
std::expected<station::IconTotals, std::string> write_game_apart(const fs::path& dir) {
  int fds[2];
  if (::pipe(fds) != 0) return std::unexpected(std::string("cannot make a pipe"));
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(std::string("cannot fork"));
  if (pid == 0) {
    ::close(fds[0]);
    auto written = station::write_game(dir, 1);
    // A byte saying which, then the totals or the error's text.
    std::string out = written ? std::string(1, '1') +
                                    std::string(reinterpret_cast<const char*>(&*written), sizeof(station::IconTotals))
                              : "0" + written.error();
    for (std::size_t at = 0; at < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + at, out.size() - at);
      if (n <= 0) ::_exit(1);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string in;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) in.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || in.empty())
    return std::unexpected(std::string("the process writing the game failed"));
  if (in[0] != '1') return std::unexpected(in.substr(1));
  station::IconTotals totals;
  if (in.size() != 1 + sizeof totals) return std::unexpected(std::string("the game's totals came back cut"));
  std::memcpy(&totals, in.data() + 1, sizeof totals);
  return totals;
}

// The game of one map in a scratch directory (on a memory file system when there is one, so that
// the disk takes no part in the PNG's time), loaded as the tool loads it.
struct Game {
  test_support::ScratchDir scratch{test_support::ScratchDir::Where::Memory};
  fs::path dir = scratch.path();
  quillet::error::Context context;
  quillet::objtree::ObjectTree tree;
  tessmap::dmm::Map map;
  std::vector<std::unique_ptr<tessmap::render_passes::RenderPass>> passes;
  station::IconTotals icons;
  std::size_t files_used = 0;
  std::string error;

  Game() {
    auto written = write_game_apart(dir);
    if (!written) {
      error = written.error();
      return;
    }
    icons = *written;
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
    files_used = icon_files_used(map);
    // Every icon file read once, so that the renders find them in the page cache.
    std::vector<char> buffer(1 << 20);
    for (const station::IconDesign& f : station::catalogue()) {
      std::ifstream in(dir / f.path, std::ios::binary);
      while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
      }
    }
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

// What the game's icon files hold.
std::string describe(const station::IconTotals& t) {
  return fmt::format(
      "{} icon files ({} with a palette, {} with partial alpha), {} states, {} frame images, "
      "{:.1f} MB of PNG, {:.0f} MB decoded",
      t.files, t.indexed_files, t.translucent_files, t.states, t.images, static_cast<double>(t.png_bytes) / 1e6,
      static_cast<double>(t.sheet_bytes) / 1e6);
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A "VmRSS" or "VmHWM" line of /proc/self/status in MB.
double status_mb(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::stod(line.substr(field.size() + 1)) * 1024 / 1e6;
  }
  return 0;
}

// Starts the peak resident memory of this process afresh, so that each run reports its own: the
// memory earlier runs freed is handed back first, then the high-water mark is reset to now.
void reset_peak() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_RenderLevel(benchmark::State& state) {
  Game& g = game();
  if (!g.error.empty()) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  const int workers = static_cast<int>(state.range(0));
  // Streamed as the tool writes a level without a resize, band by band; else drawn whole, then
  // written, as a resize needs it.
  const bool streamed = state.range(1) != 0;
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(workers));
  tbb::task_arena arena(workers);
  const fs::path png = g.dir / "level.png";
  tessmap::messages::RenderMessages messages;
  tessmap::minimap::RenderTimes total;
  std::chrono::steady_clock::duration encode{0};
  std::uintmax_t file_bytes = 0;
  std::unique_ptr<tessmap::icon_cache::IconCache> icons;
  reset_peak();
  const double base_rss = status_mb("VmRSS");
  for (auto _ : state) {
    // A process decodes each icon file once: every render starts with an empty cache, made and
    // the last one freed outside the timing.
    state.PauseTiming();
    icons.reset();
    icons = std::make_unique<tessmap::icon_cache::IconCache>();
    icons->set_icons_root(g.dir);
    state.ResumeTiming();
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
      if (streamed) {
        auto prepared = tessmap::minimap::PreparedRender::prepare(ctx, *icons, total);
        auto file = support::io::AtomicFile::create(png);
        if (!prepared || !file) {
          failure = prepared ? file.error().text() : prepared.error().text();
          return;
        }
        if (auto written = prepared->write_png(*file, total); !written) failure = written.error().text();
        if (auto committed = file->commit(); failure.empty() && !committed) failure = committed.error().text();
        return;
      }
      auto image = tessmap::minimap::generate(ctx, *icons, total);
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
  const double peak_rss = status_mb("VmHWM");
  icons.reset();
  std::error_code ec;
  file_bytes = fs::file_size(png, ec);
  fs::remove(png, ec);
  const auto n = static_cast<double>(state.iterations());
  state.counters["sprites"] = static_cast<double>(total.sprites);  // those of one render
  state.counters["keys"] = static_cast<double>(g.map.dictionary.size());
  state.counters["icon_files"] = static_cast<double>(g.files_used);
  state.counters["atoms_ms"] = ms(total.atoms) / n;
  state.counters["tiles_ms"] = ms(total.tiles) / n;
  state.counters["sort_ms"] = ms(total.sort) / n;
  state.counters["icons_ms"] = ms(total.icons) / n;
  state.counters["frames_ms"] = ms(total.frames) / n;
  state.counters["draw_ms"] = ms(total.draw) / n;
  // Streamed, drawing and compressing take turns band by band: draw_ms is the drawing, png_ms the
  // compressing and writing.
  state.counters["png_ms"] = ms(streamed ? total.png : encode) / n;
  state.counters["png_MB"] = static_cast<double>(file_bytes) / 1e6;
  state.counters["base_rss_MB"] = base_rss;
  state.counters["peak_rss_MB"] = peak_rss;
}
BENCHMARK(BM_RenderLevel)
    ->ArgsProduct({{1, 8}, {0, 1}})
    ->ArgNames({"workers", "streamed"})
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
    auto written = station::write_game(argv[2], GAME_MAPS);
    if (!written) {
      std::fprintf(stderr, "%s\n", written.error().c_str());
      return 1;
    }
    std::printf("%s: station.dme and maps/station_1.dmm to station_%d.dmm\n", argv[2], GAME_MAPS);
    std::printf("icons: %s\n", describe(*written).c_str());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Game& g = game();
  if (g.error.empty()) {
    std::printf("game: %s; %zu on the level; %zu keys\n", describe(g.icons).c_str(), g.files_used,
                g.map.dictionary.size());
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
