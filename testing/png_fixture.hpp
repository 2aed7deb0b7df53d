#pragma once

// PNG files of every kind built at test time: any colour type and bit depth, palettes with
// transparency, Adam7 interlacing, text chunks before or after the image data; and a walk over a
// file's chunks that checks their CRCs.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessmap/png.hpp"

namespace test_support {

/// What `make_png` writes.
struct PngSpec {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint8_t bit_depth = 8;
  /// 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA.
  std::uint8_t colour_type = 6;
  bool interlaced = false;
  /// The samples row by row, as many per pixel as the colour type has channels (a palette index
  /// for colour type 3).
  std::vector<std::uint16_t> samples = {};
  /// PLTE and tRNS chunk data, written when not empty.
  std::string palette = {};
  std::string transparency = {};
  std::vector<tessmap::png::Text> texts_before = {};
  std::vector<tessmap::png::Text> texts_after = {};
};

inline std::size_t channels_of(std::uint8_t colour_type) {
  switch (colour_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

/// The data of an IHDR chunk.
inline std::string ihdr_data(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth = 8,
                             std::uint8_t colour_type = 6, bool interlaced = false) {
  std::string out;
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
  }
  out += static_cast<char>(bit_depth);
  out += static_cast<char>(colour_type);
  out += std::string_view("\0\0", 2);  // deflate, adaptive filtering
  out += static_cast<char>(interlaced ? 1 : 0);
  return out;
}

/// A PNG file as `spec` describes it; every row filtered with None.
inline std::string make_png(const PngSpec& spec) {
  const std::size_t channels = channels_of(spec.colour_type);
  // Appends the scanlines of the pixels (x0 + i * dx, y0 + j * dy): one pass of Adam7, or the
  // whole image as the single pass (0, 0, 1, 1).
  std::string raw;
  auto pass = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t dx, std::uint32_t dy) {
    if (x0 >= spec.width || y0 >= spec.height) return;  // an empty pass has no scanlines at all
    for (std::uint32_t y = y0; y < spec.height; y += dy) {
      raw += '\0';
      unsigned bits = 0, filled = 0;
      for (std::uint32_t x = x0; x < spec.width; x += dx) {
        for (std::size_t c = 0; c < channels; ++c) {
          std::uint16_t s = spec.samples.at((std::size_t{y} * spec.width + x) * channels + c);
          if (spec.bit_depth == 16) {
            raw += static_cast<char>(s >> 8);
            raw += static_cast<char>(s & 0xFF);
          } else {
            bits = (bits << spec.bit_depth) | s;
            filled += spec.bit_depth;
            if (filled == 8) {
              raw += static_cast<char>(bits);
              bits = filled = 0;
            }
          }
        }
      }
      if (filled != 0) raw += static_cast<char>(bits << (8 - filled));
    }
  };
  if (spec.interlaced) {
    constexpr std::uint32_t ADAM7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : ADAM7) pass(p[0], p[1], p[2], p[3]);
  } else {
    pass(0, 0, 1, 1);
  }
  uLongf packed_size = compressBound(raw.size());
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
            raw.size(), 6);
  packed.resize(packed_size);

  std::string out(tessmap::png::SIGNATURE);
  tessmap::png::append_chunk(out, "IHDR",
                             ihdr_data(spec.width, spec.height, spec.bit_depth, spec.colour_type, spec.interlaced));
  if (!spec.palette.empty()) tessmap::png::append_chunk(out, "PLTE", spec.palette);
  if (!spec.transparency.empty()) tessmap::png::append_chunk(out, "tRNS", spec.transparency);
  for (const tessmap::png::Text& t : spec.texts_before) tessmap::png::append_text_chunk(out, t);
  tessmap::png::append_chunk(out, "IDAT", packed);
  for (const tessmap::png::Text& t : spec.texts_after) tessmap::png::append_text_chunk(out, t);
  tessmap::png::append_chunk(out, "IEND", "");
  return out;
}

/// An 8-bit RGBA PNG of the given pixels with the given text chunks before its image data.
inline std::string rgba_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba,
                            std::vector<tessmap::png::Text> texts = {}) {
  PngSpec spec{
      .width = width, .height = height, .samples = {rgba.begin(), rgba.end()}, .texts_before = std::move(texts)};
  return make_png(spec);
}

/// An 8-bit palette PNG (colour type 3) of the given indices, as icon editors often save icons:
/// PLTE from `palette_rgba` (four bytes an entry, at most 256 entries), a tRNS chunk of the
/// entries' alphas up to the last one below 255 (none when every entry is opaque), and the given
/// text chunks before its image data.
inline std::string indexed_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& indices,
                               const std::vector<std::uint8_t>& palette_rgba,
                               std::vector<tessmap::png::Text> texts = {}) {
  PngSpec png{.width = width,
              .height = height,
              .colour_type = 3,
              .samples = {indices.begin(), indices.end()},
              .texts_before = std::move(texts)};
  std::size_t translucent = 0;
  for (std::size_t i = 0; i + 3 < palette_rgba.size(); i += 4) {
    png.palette.append(reinterpret_cast<const char*>(palette_rgba.data() + i), 3);
    if (palette_rgba[i + 3] != 255) translucent = i / 4 + 1;
  }
  for (std::size_t i = 0; i < translucent; ++i) png.transparency += static_cast<char>(palette_rgba[i * 4 + 3]);
  return make_png(png);
}

/// `file` (a PNG that starts with an 8-bit RGBA IHDR) with its header claiming another size.
inline std::string with_header_size(std::string file, std::uint32_t width, std::uint32_t height) {
  std::string ihdr;
  tessmap::png::append_chunk(ihdr, "IHDR", ihdr_data(width, height));
  return file.replace(tessmap::png::SIGNATURE.size(), ihdr.size(), ihdr);
}

/// One chunk of a PNG file.
struct Chunk {
  std::string type;
  std::string data;
};

/// The chunks of a PNG file in order; nothing when the signature, a length or a CRC is wrong or
/// bytes are left over.
inline std::optional<std::vector<Chunk>> chunks_of(std::string_view file) {
  if (!file.starts_with(tessmap::png::SIGNATURE)) return std::nullopt;
  file.remove_prefix(tessmap::png::SIGNATURE.size());
  auto u32 = [](std::string_view b) {
    return std::uint32_t{static_cast<std::uint8_t>(b[0])} << 24 | std::uint32_t{static_cast<std::uint8_t>(b[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(b[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(b[3])};
  };
  std::vector<Chunk> out;
  while (!file.empty()) {
    if (file.size() < 12) return std::nullopt;
    std::uint32_t length = u32(file);
    if (file.size() - 12 < length) return std::nullopt;
    std::string_view typed = file.substr(4, 4 + length);
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    if (crc != u32(file.substr(8 + length))) return std::nullopt;
    out.push_back(Chunk{std::string(typed.substr(0, 4)), std::string(typed.substr(4))});
    file.remove_prefix(12 + length);
  }
  return out;
}

}  // namespace test_support
