// The deflate target: the PNG writer's deflater against zlib's inflate.

#include "tessmap/deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"

namespace fuzz::targets {

namespace {

// The bytes compressed by our deflater in pieces (the first byte says where to cut them), as the
// PNG writer compresses its bands with one compressor a thread, then inflated by zlib: any input
// must come back whole, from pieces that follow one another as one stream.
void run_deflate(std::string_view data) {
  if (data.empty()) return;
  const std::size_t pieces = 1 + static_cast<unsigned char>(data[0]) % 5;
  const auto input = std::span(reinterpret_cast<const std::uint8_t*>(data.data()) + 1, data.size() - 1);
  static tessmap::deflate::Compressor compressor;
  std::vector<std::uint8_t> stream;
  std::size_t start = 0;
  for (std::size_t k = 1; k <= pieces; ++k) {
    const std::size_t end = k == pieces ? input.size() : input.size() * k / pieces;
    compressor.compress(input.first(end), start, k == pieces, stream);
    start = end;
  }
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) std::abort();
  std::vector<std::uint8_t> out(input.size() + 1);
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  const std::size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  if (r != Z_STREAM_END || z.avail_in != 0 || produced != input.size() ||
      !std::equal(input.begin(), input.end(), out.begin())) {
    std::abort();
  }
}

constexpr auto DEFLATE_DICTIONARY = std::to_array<std::string_view>({
    std::string_view("\0\0\0\0", 4),
    "\xff\xff\xff\xff",
    "\x10\x20\x30\xff",
    "abcdabcdabcd",
});

// Map text repeats as rendered rows do; icon files are already compressed, nearly random.
constexpr std::array<SeedSource, 2> SEEDS{{
    {SeedSource::Kind::Files, "tessmap/testdata/dmm"},
    {SeedSource::Kind::Files, "demo/maps"},
}};

}  // namespace

constinit const Target DEFLATE{
    .name = "deflate",
    .description = "the bytes deflated in pieces by the PNG writer's deflater, inflated by zlib and compared",
    .setup = no_setup,
    .run = run_deflate,
    .dictionary = DEFLATE_DICTIONARY,
    .max_len = 65536,
    .seeds = SEEDS,
};

}  // namespace fuzz::targets
