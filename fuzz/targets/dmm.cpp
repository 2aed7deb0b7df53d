// The dmm target: the bytes as a map file through the map reader.

#include "tessmap/dmm.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"
#include "quillet/constants/constants.hpp"

namespace fuzz::targets {

namespace {

// Holds keys of one, two and three letters, so that a mutated map can mix key lengths, and block
// openings at several coordinates, so that blocks can overlap, leave gaps or add levels.
constexpr auto DMM_DICTIONARY = std::to_array<std::string_view>({
    "\"aa\" = (",
    "\"a\" = (",
    "\"aaa\" = (",
    "\"\" = (",
    "\"ymo\"",
    "\"ymp\"",
    "aymq",
    "/turf",
    "/turf/floor",
    "/obj",
    "/obj/item",
    "/area",
    "{",
    "}",
    "(",
    ")",
    ",",
    "=",
    " = ",
    ";",
    "; ",
    "(1,1,1) = {\"",
    "(1,1,2) = {\"",
    "(2,1,1) = {\"",
    "(0,0,0)",
    "(1,1)",
    "\n\"}",
    "\"}",
    "\n",
    "\r\n",
    "\t",
    "//",
    "/\t/",
    "dir = 4; ",
    "pixel_x = -8; ",
    "name = \"a \\\"b\\\"\"",
    "\"\\\\\"",
    "\"http://x\"",
    "list(",
    "list(\"a\",\"b\")",
    "list(\"a\" = 1)",
    "icon = 'a.dmi'",
    "null",
    "new /obj()",
    "rgb(",
    "0",
    "1",
    "9",
    "255",
    "4096",
    "65535",
    "65536",
    "99999999999999999999",
    "\xA0",
    "\x85",
    "\xEF\xBB\xBF",
});

void run_dmm(std::string_view data) {
  auto map = tessmap::dmm::read::parse_map(data);
  if (!map) {
    (void)map.error().text();
    return;
  }
  const tessmap::dmm::MapSize size = map->size();
  // The grid must hold one key for each cell, as the loops below take their bounds from the size.
  // Widening the first factor makes the whole product std::size_t, so it does not wrap at 32 bits
  // where std::size_t is wider.
  if (map->grid.data().size() != std::size_t{size.x} * size.y * size.z) std::abort();
  std::string out;
  for (const auto& [key, prefabs] : map->dictionary) {
    out += tessmap::dmm::key_text(tessmap::dmm::FormatKey{key, map->key_length});
    for (const tessmap::dmm::Prefab& p : prefabs) {
      out += p.path;
      for (const auto& [name, value] : p.vars) {
        out += name;
        out += quillet::constants::dm_text(value);
      }
    }
    // The text is built only to run the formatters, so it is dropped once it passes 4096 bytes.
    // The test comes after a whole dictionary entry, and a single entry with many variables may
    // grow well beyond that.
    if (out.size() > 4096) out.clear();
  }
  // Every grid key was read as key_length letters, so each has a text of that width.
  for (std::uint32_t z = 0; z < size.z; ++z) {
    const tessmap::dmm::LevelView level = map->level(z);
    for (std::uint32_t y = 0; y < level.rows(); ++y) {
      for (std::uint32_t x = 0; x < level.cols(); ++x) {
        // The row comes before the column in at, and all three indices count from 0, unlike the
        // coordinates written in a map file.
        out += tessmap::dmm::key_text(tessmap::dmm::FormatKey{level.at(y, x), map->key_length});
        if (out.size() > 4096) out.clear();
      }
    }
  }
}

// The map reader's test maps, and one-line map texts.
constexpr std::array<SeedSource, 2> SEEDS{{
    {SeedSource::Kind::Files, "tessmap/testdata/dmm"},
    {SeedSource::Kind::Lines, "fuzz/dmm_seeds.txt"},
}};

}  // namespace

// No setup is needed because run_dmm parses the bytes straight from memory and writes no map file.
constinit const Target DMM{
    .name = "dmm",
    .description = "the bytes as a .dmm map file through the map reader",
    .setup = no_setup,
    .run = run_dmm,
    .dictionary = DMM_DICTIONARY,
    .max_len = 8192,
    .seeds = SEEDS,
};

}  // namespace fuzz::targets
