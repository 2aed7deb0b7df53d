#include "tessmap/resize.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tessmap {

namespace {

// The source span [first, last) that target index t of n takes in a source of size m: the source
// pixels whose centres fall on it, so that each source pixel goes whole to the target pixel that
// holds most of it and a mirrored image resizes to the mirror. When enlarging, a target pixel
// that no centre falls on takes the source pixel that covers its own centre. Sides are below 2^31
// (an image within the size limit), so the products below stay within 64 bits.
struct Span {
  std::uint32_t first;
  std::uint32_t last;
};

// The first source index whose centre lies at or past target position t: the least i with
// (2i + 1) n >= 2 t m.
std::uint64_t first_centre(std::uint64_t t, std::uint64_t n, std::uint64_t m) {
  const std::uint64_t twice = 2 * t * m;
  if (twice <= n) return 0;
  return (twice - n + 2 * n - 1) / (2 * n);
}

Span span_of(std::uint32_t t, std::uint32_t n, std::uint32_t m) {
  const auto first = static_cast<std::uint32_t>(std::min<std::uint64_t>(m, first_centre(t, n, m)));
  const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(m, first_centre(std::uint64_t{t} + 1, n, m)));
  if (last > first) return Span{first, last};
  const auto covering = static_cast<std::uint32_t>((2 * std::uint64_t{t} + 1) * m / (2 * std::uint64_t{n}));
  return Span{covering, covering + 1};
}

}  // namespace

std::expected<image::Image, Error> resize(const image::Image& image, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || image.width == 0 || image.height == 0)
    return std::unexpected(
        Error(fmt::format("cannot resize a {}x{} image to {}x{}", image.width, image.height, width, height)));
  if (image::Image::byte_size(width, height) > image::MAX_IMAGE_BYTES)
    return std::unexpected(Error(fmt::format("an image of {} x {} pixels is larger than the limit of {} bytes", width,
                                             height, image::MAX_IMAGE_BYTES)));
  image::Image out(width, height);
  // Nothing is kept per target column: a target as wide as the size limit allows must not need
  // more memory than itself.
  for (std::uint32_t ty = 0; ty < height; ++ty) {
    const Span rows = span_of(ty, height, image.height);
    std::uint8_t* dst = out.row(ty).data();
    for (std::uint32_t tx = 0; tx < width; ++tx, dst += 4) {
      const Span cols = span_of(tx, width, image.width);
      // Alpha-weighted red, green and blue, and alpha.
      std::array<std::uint64_t, 4> sum{};
      for (std::uint32_t sy = rows.first; sy < rows.last; ++sy) {
        const std::uint8_t* p = image.row(sy).data() + std::size_t{cols.first} * 4;
        for (std::uint32_t sx = cols.first; sx < cols.last; ++sx, p += 4) {
          const std::uint64_t a = p[3];
          sum[0] += p[0] * a;
          sum[1] += p[1] * a;
          sum[2] += p[2] * a;
          sum[3] += a;
        }
      }
      if (sum[3] == 0) continue;  // transparent black, as the image starts
      const std::uint64_t count = std::uint64_t{rows.last - rows.first} * (cols.last - cols.first);
      for (int ch = 0; ch < 3; ++ch) dst[ch] = static_cast<std::uint8_t>((sum[ch] + sum[3] / 2) / sum[3]);
      dst[3] = static_cast<std::uint8_t>((sum[3] + count / 2) / count);
    }
  }
  return out;
}

}  // namespace tessmap
