/*
 * Checks that a new image starts zeroed, that rows and pixel arithmetic reach the same bytes, and
 * how byte_size behaves around the limit and at overflow.
 */
#include "tessmap/image.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace tessmap::image {
namespace {

TEST(Image, SizesAndRows) {
  Image image(3, 2);
  EXPECT_EQ(image.rgba.size(), 24u);
  EXPECT_TRUE(std::all_of(image.rgba.begin(), image.rgba.end(), [](std::uint8_t b) { return b == 0; }));
  image.row(1)[4] = 9;  // pixel (1, 1), red
  EXPECT_EQ(image.rgba[(1 * 3 + 1) * 4], 9);
  EXPECT_EQ(image.row(1).size(), 12u);

  EXPECT_EQ(Image::byte_size(8160, 8160), 266'342'400u);
  EXPECT_EQ(Image::byte_size(32768, 32768), MAX_IMAGE_BYTES) << "the largest level fits the limit exactly";
  EXPECT_GT(Image::byte_size(32768, 32769), MAX_IMAGE_BYTES);
  // The pixel count, 2^64 - 2^33 + 1, still fits in 64 bits; only the multiplication by 4 would
  // overflow.
  EXPECT_EQ(Image::byte_size(0xFFFFFFFFu, 0xFFFFFFFFu), std::numeric_limits<std::uint64_t>::max()) << "saturates";
  EXPECT_EQ(Image::byte_size(0xFFFFFFFFu, 1), 0x3FFFFFFFCu) << "computed in 64 bits";
}

}  // namespace
}  // namespace tessmap::image
