// PNG writing and reading. The writer is measured on a generated 255 x 255-tile level (8160 x 8160
// pixels, 266 MB of RGBA; bench/map_image.hpp) with one and with eight workers, reporting the raw
// bytes written per second, the seconds per file and the file's size as a share of the raw
// pixels; the reader on a typical icon sheet loaded through the icon cache's loader.
//
//   cmake --preset bench && cmake --build --preset bench && build/bench/bench/png_bench
//   build/bench/bench/png_bench --explore [WORKERS [FILE.png]]   (the table of deflaters, levels,
//       filters and strategies that chose the writer's settings; 8 workers; on the image of FILE
//       when given, such as a level that tessmap rendered from render_bench's game)

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "bench/map_image.hpp"
#include "tessmap/icon_cache.hpp"
#include "tessmap/png.hpp"
#include "testing/scratch_dir.hpp"

namespace {

using tessmap::png::Deflater;
using tessmap::png::EncodeOptions;
using tessmap::png::Filter;

const tessmap::image::Image& level_image() {
  static const tessmap::image::Image image = bench_map::map_image(255);
  return image;
}

// A directory for the files written, on a memory file system when there is one, so that the disk
// does not take part.
const std::filesystem::path& out_dir() {
  static const test_support::ScratchDir dir(test_support::ScratchDir::Where::Memory);
  return dir.path();
}

void BM_WriteLevel(benchmark::State& state) {
  const tessmap::image::Image& image = level_image();
  const int workers = static_cast<int>(state.range(0));
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(workers));
  tbb::task_arena arena(workers);
  const std::filesystem::path path = out_dir() / "level.png";
  for (auto _ : state) {
    std::expected<void, tessmap::Error> r;
    arena.execute([&] { r = tessmap::png::write_file(image, path); });
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
  }
  const double raw = static_cast<double>(image.rgba.size());
  const double file = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.rgba.size()));
  state.counters["MB/s"] =
      benchmark::Counter(raw / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["seconds"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["size_%"] = file / raw * 100;
}
BENCHMARK(BM_WriteLevel)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

// A typical icon sheet: 8 x 12 frames of 32 x 32 (24 states of 4 directions) with its Description.
void BM_ReadIconSheet(benchmark::State& state) {
  bench_map::Rng rng(3);
  tessmap::image::Image sheet(8 * bench_map::TILE, 12 * bench_map::TILE);
  for (std::uint32_t f = 0; f < 96; ++f) bench_map::draw(sheet, f % 8, f / 8, bench_map::object(rng), false);
  std::string metadata = "# BEGIN DMI\nversion = 4.0\n\twidth = 32\n\theight = 32\n";
  for (int s = 0; s < 24; ++s) metadata += "state = \"state" + std::to_string(s) + "\"\n\tdirs = 4\n\tframes = 1\n";
  metadata += "# END DMI\n";
  const tessmap::png::Text description{tessmap::png::TextKind::Compressed, "Description", metadata};
  const std::filesystem::path path = out_dir() / "sheet.dmi";
  if (!tessmap::png::write_file(sheet, path, {&description, 1})) {
    state.SkipWithError("cannot write the sheet");
    return;
  }
  for (auto _ : state) {
    auto icon = tessmap::icon_cache::load(path);
    if (!icon) {
      state.SkipWithError("cannot load the sheet");
      return;
    }
    benchmark::DoNotOptimize(icon);
  }
  state.counters["KB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e3;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sheet.rgba.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadIconSheet)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ----- The exploration that chose the writer's settings ------------------------------------------

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Encodes the level with each setting on `workers` workers and prints the file size as a share of
// the raw pixels, the wall time and the CPU time over all threads (idle workers spinning included).
int explore(int workers, const char* file) {
  tessmap::image::Image loaded;
  if (file != nullptr) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = tessmap::png::decode(bytes, tessmap::image::MAX_IMAGE_BYTES);
    if (!decoded) {
      std::fprintf(stderr, "%s: %s\n", file, decoded.error().text().c_str());
      return 1;
    }
    loaded = std::move(decoded->image);
  }
  const tessmap::image::Image& image = file != nullptr ? loaded : level_image();
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(workers));
  tbb::task_arena arena(workers);
  struct Row {
    Deflater deflater;
    int level;
    Filter filter;
    int strategy;
    bool dictionary;
    std::size_t band_bytes;
  };
  constexpr std::size_t MIB = std::size_t{1} << 20;
  std::vector<Row> rows;
  for (Filter f : {Filter::None, Filter::Sub, Filter::Up, Filter::Paeth})
    rows.push_back({Deflater::Fast, 0, f, 0, false, MIB});
  for (int level : {1, 2, 3, 4, 6}) {
    for (Filter f : {Filter::None, Filter::Sub, Filter::Up, Filter::Paeth, Filter::Adaptive}) {
      rows.push_back({Deflater::Zlib, level, f, Z_DEFAULT_STRATEGY, true, MIB});
    }
  }
  for (Filter f : {Filter::None, Filter::Sub, Filter::Up}) rows.push_back({Deflater::Zlib, 1, f, Z_RLE, true, MIB});
  for (int level : {1, 6}) rows.push_back({Deflater::Zlib, level, Filter::Up, Z_FILTERED, true, MIB});
  // Band size and dictionary around the chosen setting, and around zlib's best.
  for (Deflater deflater : {Deflater::Fast, Deflater::Zlib}) {
    for (bool dictionary : {true, false}) {
      for (std::size_t band : {std::size_t{256} << 10, MIB, 4 * MIB}) {
        rows.push_back({deflater, 2, Filter::None, Z_DEFAULT_STRATEGY, dictionary, band});
      }
    }
  }

  constexpr std::string_view FILTERS[] = {"none", "sub", "up", "average", "paeth", "adaptive"};
  std::printf("%-5s %-8s %-8s %-4s %-6s %9s %8s %8s\n", "level", "filter", "strategy", "dict", "band", "size_%",
              "wall_s", "cpu_s");
  for (const Row& row : rows) {
    EncodeOptions options{.deflater = row.deflater,
                          .level = row.level,
                          .filter = row.filter,
                          .strategy = row.strategy,
                          .band_bytes = row.band_bytes,
                          .dictionary = row.dictionary};
    std::size_t size = 0;
    double best_wall = 1e9, best_cpu = 1e9;
    for (int run = 0; run < 2; ++run) {
      double cpu0 = cpu_seconds();
      auto t0 = std::chrono::steady_clock::now();
      arena.execute([&] { size = tessmap::png::encode(image, {}, options).value_or("").size(); });
      best_wall = std::min(best_wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      best_cpu = std::min(best_cpu, cpu_seconds() - cpu0);
    }
    const bool fast = row.deflater == Deflater::Fast;
    const char* strategy = fast                         ? "-"
                           : row.strategy == Z_RLE      ? "rle"
                           : row.strategy == Z_FILTERED ? "filtered"
                                                        : "default";
    std::printf("%-5s %-8s %-8s %-4s %-6zu %9.3f %8.3f %8.3f\n", fast ? "ours" : std::to_string(row.level).c_str(),
                std::string(FILTERS[static_cast<int>(row.filter)]).c_str(), strategy, row.dictionary ? "yes" : "no",
                row.band_bytes >> 10, static_cast<double>(size) / static_cast<double>(image.rgba.size()) * 100,
                best_wall, best_cpu);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--explore") {
    return explore(argc >= 3 ? std::atoi(argv[2]) : 8, argc >= 4 ? argv[3] : nullptr);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
