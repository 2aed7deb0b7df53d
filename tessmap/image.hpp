#pragma once

// Images in memory: one contiguous block of 8-bit RGBA pixels, rows from the top, alpha straight
// (not premultiplied), so that compositing and PNG writing work on plain rows.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace tessmap::image {

/// The largest image a render or a resize may allocate: 4 GiB, a 32768 x 32768 level. The
/// renderer and the resizer check a size against it before allocating; catching bad_alloc would
/// not do, because with overcommit a huge zeroed buffer is granted and then ends in the kernel's
/// OOM kill as its pages are touched.
inline constexpr std::uint64_t MAX_IMAGE_BYTES = std::uint64_t{4} << 30;

static_assert(sizeof(std::size_t) >= sizeof(std::uint64_t), "image sizes are computed in 64 bits");

/// A picture of `width` x `height` RGBA pixels; pixel (x, y) starts at byte (y * width + x) * 4.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  Image() = default;
  /// A transparent black image. Check `byte_size` against a limit first: the allocation is made
  /// as asked.
  Image(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgba(static_cast<std::size_t>(byte_size(w, h))) {}

  /// The bytes of a `w` x `h` image, saturating at UINT64_MAX.
  static constexpr std::uint64_t byte_size(std::uint32_t w, std::uint32_t h) {
    std::uint64_t pixels = std::uint64_t{w} * h;
    return pixels > std::numeric_limits<std::uint64_t>::max() / 4 ? std::numeric_limits<std::uint64_t>::max()
                                                                  : pixels * 4;
  }

  /// The bytes of one row.
  std::size_t stride() const { return std::size_t{width} * 4; }
  /// Row `y` (below `height`).
  std::span<std::uint8_t> row(std::uint32_t y) { return {rgba.data() + y * stride(), stride()}; }
  std::span<const std::uint8_t> row(std::uint32_t y) const { return {rgba.data() + y * stride(), stride()}; }

  friend bool operator==(const Image&, const Image&) = default;
};

}  // namespace tessmap::image
