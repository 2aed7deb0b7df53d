#pragma once

// A fast deflate encoder for the PNG writer's bands. zlib's fastest levels compress a rendered
// level at about 100 MB/s a core; this one takes the shortcuts a band of image rows allows and is
// two to three times as fast for a file of about the same size: one candidate per hash of four
// bytes and greedy matches (pixels repeat whole, in runs and from tile to tile), and one block of
// Huffman codes fitted to each piece, or stored blocks where those would be larger.
//
// A piece ends on a byte boundary with an empty stored block, as zlib's Z_SYNC_FLUSH ends one,
// so that pieces compressed apart follow one another as one stream; the last ends the stream.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessmap::deflate {

/// The farthest back a match may reach: the format's window.
inline constexpr std::size_t WINDOW_BYTES = std::size_t{1} << 15;

/// A raw deflate compressor that keeps its tables from one piece to the next (one per thread).
class Compressor {
 public:
  /// Appends to `out` the deflate blocks of `data` from `start` on; the bytes before `start` are
  /// what the stream has already given, which matches may reach back into (at most the last
  /// `WINDOW_BYTES`). Ends with the stream's final block when `last`, otherwise with an empty
  /// stored block that leaves the output on a byte boundary.
  void compress(std::span<const std::uint8_t> data, std::size_t start, bool last, std::vector<std::uint8_t>& out);

 private:
  // The last position of each hash of four bytes, counted from `origin_`.
  std::vector<std::uint32_t> head_;
  std::int64_t origin_ = 0;
  std::vector<std::uint32_t> symbols_;
};

}  // namespace tessmap::deflate
