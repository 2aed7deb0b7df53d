// The deflater's pieces, inflated by zlib: every shape of input comes back whole, pieces made
// apart follow one another as one stream, and matches never reach beyond the window.

#include "tessmap/deflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessmap::deflate {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The raw deflate stream inflated, or a description of why it could not be.
std::string inflate_all(const Bytes& stream, std::size_t expected_size, Bytes& out) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return "inflateInit2 failed";
  out.assign(expected_size + 1, 0);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  std::string problem;
  if (r != Z_STREAM_END) problem = "inflate gave " + std::to_string(r) + (z.msg ? std::string(": ") + z.msg : "");
  if (problem.empty() && z.avail_in != 0) problem = std::to_string(z.avail_in) + " bytes after the stream's end";
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return problem;
}

Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (std::uint8_t& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// Rows of 32-pixel tiles drawn from a few random ones, as a rendered map repeats its icons.
Bytes tiles(std::size_t rows, std::size_t row_pixels, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> textures;
  for (int t = 0; t < 6; ++t) textures.push_back(random_bytes(32 * 4, seed + 1 + static_cast<std::uint32_t>(t)));
  Bytes b;
  for (std::size_t r = 0; r < rows; ++r) {
    b.push_back(0);  // a row's filter byte
    for (std::size_t x = 0; x < row_pixels; x += 32) {
      const Bytes& t = textures[rng() % textures.size()];
      b.insert(b.end(), t.begin(),
               t.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(32, row_pixels - x) * 4));
    }
  }
  return b;
}

// Literals whose counts grow as the Fibonacci numbers, in random order: the best code for them
// is deeper than the format's 15 bits.
Bytes fibonacci_literals() {
  Bytes b;
  std::uint32_t a = 1, c = 1;
  for (std::uint8_t symbol = 0; symbol < 24; ++symbol) {
    b.insert(b.end(), a, symbol);
    const std::uint32_t next = a + c;
    a = c;
    c = next;
  }
  std::shuffle(b.begin(), b.end(), std::mt19937(5));
  return b;
}

TEST(Deflate, EveryShapeOfInputComesBackWhole) {
  Bytes window_apart = random_bytes(WINDOW_BYTES, 7);
  window_apart.insert(window_apart.end(), window_apart.begin(), window_apart.end());
  Bytes beyond_window = random_bytes(WINDOW_BYTES + 1, 8);
  beyond_window.insert(beyond_window.end(), beyond_window.begin(), beyond_window.begin() + 1000);
  struct Case {
    const char* what;
    Bytes input;
    // The most the output may take beyond the input, for data that does not compress.
    std::size_t at_most = SIZE_MAX;
  };
  const Case cases[] = {
      {.what = "nothing", .input = {}},
      {.what = "one byte", .input = {42}},
      {.what = "three bytes, shorter than any match", .input = {1, 1, 1}},
      {.what = "one byte repeated: matches of the longest length at distance 1", .input = Bytes(100000, 9)},
      {.what = "random bytes: stored blocks", .input = random_bytes(300000, 1), .at_most = 300000 + 5 * 5 + 16},
      {.what = "a run repeated at the window's distance", .input = window_apart},
      {.what = "a run repeated one byte beyond the window", .input = beyond_window},
      {.what = "literals whose best code is too deep", .input = fibonacci_literals()},
      {.what = "rows of tiles, several blocks", .input = tiles(300, 1024, 3)},
  };
  for (const Case& c : cases) {
    Compressor compressor;
    Bytes stream;
    compressor.compress(c.input, 0, true, stream);
    Bytes back;
    EXPECT_EQ(inflate_all(stream, c.input.size(), back), "") << c.what;
    EXPECT_TRUE(back == c.input) << c.what;
    EXPECT_LE(stream.size(), c.at_most) << c.what;
  }
}

TEST(Deflate, RepetitiveInputShrinks) {
  struct Case {
    const char* what;
    Bytes input;
    double at_most;  // of the input's size
  } cases[] = {
      {.what = "one byte repeated", .input = Bytes(100000, 9), .at_most = 0.01},
      {.what = "rows of tiles", .input = tiles(300, 1024, 3), .at_most = 0.05},
      {.what = "skewed literals", .input = fibonacci_literals(), .at_most = 0.5},
  };
  for (const Case& c : cases) {
    Compressor compressor;
    Bytes stream;
    compressor.compress(c.input, 0, true, stream);
    EXPECT_LE(static_cast<double>(stream.size()), c.at_most * static_cast<double>(c.input.size())) << c.what;
  }
}

TEST(Deflate, PiecesFollowOneAnotherAsOneStream) {
  // Pieces of the same data compressed apart and joined, each knowing the bytes before it or not;
  // one compressor serves them all in turn, as a thread serves its bands.
  const Bytes input = tiles(400, 700, 11);
  for (std::size_t piece : {std::size_t{7}, std::size_t{1000}, std::size_t{70001}, input.size()}) {
    for (bool history : {false, true}) {
      // Tiny pieces each after a window of history take a while, and show nothing more.
      if (piece < 1000 && history) continue;
      Compressor compressor;
      Bytes stream;
      for (std::size_t at = 0; at < input.size(); at += piece) {
        const std::size_t end = std::min(input.size(), at + piece);
        const std::size_t from = history ? at - std::min(at, 3 * WINDOW_BYTES / 2) : at;
        const std::size_t before = stream.size();
        compressor.compress(std::span(input).subspan(from, end - from), at - from, end == input.size(), stream);
        if (end != input.size()) {
          // A piece that is not the last ends with an empty stored block, on a byte boundary.
          ASSERT_GE(stream.size() - before, 4u);
          EXPECT_TRUE(std::equal(stream.end() - 4, stream.end(), Bytes{0, 0, 0xFF, 0xFF}.begin()))
              << "piece " << piece << " at " << at;
        }
      }
      Bytes back;
      EXPECT_EQ(inflate_all(stream, input.size(), back), "") << "pieces of " << piece << " history " << history;
      EXPECT_TRUE(back == input) << "pieces of " << piece << " history " << history;
    }
  }
}

TEST(Deflate, HistoryShortensWhatRepeatsIt) {
  // A piece that repeats the bytes before it is a few matches when it may reach them.
  const Bytes block = random_bytes(20000, 4);
  Bytes both = block;
  both.insert(both.end(), block.begin(), block.end());
  Compressor compressor;
  Bytes with, without;
  compressor.compress(both, block.size(), true, with);
  compressor.compress(std::span(both).subspan(block.size()), 0, true, without);
  EXPECT_LT(with.size(), 1000u);
  EXPECT_GT(without.size(), block.size());
}

}  // namespace
}  // namespace tessmap::deflate
