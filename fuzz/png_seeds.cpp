// tessmap-fuzz-png-seeds OUT_DIR: writes the seeds of the png fuzz target, icon files of every
// kind the decoder takes (colour types, depths, palettes with transparency, interlacing, text
// chunks before and after the image data, files of our own writer with several IDAT chunks).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tessmap/png.hpp"
#include "testing/png_fixture.hpp"

namespace {

using tessmap::png::Text;
using tessmap::png::TextKind;
using test_support::PngSpec;

// Writes a fixed set of small PNG files into OUT_DIR, with the same content on each run. A table
// pairs a file name with a PngSpec that test_support::make_png turns into bytes, and samples()
// fills in the pixel values. One more file, "ours", comes from tessmap::png::encode instead. Most
// of the text chunks carry METADATA, in which the state name "a" occurs twice.
constexpr std::string_view METADATA =
    "# BEGIN DMI\nversion = 4.0\n\twidth = 4\n\theight = 4\nstate = \"a\"\n\tdirs = 4\n\tframes = 2\n"
    "\tdelay = 1,2\nstate = \"b\"\n\tdirs = 1\nstate = \"a\"\n# END DMI\n";

// Gives repeatable values below modulus, which must fit the bit depth or palette. The i / 5 term
// breaks up the short cycle: with modulus 3 the values run 0, 1, 2, 0, 1 and then 0 again, as (185
// + 1) % 3 is 0.
std::vector<std::uint16_t> samples(std::size_t count, unsigned modulus) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint16_t>((i * 37 + i / 5) % modulus));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tessmap-fuzz-png-seeds OUT_DIR\n", stderr);
    return 2;
  }
  std::filesystem::path out = argv[1];
  // Must come before the writes, because std::ofstream creates files but not directories. A
  // directory already there is accepted.
  std::filesystem::create_directories(out);
  const std::vector<Text> description = {{TextKind::Latin1, "Description", std::string(METADATA)}};
  const std::vector<Text> compressed = {{TextKind::Compressed, "Description", std::string(METADATA)}};
  // Samples are counted per channel: 8 * 4 pixels of RGB need 96, and a palette image needs one
  // index a pixel. Indices must stay inside the palette, so 9 palette bytes, three colours, go
  // with modulus 3. Byte strings that hold "\0" pass their length, or they would end at the first
  // zero.
  struct Seed {
    const char* name;
    PngSpec spec;
  } seeds[] = {
      {"rgba", {.width = 16, .height = 8, .samples = samples(16 * 8 * 4, 256), .texts_before = description}},
      {"rgba16", {.width = 4, .height = 4, .bit_depth = 16, .samples = samples(64, 65536), .texts_before = compressed}},
      {"rgb-trns",
       {.width = 8,
        .height = 4,
        .colour_type = 2,
        .samples = samples(96, 256),
        .transparency = std::string("\0\1\0\2\0\3", 6),
        .texts_after = description}},
      {"palette-trns",
       {.width = 8,
        .height = 8,
        .bit_depth = 4,
        .colour_type = 3,
        .samples = samples(64, 3),
        .palette = std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9),
        .transparency = std::string("\0\x80", 2),
        .texts_before = description}},
      {"grey1", {.width = 13, .height = 3, .bit_depth = 1, .colour_type = 0, .samples = samples(39, 2)}},
      {"grey2", {.width = 5, .height = 5, .bit_depth = 2, .colour_type = 0, .samples = samples(25, 4)}},
      {"grey16-trns",
       {.width = 3,
        .height = 3,
        .bit_depth = 16,
        .colour_type = 0,
        .samples = samples(9, 65536),
        .transparency = std::string("\0\0", 2)}},
      {"grey-alpha",
       {.width = 4, .height = 4, .colour_type = 4, .samples = samples(32, 256), .texts_before = description}},
      {"interlaced",
       {.width = 9, .height = 9, .interlaced = true, .samples = samples(9 * 9 * 4, 256), .texts_before = description}},
      {"interlaced-palette",
       {.width = 3,
        .height = 2,
        .bit_depth = 2,
        .colour_type = 3,
        .interlaced = true,
        .samples = samples(6, 4),
        .palette = std::string("\1\2\3\4\5\6\7\x8\x9\xa\xb\xc", 12)}},
      {"itxt",
       {.width = 4,
        .height = 4,
        .samples = samples(64, 256),
        .texts_before = {{TextKind::Unicode, "Description", std::string(METADATA)}}}},
      {"bad-header",
       {.width = 4,
        .height = 4,
        .samples = samples(64, 256),
        .texts_before = {{TextKind::Latin1, "Description", "# BEGIN DMI\nversion = 3.0\n"}}}},
  };
  // The temporary stream closes at the end of each statement, so a file is complete before the
  // next is begun.
  for (const Seed& s : seeds) std::ofstream(out / s.name, std::ios::binary) << test_support::make_png(s.spec);

  // Our own writer: a Description, and bands of a few rows, each its own IDAT chunk.
  tessmap::image::Image image(16, 16);
  // The cast wraps the values at 256: index 109 gives 254 and index 110 starts again at 0.
  for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<std::uint8_t>(i * 7 / 3);
  // A row of 16 RGBA pixels is 64 bytes, so 200 is about three rows' worth; a value above the
  // whole image's size would no longer call for several bands.
  auto ours = tessmap::png::encode(image, description, {.band_bytes = 200});
  if (!ours) return 1;
  std::ofstream(out / "ours", std::ios::binary) << *ours;
  return 0;
}
