// Compositing: the shortcuts of a row give the bytes of the rule itself.

#include "tessmap/blend.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "tessmap/sprite.hpp"

namespace tessmap::blend {
namespace {

using sprite::OPAQUE_WHITE;

TEST(Blend, TheShortcutsGiveTheRulesBytes) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  // Alphas of 0 and 255, which take the shortcuts, come often.
  auto alpha = [&] {
    int r = byte(random);
    return static_cast<std::uint8_t>(r < 64 ? 0 : r < 128 ? 255 : byte(random));
  };
  for (int round = 0; round < 2000; ++round) {
    std::uint32_t color = static_cast<std::uint32_t>(byte(random)) | static_cast<std::uint32_t>(byte(random)) << 8 |
                          static_cast<std::uint32_t>(byte(random)) << 16 | std::uint32_t{alpha()} << 24;
    if (round % 4 == 0) color |= 0x00FFFFFF;  // white, the commonest tint
    if (round % 8 == 0) color = OPAQUE_WHITE;
    std::vector<std::uint8_t> src(64 * 4), dst(64 * 4);
    for (std::size_t i = 0; i < 64; ++i) {
      for (int ch = 0; ch < 3; ++ch) src[i * 4 + ch] = static_cast<std::uint8_t>(byte(random));
      src[i * 4 + 3] = alpha();
      // A destination pixel of alpha 0 is (0, 0, 0, 0), as every image starts and stays.
      std::uint8_t a = alpha();
      for (int ch = 0; ch < 3; ++ch) dst[i * 4 + ch] = a == 0 ? 0 : static_cast<std::uint8_t>(byte(random));
      dst[i * 4 + 3] = a;
    }
    std::vector<std::uint8_t> expected = dst;
    for (std::size_t i = 0; i < 64; ++i) blend_pixel(&expected[i * 4], &src[i * 4], color);
    blend_row(dst.data(), src.data(), 64, color);
    ASSERT_EQ(dst, expected) << "colour " << std::hex << color;
  }
}

TEST(Blend, EveryPairOfAlphasGivesTheRulesBytes) {
  // Every source alpha over every destination alpha, with channels at the ends of their range and
  // in the middle, untinted and tinted: each output alpha's division and each shortcut is met.
  constexpr std::array<std::uint8_t, 5> CHANNELS = {0, 1, 128, 254, 255};
  constexpr std::array<std::uint32_t, 4> COLOURS = {OPAQUE_WHITE, 0xFF4080FFu, 0x80FFFFFFu, 0xC0FF01FEu};
  constexpr std::size_t PIXELS = CHANNELS.size() * CHANNELS.size();
  for (std::uint32_t color : COLOURS) {
    for (int sa = 0; sa < 256; ++sa) {
      for (int da = 0; da < 256; ++da) {
        std::array<std::uint8_t, PIXELS * 4> src{}, dst{};
        for (std::size_t i = 0; i < PIXELS; ++i) {
          const std::uint8_t s = CHANNELS[i % CHANNELS.size()];
          const std::uint8_t d = da == 0 ? 0 : CHANNELS[i / CHANNELS.size()];
          src[i * 4] = s;
          src[i * 4 + 1] = static_cast<std::uint8_t>(255 - s);
          src[i * 4 + 2] = s;
          src[i * 4 + 3] = static_cast<std::uint8_t>(sa);
          dst[i * 4] = d;
          dst[i * 4 + 1] = d;
          dst[i * 4 + 2] = da == 0 ? 0 : static_cast<std::uint8_t>(255 - d);
          dst[i * 4 + 3] = static_cast<std::uint8_t>(da);
        }
        std::array<std::uint8_t, PIXELS* 4> expected = dst;
        for (std::size_t i = 0; i < PIXELS; ++i) blend_pixel(&expected[i * 4], &src[i * 4], color);
        blend_row(dst.data(), src.data(), PIXELS, color);
        ASSERT_EQ(dst, expected) << "colour " << std::hex << color << std::dec << ", alphas " << sa << " over " << da;
      }
    }
  }
}

}  // namespace
}  // namespace tessmap::blend
