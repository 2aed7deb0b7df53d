// The request target: the bytes as a render-many request.

#include <array>
#include <cstdlib>
#include <string_view>

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"
#include "tessmap-cli/render_many_request.hpp"
#include "tessmap/dmm.hpp"

namespace fuzz::targets {

namespace {

constexpr auto REQUEST_DICTIONARY = std::to_array<std::string_view>({
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "null",
    "true",
    "false",
    "\"output_directory\": ",
    "\"files\": ",
    "\"enable\": ",
    "\"disable\": ",
    "\"path\": ",
    "\"chunks\": ",
    "\"z\": ",
    "\"min_x\": ",
    "\"min_y\": ",
    "\"max_x\": ",
    "\"max_y\": ",
    "\"out\"",
    "\"a.dmm\"",
    "0",
    "1",
    "-1",
    "-0",
    "1.0",
    "1e2",
    "4294967297",
    "18446744073709551615",
    "18446744073709551616",
    "\\u00e9",
    "\\ud800",
    "\\ud83d\\ude00",
    "\\n",
    "\n",
    " ",
});

// The bytes as a request, then every chunk checked against maps of a few sizes, as the command
// checks them once a file's map has loaded.
void run_request(std::string_view data) {
  auto request = tessmap::parse_render_many_request(data);
  if (!request) return;
  constexpr std::array<tessmap::dmm::MapSize, 3> SIZES{{{255, 255, 3}, {1, 1, 1}, {65535, 256, 2}}};
  for (const tessmap::RenderManyFile& file : request->files) {
    if (!file.chunks) continue;
    for (const tessmap::RenderManyChunk& chunk : *file.chunks) {
      (void)chunk.debug_text();
      for (const tessmap::dmm::MapSize& size : SIZES) {
        auto bounds = tessmap::chunk_bounds(chunk, size);
        if (bounds && (bounds->min.x > bounds->max.x || bounds->min.y > bounds->max.y || bounds->max.x >= size.x ||
                       bounds->max.y >= size.y || bounds->level >= size.z)) {
          std::abort();
        }
      }
    }
  }
}

// One request a line.
constexpr std::array<SeedSource, 1> SEEDS{{{SeedSource::Kind::Lines, "fuzz/request_seeds.txt"}}};

}  // namespace

constinit const Target REQUEST{
    .name = "request",
    .description = "the bytes as a render-many request, its chunks checked against a few map sizes",
    .setup = no_setup,
    .run = run_request,
    .dictionary = REQUEST_DICTIONARY,
    .max_len = 4096,
    .seeds = SEEDS,
};

}  // namespace fuzz::targets
