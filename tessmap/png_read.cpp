// Decoding PNG files through libspng.

#include <fmt/format.h>
#include <spng.h>

#include <memory>
#include <string>

#include "tessmap/png.hpp"

namespace tessmap::png {

namespace {

// The most the decoder keeps of the chunks beside the image data (text and the other ancillary
// chunks, zTXt counted decompressed), which is also the largest such chunk: without it a hostile
// file could make it allocate without bound. Real icons have one text chunk of well under a
// megabyte. A file beyond it fails to decode. The image data is not counted.
constexpr std::size_t MAX_ANCILLARY_BYTES = std::size_t{16} << 20;

// Deflate never expands more than 1032 to 1 (a 258-byte match in two bits), so image data that
// fills its pixels must take at least 1/1032 of their filtered bytes in the file. A header
// promising more pixels than the file can hold is refused before the pixels are allocated: else a
// few hundred bytes could make us allocate and clear a quarter of a gigabyte.
constexpr std::uint64_t MAX_DEFLATE_RATIO = 1032;

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

Error spng_error(int code) { return Error(fmt::format("bad PNG: {}", spng_strerror(code))); }

std::uint64_t bits_per_pixel(const spng_ihdr& ihdr) {
  std::uint64_t channels = 1;
  switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR: channels = 3; break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: channels = 2; break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: channels = 4; break;
    default: break;
  }
  return channels * ihdr.bit_depth;
}

}  // namespace

std::expected<Decoded, Error> decode(std::string_view bytes, std::uint64_t max_image_bytes) {
  Context ctx(spng_ctx_new(0));
  if (!ctx) throw std::bad_alloc();
  if (int r = spng_set_chunk_limits(ctx.get(), MAX_ANCILLARY_BYTES, MAX_ANCILLARY_BYTES); r != 0) {
    return std::unexpected(spng_error(r));
  }
  if (int r = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()); r != 0) return std::unexpected(spng_error(r));

  spng_ihdr ihdr{};
  if (int r = spng_get_ihdr(ctx.get(), &ihdr); r != 0) return std::unexpected(spng_error(r));
  const std::uint64_t image_bytes = image::Image::byte_size(ihdr.width, ihdr.height);
  if (image_bytes > max_image_bytes) {
    return std::unexpected(Error(fmt::format("image of {} x {} pixels is larger than the limit of {} MiB", ihdr.width,
                                             ihdr.height, max_image_bytes >> 20)));
  }
  // A lower bound of the filtered bytes over the ratio, without overflow: the pixels are below 2^62.
  const std::uint64_t pixels = std::uint64_t{ihdr.width} * ihdr.height;
  if (pixels / (8 * MAX_DEFLATE_RATIO) * bits_per_pixel(ihdr) > bytes.size()) {
    return std::unexpected(
        Error(fmt::format("file too short for an image of {} x {} pixels", ihdr.width, ihdr.height)));
  }

  std::size_t size = 0;
  if (int r = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size); r != 0) return std::unexpected(spng_error(r));
  if (size != image_bytes) return std::unexpected(Error("not RGBA"));

  Decoded out;
  out.image = image::Image(ihdr.width, ihdr.height);
  // No SPNG_DECODE_GAMMA: the pixels are used as stored, as every icon editor shows them.
  if (int r = spng_decode_image(ctx.get(), out.image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS); r != 0) {
    return std::unexpected(spng_error(r));
  }

  // Asked only now: the chunks after the image data are read by the decode.
  std::uint32_t count = 0;
  int r = spng_get_text(ctx.get(), nullptr, &count);
  if (r == SPNG_ECHUNKAVAIL) return out;
  if (r != 0) return std::unexpected(spng_error(r));
  std::vector<spng_text> texts(count);
  if (r = spng_get_text(ctx.get(), texts.data(), &count); r != 0) return std::unexpected(spng_error(r));
  for (const spng_text& t : texts) {
    if (t.type != SPNG_TEXT && t.type != SPNG_ZTXT) continue;
    out.texts.push_back(Text{.kind = t.type == SPNG_TEXT ? TextKind::Latin1 : TextKind::Compressed,
                             .keyword = std::string(t.keyword),
                             .text = std::string(t.text, t.length)});
  }
  return out;
}

}  // namespace tessmap::png
