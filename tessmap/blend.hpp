#pragma once

// Compositing one frame's pixels over an image's: straight (not premultiplied) alpha, a tint per
// sprite, in integers with truncating division, so that every render gives the same bytes.

#include <cstddef>
#include <cstdint>

namespace tessmap::blend {

/// One pixel of a source frame composited over a destination pixel, tinted by `color` (red in the
/// low byte, alpha in the high byte), in integers with truncating division: the rule itself, with
/// no shortcut.
void blend_pixel(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t color);

/// `blend_pixel` over `count` pixels of a row, taking the shortcuts that give the same bytes
/// (a transparent source pixel leaves the destination as it is; an opaque one replaces it).
void blend_row(std::uint8_t* dst, const std::uint8_t* src, std::size_t count, std::uint32_t color);

}  // namespace tessmap::blend
