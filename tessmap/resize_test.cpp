// Resizing: averages of whole source pixels weighted by alpha, repetition when enlarging, and the
// sizes that are refused.

#include "tessmap/resize.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap {
namespace {

using test::Pixel;

// A source image, its pixels row by row from the top, and the target's size and pixels.
struct ResizeCase {
  std::string_view name;
  std::uint32_t width;
  std::uint32_t height;
  std::vector<Pixel> pixels;
  std::uint32_t target_width;
  std::uint32_t target_height;
  std::vector<Pixel> want;
};

// The image of `pixels`, which holds `width` x `height` of them.
image::Image image_of(std::uint32_t width, std::uint32_t height, const std::vector<Pixel>& pixels) {
  image::Image image(width, height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const auto x = static_cast<std::uint32_t>(i % width);
    const auto y = static_cast<std::uint32_t>(i / width);
    std::copy(pixels[i].begin(), pixels[i].end(), image.row(y).begin() + std::ptrdiff_t{x} * 4);
  }
  return image;
}

// Resizes the case's image and compares every pixel.
void check(const ResizeCase& tc) {
  ASSERT_EQ(tc.pixels.size(), std::size_t{tc.width} * tc.height) << tc.name;
  ASSERT_EQ(tc.want.size(), std::size_t{tc.target_width} * tc.target_height) << tc.name;
  auto out = resize(image_of(tc.width, tc.height, tc.pixels), tc.target_width, tc.target_height);
  ASSERT_TRUE(out.has_value()) << tc.name << ": " << out.error().text();
  ASSERT_EQ(out->width, tc.target_width) << tc.name;
  ASSERT_EQ(out->height, tc.target_height) << tc.name;
  for (std::uint32_t y = 0; y < tc.target_height; ++y) {
    for (std::uint32_t x = 0; x < tc.target_width; ++x) {
      EXPECT_EQ(test::pixel(*out, x, y), tc.want[std::size_t{y} * tc.target_width + x])
          << tc.name << ": pixel (" << x << ", " << y << ")";
    }
  }
}

constexpr Pixel BLACK{0, 0, 0, 255};
constexpr Pixel WHITE{255, 255, 255, 255};
constexpr Pixel CLEAR{0, 0, 0, 0};
constexpr Pixel CLEAR_WHITE{255, 255, 255, 0};
constexpr Pixel HALF_ORANGE{200, 100, 50, 128};

TEST(Resize, AveragesWeightedByAlpha) {
  const ResizeCase cases[] = {
      {.name = "two opaque pixels",
       .width = 2,
       .height = 1,
       .pixels = {{10, 20, 30, 255}, {20, 40, 60, 255}},
       .target_width = 1,
       .target_height = 1,
       .want = {{15, 30, 45, 255}}},
      // 0.5, 1.5 and 254.5.
      {.name = "colour halves round up",
       .width = 2,
       .height = 1,
       .pixels = {{0, 1, 254, 255}, {1, 2, 255, 255}},
       .target_width = 1,
       .target_height = 1,
       .want = {{1, 2, 255, 255}}},
      // Alpha 254.5, colour exactly 50.
      {.name = "alpha halves round up",
       .width = 2,
       .height = 1,
       .pixels = {{50, 50, 50, 255}, {50, 50, 50, 254}},
       .target_width = 1,
       .target_height = 1,
       .want = {{50, 50, 50, 255}}},
      // Red 255 * 255 / 340 = 191.25, blue 255 * 85 / 340 = 63.75; unweighted they would be
      // 128 and 128.
      {.name = "colour weighted by alpha",
       .width = 2,
       .height = 1,
       .pixels = {{255, 0, 0, 255}, {0, 0, 255, 85}},
       .target_width = 1,
       .target_height = 1,
       .want = {{191, 0, 64, 170}}},
      // The transparent pixels count for alpha (128 / 3 = 42.67) but not for colour: neither
      // a dark nor a white fringe.
      {.name = "half-transparent beside transparent black and white",
       .width = 3,
       .height = 1,
       .pixels = {HALF_ORANGE, CLEAR, CLEAR_WHITE},
       .target_width = 1,
       .target_height = 1,
       .want = {{200, 100, 50, 43}}},
      // 100 * 255 / 765 = 33.33 per channel, alpha 765 / 4 = 191.25.
      {.name = "a square of four with one transparent",
       .width = 2,
       .height = 2,
       .pixels = {{100, 0, 0, 255}, {0, 100, 0, 255}, {0, 0, 100, 255}, CLEAR_WHITE},
       .target_width = 1,
       .target_height = 1,
       .want = {{33, 33, 33, 191}}},
      {.name = "rows averaged, columns kept",
       .width = 2,
       .height = 2,
       .pixels = {BLACK, {100, 100, 100, 255}, WHITE, BLACK},
       .target_width = 2,
       .target_height = 1,
       .want = {{128, 128, 128, 255}, {50, 50, 50, 255}}},
      {.name = "a transparent block is transparent black, its neighbour untouched",
       .width = 4,
       .height = 2,
       .pixels = {CLEAR_WHITE,
                  {10, 20, 30, 0},
                  {40, 40, 40, 255},
                  {40, 40, 40, 255},
                  {90, 0, 0, 0},
                  CLEAR_WHITE,
                  {40, 40, 40, 255},
                  {40, 40, 40, 255}},
       .target_width = 2,
       .target_height = 1,
       .want = {CLEAR, {40, 40, 40, 255}}},
      // (c * a + a / 2) / a gives c back, whatever the alpha.
      {.name = "the same size keeps each pixel, but a transparent one's colour",
       .width = 3,
       .height = 1,
       .pixels = {{1, 2, 3, 4}, {254, 253, 252, 1}, {9, 9, 9, 0}},
       .target_width = 3,
       .target_height = 1,
       .want = {{1, 2, 3, 4}, {254, 253, 252, 1}, CLEAR}},
  };
  for (const ResizeCase& tc : cases) check(tc);
}

TEST(Resize, EnlargingRepeatsPixels) {
  constexpr Pixel BLUE{1, 2, 250, 255};
  const ResizeCase cases[] = {
      {.name = "one pixel fills the target",
       .width = 1,
       .height = 1,
       .pixels = {HALF_ORANGE},
       .target_width = 3,
       .target_height = 2,
       .want = {HALF_ORANGE, HALF_ORANGE, HALF_ORANGE, HALF_ORANGE, HALF_ORANGE, HALF_ORANGE}},
      {.name = "each pixel doubled both ways",
       .width = 2,
       .height = 1,
       .pixels = {HALF_ORANGE, BLUE},
       .target_width = 4,
       .target_height = 2,
       .want = {HALF_ORANGE, HALF_ORANGE, BLUE, BLUE, HALF_ORANGE, HALF_ORANGE, BLUE, BLUE}},
      {.name = "a transparent pixel repeated stays transparent black",
       .width = 2,
       .height = 1,
       .pixels = {CLEAR_WHITE, BLUE},
       .target_width = 4,
       .target_height = 1,
       .want = {CLEAR, CLEAR, BLUE, BLUE}},
      // Halved across, tripled down.
      {.name = "shrunk one way, enlarged the other",
       .width = 4,
       .height = 1,
       .pixels = {BLACK, WHITE, {10, 10, 10, 255}, {30, 30, 30, 255}},
       .target_width = 2,
       .target_height = 3,
       .want = {{128, 128, 128, 255},
                {20, 20, 20, 255},
                {128, 128, 128, 255},
                {20, 20, 20, 255},
                {128, 128, 128, 255},
                {20, 20, 20, 255}}},
  };
  for (const ResizeCase& tc : cases) check(tc);
}

// A whole source pixel falls on the target pixel that holds its centre (most of it), and when
// enlarging a target pixel takes the source pixel that covers most of it. None of these cases has
// a centre on a boundary, where either side would do.
TEST(Resize, NonIntegerRatios) {
  constexpr Pixel A{0, 0, 0, 255};
  constexpr Pixel B{100, 100, 100, 255};
  constexpr Pixel C{200, 200, 200, 255};
  constexpr Pixel D{250, 250, 250, 255};
  constexpr Pixel E{30, 60, 90, 255};
  const ResizeCase cases[] = {
      // Target pixels span source [0, 1.33), [1.33, 2.67), [2.67, 4): B and C lie mostly on the
      // middle one.
      {.name = "four to three",
       .width = 4,
       .height = 1,
       .pixels = {A, B, C, D},
       .target_width = 3,
       .target_height = 1,
       .want = {A, {150, 150, 150, 255}, D}},
      // Source [0, 1.67), [1.67, 3.33), [3.33, 5): B is two thirds on the first, D two thirds on
      // the last.
      {.name = "five to three",
       .width = 5,
       .height = 1,
       .pixels = {A, B, C, D, E},
       .target_width = 3,
       .target_height = 1,
       .want = {{50, 50, 50, 255}, C, {140, 155, 170, 255}}},
      // Down the rows: source [0, 2.33), [2.33, 4.67), [4.67, 7) take 2, 3 and 2 rows.
      {.name = "seven rows to three",
       .width = 1,
       .height = 7,
       .pixels = {A, B, C, D, E, A, B},
       .target_width = 1,
       .target_height = 3,
       .want = {{50, 50, 50, 255}, {160, 170, 180, 255}, {50, 50, 50, 255}}},
      // Target pixels span source [0, 0.6), [0.6, 1.2), [1.2, 1.8), [1.8, 2.4), [2.4, 3).
      {.name = "three to five",
       .width = 3,
       .height = 1,
       .pixels = {A, B, C},
       .target_width = 5,
       .target_height = 1,
       .want = {A, A, B, C, C}},
  };
  for (const ResizeCase& tc : cases) check(tc);
}

TEST(Resize, RefusedSizes) {
  struct RefusedCase {
    std::string_view name;
    std::uint32_t width;
    std::uint32_t height;
    // A part of the message.
    std::string_view mentions;
  };
  const RefusedCase cases[] = {
      {.name = "no columns", .width = 0, .height = 3, .mentions = "to 0x3"},
      {.name = "no rows", .width = 3, .height = 0, .mentions = "to 3x0"},
      {.name = "one row past the largest level", .width = 32768, .height = 32769, .mentions = "32768 x 32769"},
      // In 32 bits w * h * 4 would wrap to 0 ...
      {.name = "65536 square", .width = 65536, .height = 65536, .mentions = "4294967296 bytes"},
      // ... and here to 2^32 - 4, just below the limit.
      {.name = "widest row", .width = 0xFFFFFFFFu, .height = 1, .mentions = "4294967296 bytes"},
      {.name = "largest both ways", .width = 0xFFFFFFFFu, .height = 0xFFFFFFFFu, .mentions = "4294967296 bytes"},
  };
  const image::Image source = test::flat(2, 2, WHITE);
  for (const RefusedCase& tc : cases) {
    auto out = resize(source, tc.width, tc.height);
    ASSERT_FALSE(out.has_value()) << tc.name;
    EXPECT_NE(out.error().text().find(tc.mentions), std::string::npos) << tc.name << ": " << out.error().text();
  }
}

}  // namespace
}  // namespace tessmap
