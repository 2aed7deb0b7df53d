// Map reading: a generated map of realistic shape (255 by 255 tiles on 3 levels, one block per map
// column with one key per line, about 11,000 three-letter keys whose prefab lists hold strings,
// numbers, lists and escapes; about 3 MB) read from memory by the map reader. Reports the bytes
// read per second and the share of the read that folding the var values takes, measured by
// folding the map's distinct value texts once each through evaluate_str, as the reader does. Such
// a map should read in 0.1 s or less on one core.
//
//   cmake --preset bench && cmake --build --preset bench && build/bench/bench/dmm_bench

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/folder/constants_fold.hpp"
#include "tessmap/dmm.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int COLUMNS = 255;
constexpr int ROWS = 255;
constexpr int LEVELS = 3;
constexpr int KEYS = 11'000;
constexpr std::uint8_t KEY_LENGTH = 3;

struct GeneratedMap {
  std::string text;
  // Every value text of the dictionary once, as the reader folds them.
  std::vector<std::string> distinct_values;
  std::size_t values = 0;
};

// Prefab lists as maps hold them: objects with a few var overrides, then a turf and an area.
GeneratedMap generate() {
  GeneratedMap out;
  std::set<std::string> distinct;
  std::mt19937 rng(20'240'601);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto var = [&](std::string& line, std::string_view name, std::string value) {
    if (line.back() != '{') line += "; ";
    line += fmt::format("{} = {}", name, value);
    ++out.values;
    distinct.insert(std::move(value));
  };

  static constexpr std::string_view OBJECTS[] = {"/obj/structure/table",
                                                 "/obj/machinery/door/airlock",
                                                 "/obj/item/paper",
                                                 "/obj/structure/cable",
                                                 "/obj/machinery/light",
                                                 "/obj/structure/window/reinforced",
                                                 "/obj/effect/decal/cleanable/dirt",
                                                 "/obj/machinery/power/apc",
                                                 "/obj/structure/closet/crate",
                                                 "/obj/item/stack/sheet/metal"};
  static constexpr std::string_view TURFS[] = {"/turf/open/floor/plasteel", "/turf/closed/wall",
                                               "/turf/open/floor/wood", "/turf/open/space"};
  static constexpr std::string_view AREAS[] = {"/area/hallway/primary", "/area/engineering", "/area/medical",
                                               "/area/security/brig", "/area/space"};

  std::string& text = out.text;
  text.reserve(3'500'000);
  for (int k = 0; k < KEYS; ++k) {
    text += fmt::format("\"{}\" = (",
                        tessmap::dmm::key_text(tessmap::dmm::FormatKey{static_cast<tessmap::dmm::Key>(k), KEY_LENGTH}));
    const int objects = 1 + pick(2);
    for (int o = 0; o < objects; ++o) {
      std::string line(OBJECTS[pick(std::size(OBJECTS))]);
      line += '{';
      var(line, "dir", std::to_string(1 << pick(4)));
      if (pick(2) == 0) var(line, "pixel_x", std::to_string(pick(9) * 4 - 16));
      if (pick(3) == 0) var(line, "pixel_y", std::to_string(pick(9) * 4 - 16));
      if (pick(3) == 0) var(line, "icon_state", fmt::format("\"state_{}\"", pick(300)));
      if (pick(2) == 0) var(line, "name", fmt::format("\"a \\\"b\\\" {}\"", pick(2000)));
      if (pick(4) == 0) var(line, "req_access", fmt::format("list(\"a{}\",\"b{}\")", pick(40), pick(5)));
      if (pick(4) == 0) var(line, "desc", fmt::format("\"Line {}.\\nIt reads \\\\ and \\\"more\\\".\"", k));
      if (pick(8) == 0) var(line, "color", fmt::format("\"#{:06x}\"", pick(1 << 24)));
      if (pick(3) == 0) var(line, "layer", fmt::format("{}.{}", pick(5), pick(10)));
      if (pick(5) == 0) var(line, "tag", fmt::format("\"id_{}\"", k));
      line += "},\n";
      text += line;
    }
    text += TURFS[pick(std::size(TURFS))];
    if (pick(4) != 0) text += fmt::format(",\n{}", AREAS[pick(std::size(AREAS))]);
    text += ")\n";
  }
  text += '\n';
  for (int z = 1; z <= LEVELS; ++z) {
    for (int x = 1; x <= COLUMNS; ++x) {
      text += fmt::format("({},1,{}) = {{\"\n", x, z);
      for (int y = 1; y <= ROWS; ++y) {
        text += tessmap::dmm::key_text(tessmap::dmm::FormatKey{static_cast<tessmap::dmm::Key>(pick(KEYS)), KEY_LENGTH});
        text += '\n';
      }
      text += "\"}\n";
    }
  }
  out.distinct_values.assign(distinct.begin(), distinct.end());
  return out;
}

const GeneratedMap& generated() {
  static const GeneratedMap map = generate();
  return map;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The time folding the map's distinct value texts takes, the least of a few runs.
Clock::duration fold_time(const GeneratedMap& map) {
  Clock::duration best = Clock::duration::max();
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    for (const std::string& value : map.distinct_values) {
      auto folded = quillet::constants::evaluate_str(quillet::error::Location{tessmap::dmm::MAP_FILE_ID, 1, 1}, value);
      benchmark::DoNotOptimize(folded);
    }
    best = std::min(best, Clock::now() - start);
  }
  return best;
}

void BM_ReadMap(benchmark::State& state) {
  const GeneratedMap& map = generated();
  const Clock::duration fold = fold_time(map);
  Clock::duration total{};
  for (auto _ : state) {
    const auto start = Clock::now();
    auto read = tessmap::dmm::read::parse_map(map.text);
    total += Clock::now() - start;
    if (!read) {
      state.SkipWithError(read.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(read);
  }
  const auto n = static_cast<double>(state.iterations());
  const double read_ms = ms(total) / n;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * map.text.size()));
  state.counters["MB"] = static_cast<double>(map.text.size()) / 1e6;
  state.counters["values"] = static_cast<double>(map.values);
  state.counters["distinct"] = static_cast<double>(map.distinct_values.size());
  state.counters["read_ms"] = read_ms;
  state.counters["fold_ms"] = ms(fold);
  state.counters["fold_share"] = ms(fold) / read_ms;
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(map.text.size()) / 1e6 * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadMap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
