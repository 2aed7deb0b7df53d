// The dmi target: the bytes as icon metadata, every state's lookups and frame rectangles checked.

#include "quillet/dmi/dmi.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"

namespace fuzz::targets {

namespace {

// Numbers come in pairs on both sides of a limit, such as 255 and 256 or 4294967295 and
// 4294967296, to reach the range checks of the count and size fields.
constexpr auto DMI_DICTIONARY = std::to_array<std::string_view>({
    "# BEGIN DMI\n",
    "version = 4.0\n",
    "# END DMI\n",
    "\r\n",
    "\n",
    "\t",
    " = ",
    "width = ",
    "height = ",
    "state = \"",
    "\"\n",
    "dirs = ",
    "frames = ",
    "delay = ",
    "loop = ",
    "rewind = ",
    "movement = ",
    "hotspot = ",
    "1,1,1",
    "0.5,2",
    "1e39",
    "nan",
    "inf",
    "+",
    "4294967295",
    "4294967296",
    "18446744073709551615",
    "255",
    "256",
    "\xE3\x80\x80",
    "\xC2\xA0",
    "\xC3\xA9",
    "\\",
    "\"\"",
});

// A rectangle that `inside` accepts must really lie in the sheet, and one that it refuses must
// not be a frame the sheet holds: frame_rect's 64-bit saturating arithmetic against the check.
void check_rect(const quillet::dmi::Metadata& m, std::uint64_t index, std::uint32_t sheet_width) {
  constexpr std::uint32_t ROWS = 64;
  const std::uint64_t tall = std::uint64_t{m.height} * ROWS;
  // The sheet is 64 icons tall unless that passes 32 bits. A height of 67108864 gives 4294967296,
  // which is cut to 4294967295 and leaves room for 63 whole rows.
  const auto sheet_height = static_cast<std::uint32_t>(std::min<std::uint64_t>(tall, 0xFFFFFFFFu));
  quillet::dmi::Rect r = m.frame_rect(index, sheet_width);
  const std::uint64_t per_row = m.width == 0 ? 0 : sheet_width / m.width;
  // Works out by division, apart from frame_rect, whether the sheet has a cell for the frame.
  // Icons of 32 x 32 on a sheet 100 wide give 3 a row and 64 rows, so index 191 is held (191 / 3 =
  // 63) and 192 is not. The zero test on per_row must come first, and the max keeps the second
  // division defined, as height is tested after it.
  const bool held =
      per_row != 0 && index / per_row < sheet_height / std::max<std::uint32_t>(m.height, 1) && m.height != 0;
  const bool inside = r.inside(sheet_width, sheet_height);
  if (inside && (r.x + r.width > sheet_width || r.y + r.height > sheet_height)) {
    fmt::print(stderr, "frame {} of a {} x {} sheet leaves it: ({}, {}) {} x {}\n", index, sheet_width, sheet_height,
               r.x, r.y, r.width, r.height);
    std::abort();
  }
  if (held && !inside) {
    fmt::print(stderr, "frame {} of a {} x {} sheet is held but refused: ({}, {})\n", index, sheet_width, sheet_height,
               r.x, r.y);
    std::abort();
  }
}

void run_dmi(std::string_view data) {
  auto m = quillet::dmi::parse_metadata(data);
  if (!m) {
    (void)m.error().text();
    return;
  }
  // For icons 32 wide, the widths 31, 32 and 33 give 0, 1 and 1 frames a row.
  constexpr std::uint32_t SHEET_WIDTHS[] = {0, 1, 31, 32, 33, 100, 4096, 0xFFFFFFFFu};
  for (const quillet::dmi::State& state : m->states) {
    const quillet::dmi::State* first = m->state_by_name(state.name);
    // States may share a name. The lookup must then give the one with occurrence 0, which need not
    // be the state the loop is at.
    if (first == nullptr || first->name != state.name || first->occurrence != 0) {
      fmt::print(stderr, "state_by_name misses a state\n");
      std::abort();
    }
    // The counter is wider than the eight bits passed on, since a std::uint8_t would wrap from 255
    // to 0 and never end the loop. Values that name no direction are tried as well.
    for (unsigned dir = 0; dir < 256; ++dir) {
      std::uint64_t index = state.index_of_dir(static_cast<std::uint8_t>(dir));
      if (index < state.offset) std::abort();
      for (std::uint32_t w : SHEET_WIDTHS) check_rect(*m, index, w);
    }
  }
  // These indices do not come from a state, so the rectangles are checked even for metadata
  // without states. The largest 64-bit value drives frame_rect into saturation.
  for (std::uint64_t index : {std::uint64_t{0}, std::uint64_t{5}, ~std::uint64_t{0}}) {
    for (std::uint32_t w : SHEET_WIDTHS) check_rect(*m, index, w);
  }
  (void)m->state_by_name("");
}

// The metadata reader's test files.
constexpr std::array<SeedSource, 1> SEEDS{{{SeedSource::Kind::Files, "quillet/dmi/testdata/dmi"}}};

}  // namespace

// find_target returns the first row whose name matches, so the name must differ from that of every
// other target.
constinit const Target DMI{
    .name = "dmi",
    .description = "parse_metadata over the bytes, then every state's lookups and frame rectangles",
    .setup = no_setup,
    .run = run_dmi,
    .dictionary = DMI_DICTIONARY,
    .max_len = 4096,
    .seeds = SEEDS,
};

}  // namespace fuzz::targets
