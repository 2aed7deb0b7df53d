#pragma once

// Scaling a rendered image to an exact width and height.

#include <cstdint>
#include <expected>
#include <string>

#include "tessmap/error.hpp"
#include "tessmap/image.hpp"

namespace tessmap {

/// The image scaled to exactly `width` x `height`: each target pixel is the average of the block of
/// source pixels that falls on it (weighted by alpha, so that transparent pixels leave no dark
/// fringe), or the one source pixel that covers it when enlarging. The aspect ratio is not kept.
/// Fails only when the target is empty or beyond the image size limit.
std::expected<image::Image, Error> resize(const image::Image& image, std::uint32_t width, std::uint32_t height);

}  // namespace tessmap
