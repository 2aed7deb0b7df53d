// The png target: the bytes as an icon file through the icon cache's loader.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/engine.hpp"
#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"
#include "quillet/dmi/dmi.hpp"
#include "tessmap/icon_cache.hpp"

namespace fuzz::targets {

namespace {

constexpr auto PNG_DICTIONARY = std::to_array<std::string_view>({
    "\x89PNG\r\n\x1a\n",
    "IHDR",
    "IDAT",
    "IEND",
    "PLTE",
    "tRNS",
    "tEXt",
    "zTXt",
    "iTXt",
    "gAMA",
    "sRGB",
    "iCCP",
    "Description",
    std::string_view("Description\0", 12),
    "# BEGIN DMI\nversion = 4.0\n",
    "state = \"a\"\n",
    std::string_view("\0\0\0\0", 4),
    "\xff\xff\xff\xff",
    std::string_view("\x08\x06\0\0\0", 5),
    std::string_view("\x08\x03\0\0\x01", 5),
    "\x78\x9c",
    "\x78\x01",
});

// The sheet limit of the png target: room for a 1024 x 1024 sheet, so that every input decodes in
// milliseconds; the decoder's paths are the same as under the real limit.
constexpr std::uint64_t FUZZ_SHEET_BYTES = std::uint64_t{4} << 20;

// Rewrites the CRC of every whole chunk, so that mutations reach the decoder past the CRC check.
std::string with_fixed_crcs(std::string_view data) {
  std::string out(data);
  std::size_t at = 8;
  while (out.size() >= at + 12) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(out[i])); };
    std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (length > out.size() - at - 12) break;
    std::uint32_t crc = 0;
    std::string_view typed(out.data() + at + 4, length + 4);
    // The table-free CRC-32 of PNG, so that the target needs nothing from zlib.
    crc = ~crc;
    for (char c : typed) {
      crc ^= static_cast<unsigned char>(c);
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    for (int k = 0; k < 4; ++k) out[at + 8 + length + k] = static_cast<char>(crc >> (24 - 8 * k));
    at += 12 + length;
  }
  return out;
}

void run_png(std::string_view data) {
  // Each failed load is reported on standard error.
  empty_log();
  std::filesystem::path path = scratch_dir() / "icon.dmi";
  std::string bytes = with_fixed_crcs(data);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::shared_ptr<const tessmap::dmi::IconFile> icon = tessmap::icon_cache::load(path, FUZZ_SHEET_BYTES);
  if (!icon) return;
  const tessmap::image::Image& image = icon->image;
  if (image.rgba.size() != tessmap::image::Image::byte_size(image.width, image.height)) std::abort();
  unsigned sum = 0;
  for (std::uint8_t b : image.rgba) sum += b;
  for (const quillet::dmi::State& state : icon->metadata.states) {
    quillet::dmi::Rect r = icon->metadata.frame_rect(state.index_of_dir(2), image.width);
    if (r.width == 0 || !r.inside(image.width, image.height)) continue;
    // The renderer reads the frame's rows this way; ASan sees any byte outside the sheet.
    for (std::uint32_t y = 0; y < r.height; ++y) {
      sum += image.row(static_cast<std::uint32_t>(r.y + y))[(r.x + r.width) * 4 - 1];
    }
  }
  volatile unsigned sink = sum;
  (void)sink;

  // The cache's frames, as renders ask for them: first each state's first frame of every
  // direction, cut from the sheet the load decodes; then every frame, the new ones cut from the
  // file decoded again. Each must be the sheet's pixels at its place.
  tessmap::icon_cache::IconCache cache(FUZZ_SHEET_BYTES);
  cache.set_icons_root(scratch_dir());
  for (const bool every_frame : {false, true}) {
    auto pick = [&](const tessmap::icon_cache::Icon& loaded) {
      std::vector<quillet::dmi::Rect> rects;
      // Only rectangles inside the sheet are asked for, as the renderer asks.
      const quillet::dmi::Rect whole{0, 0, loaded.metadata().width, loaded.metadata().height};
      if (loaded.metadata().states.empty() && whole.inside(loaded.sheet_width(), loaded.sheet_height())) {
        rects.push_back(whole);
      }
      for (const quillet::dmi::State& state : loaded.metadata().states) {
        const std::uint64_t count = every_frame ? state.image_count() : quillet::dmi::dir_count(state.dirs);
        for (std::uint64_t i = 0; i < count && i < 64 && state.offset <= UINT64_MAX - i; ++i) {
          quillet::dmi::Rect r = loaded.metadata().frame_rect(state.offset + i, loaded.sheet_width());
          if (r.inside(loaded.sheet_width(), loaded.sheet_height())) rects.push_back(r);
        }
      }
      return rects;
    };
    tessmap::icon_cache::IconFrames got = cache.get_frames("icon.dmi", pick);
    if (got.icon == nullptr || got.frames.size() != got.rects.size()) std::abort();
    if (got.icon->sheet_width() != image.width || got.icon->sheet_height() != image.height) std::abort();
    for (std::size_t i = 0; i < got.rects.size(); ++i) {
      const quillet::dmi::Rect& r = got.rects[i];
      const tessmap::image::Image* frame = got.frames[i];
      if (frame == nullptr || frame->width != r.width || frame->height != r.height) std::abort();
      for (std::uint32_t y = 0; y < r.height; ++y) {
        auto want = image.row(static_cast<std::uint32_t>(r.y + y)).subspan(r.x * 4, frame->stride());
        if (!std::equal(want.begin(), want.end(), frame->row(y).begin())) std::abort();
      }
    }
  }
}

// Icon files of every kind the decoder takes, which tessmap-fuzz-png-seeds (fuzz/png_seeds.cpp)
// writes.
constexpr std::array<SeedSource, 1> SEEDS{{{SeedSource::Kind::Written, "png-seeds"}}};

}  // namespace

constinit const Target PNG{
    .name = "png",
    .description =
        "the bytes (chunk CRCs fixed) as an icon file through icon_cache::load, and its frames as the "
        "cache cuts them",
    .setup = no_setup,
    .run = run_png,
    .dictionary = PNG_DICTIONARY,
    .max_len = 16384,
    .seeds = SEEDS,
};

}  // namespace fuzz::targets
