#pragma once

// PNG files. Reading goes through libspng and always gives 8-bit RGBA (palettes, grey, 16-bit
// samples, transparency chunks and interlacing converted), with the Latin-1 text chunks in file
// order. Writing is our own on zlib, because a rendered level is large (255 x 255 tiles make an
// 8160 x 8160 image, 266 MB of pixels) and libspng deflates on one thread: the rows are cut into
// bands, each filtered and deflated on the thread pool as a piece of one zlib stream, and the
// pieces are joined behind one header with an Adler-32 combined from theirs.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/atomic_file.hpp"
#include "tessmap/error.hpp"
#include "tessmap/image.hpp"

namespace tessmap::png {

/// The eight bytes every PNG file starts with.
inline constexpr std::string_view SIGNATURE{"\x89PNG\r\n\x1a\n", 8};

/// Appends one chunk to `out`: the data's length (big-endian), the 4-letter type, the data and the
/// CRC-32 of type and data.
void append_chunk(std::string& out, std::string_view type, std::string_view data);

/// The kinds of text chunk.
enum class TextKind : std::uint8_t {
  Latin1,      // tEXt
  Compressed,  // zTXt: the text deflated
  Unicode,     // iTXt, uncompressed, no language tag
};

/// A text chunk: its keyword and its text bytes.
struct Text {
  TextKind kind = TextKind::Latin1;
  std::string keyword;
  std::string text;

  friend bool operator==(const Text&, const Text&) = default;
};

/// Appends a text chunk of the given kind.
void append_text_chunk(std::string& out, const Text& text);

/// A decoded PNG file.
struct Decoded {
  image::Image image;
  /// The tEXt and zTXt chunks in file order, those after the image data included (the text as
  /// stored: Latin-1 by the format, though nothing checks it). iTXt chunks are not among them.
  std::vector<Text> texts;
};

/// Decodes PNG bytes to 8-bit RGBA (no gamma correction). Fails on anything the decoder refuses,
/// and before decoding when the image would take more than `max_image_bytes` as RGBA. Throws only
/// `std::bad_alloc`.
std::expected<Decoded, Error> decode(std::string_view bytes, std::uint64_t max_image_bytes);

/// The row filter applied to every row before deflating.
enum class Filter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4, Adaptive = 5 };

/// Which deflate encoder compresses the bands.
enum class Deflater : std::uint8_t {
  /// Ours (tessmap/deflate.hpp): greedy matches and Huffman codes fitted to each block.
  Fast,
  /// zlib's, with the level and strategy of the options.
  Zlib,
};

/// How `encode` compresses. The defaults are the writer's choice for rendered maps; the other
/// settings are there to be measured against it (bench/png_bench.cpp).
///
/// Chosen by measurement (`png_bench --explore`) on two generated 255 x 255-tile levels of 8160 x
/// 8160 pixels (266 MB of RGBA), on one worker: png_bench's own, flat textures that repeat, and a
/// level of render_bench's station, 5 to 15 sprites a tile, as tessmap renders it. Without a row
/// filter zlib's level 2 gives 3.1% of the raw pixels in 0.64-0.86 s on the first and 18.0% in
/// 2.5-2.6 s on the second (about 100 MB/s); our deflater gives 3.65% in 0.37-0.40 s and 17.7% in
/// 1.12-1.17 s, and on one worker the PNG is most of a level's time. A rendered map repeats the
/// same tiles side by side, which deflate finds best in the unfiltered rows: on the first level
/// Up costs zlib 10-40% more time for 3.4%, Paeth twice as long, adaptive filtering four to five
/// times as long for 3.3%; levels 4 and 6 give 2.4% for twice to three times the time, Z_RLE files
/// are 4 to 10 times larger. On the station Up shrinks the file by a tenth, for either deflater,
/// but makes ours take twice as long on the first level. A dictionary saves 0.2% at 1 MiB bands
/// or less, within the noise of its cost; 1 MiB bands (254 for that level) keep eight workers
/// evenly loaded.
struct EncodeOptions {
  Deflater deflater = Deflater::Fast;
  /// zlib's level and strategy, for `Deflater::Zlib`.
  int level = 2;
  Filter filter = Filter::None;
  int strategy = 0;  // Z_DEFAULT_STRATEGY
  /// Filtered bytes per band, the unit of parallel work (at least one row).
  std::size_t band_bytes = std::size_t{1} << 20;
  /// Prime each band's compressor with the 32 KiB of filtered bytes before it, so that matches
  /// may reach back across the band's start.
  bool dictionary = false;
};

/// The PNG file of an image: signature, IHDR (8-bit RGBA, not interlaced), the given text chunks,
/// IDAT and IEND. Runs the bands on the calling thread's task arena. Fails on an empty image.
std::expected<std::string, Error> encode(const image::Image& image, std::span<const Text> texts = {},
                                         const EncodeOptions& options = {});

/// The image data is written in IDAT chunks of at most this much (a band's data usually fits one):
/// far below the format's limit of 2^31 - 1, and small enough for readers that hold a chunk whole.
inline constexpr std::size_t IDAT_MAX_BYTES = std::size_t{1} << 20;

/// A band of rows compressed: its piece of the zlib stream, and the CRC of each IDAT chunk that
/// holds it.
struct CompressedBand {
  std::size_t index = 0;
  std::vector<std::uint8_t> data;
  /// The CRC of "IDAT" and each IDAT_MAX_BYTES piece of `data`.
  std::vector<std::uint32_t> crcs;
  /// The Adler-32 of the band's filtered bytes, and their count.
  unsigned long adler = 1;
  std::size_t filtered_size = 0;
  bool failed = false;

  /// The bytes of piece `i`: the last one takes the rest (the last band's holds the trailer too).
  std::span<const std::uint8_t> piece(std::size_t i) const {
    const std::size_t at = i * IDAT_MAX_BYTES;
    return {data.data() + at, i + 1 == crcs.size() ? data.size() - at : IDAT_MAX_BYTES};
  }
};

/// Writes a PNG file band by band, for an image that is drawn band by band and never held whole:
/// the bands are those `encode` cuts, each compressed as `encode` compresses it (on any thread,
/// several at once), and written in order, so that the file is byte for byte `encode`'s. A band's
/// rows may be dropped once it is compressed (the last row kept for the band below, which the
/// filters read).
class BandWriter {
 public:
  /// A writer of a `width` x `height` image into `file`, the signature, IHDR and text chunks
  /// written; or why not: an empty image, the dictionary option (which reads the rows before each
  /// band), a failed write.
  static std::expected<BandWriter, Error> start(support::io::AtomicFile& file, std::uint32_t width,
                                                std::uint32_t height, std::span<const Text> texts = {},
                                                const EncodeOptions& options = {});

  BandWriter(BandWriter&&) noexcept;
  BandWriter& operator=(BandWriter&&) noexcept;
  ~BandWriter();

  /// The bands, and the rows [band_begin, band_end) of each.
  std::size_t band_count() const;
  std::uint32_t band_begin(std::size_t band) const;
  std::uint32_t band_end(std::size_t band) const;

  /// Compresses a band from its rows, one row of `width` * 4 bytes after another at `rows`, with
  /// the row above them at `above` (null for the first band). Runs on any thread, for different
  /// bands at once.
  std::expected<CompressedBand, Error> compress(std::size_t band, const std::uint8_t* rows,
                                                const std::uint8_t* above) const;

  /// Writes the next band: every band once, in order; after the last the file is whole (and
  /// closed, for its owner to commit).
  std::expected<void, Error> write(CompressedBand band);

 private:
  struct State;
  explicit BandWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

/// Writes the PNG file of an image (as `encode`) to `path`, as a whole or not at all: under a
/// temporary name in its directory, renamed over `path` once every write and the close succeeded
/// (mode 0666 less the umask; a link at `path` is replaced, not followed). On failure `path` is as
/// it was and nothing is left behind.
std::expected<void, Error> write_file(const image::Image& image, const std::filesystem::path& path,
                                      std::span<const Text> texts = {}, const EncodeOptions& options = {});

/// Writes the PNG file of an image into `file` and closes it, for a caller that rewrites it (an
/// optimiser) before it commits the file; on failure the file is dropped uncommitted.
std::expected<void, Error> write_into(const image::Image& image, support::io::AtomicFile& file,
                                      std::span<const Text> texts = {}, const EncodeOptions& options = {});

}  // namespace tessmap::png
