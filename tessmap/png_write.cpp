// Writing PNG files: our own encoder, deflating bands of rows in parallel, with our deflater
// (tessmap/deflate.hpp) or zlib's.
//
// The rows are cut into bands of about `band_bytes` filtered bytes. Each band is filtered into a
// buffer of its thread and deflated as raw deflate (no zlib header) ending as Z_SYNC_FLUSH ends a
// piece, which leaves the stream on a byte boundary without ending it; the last band ends the
// stream. The pieces then follow one another as one deflate stream, behind one zlib header and
// before one Adler-32 combined from the bands' own with adler32_combine. A band's compressor may
// be primed with the 32 KiB of filtered bytes before the band: the decoder has them in its
// window, so matches may reach back into them. This is how pigz compresses in parallel.

#include <fcntl.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "support/atomic_file.hpp"
#include "support/fatal.hpp"
#include "support/try.hpp"
#include "tessmap/deflate.hpp"
#include "tessmap/png.hpp"

namespace tessmap::png {

namespace {

// The deflate window: the most a match reaches back, and so the most a dictionary can serve.
constexpr std::size_t WINDOW_BYTES = deflate::WINDOW_BYTES;

// zlib takes at most UINT_MAX bytes per call; a band of one very wide row is fed in pieces.
constexpr std::size_t DEFLATE_FEED_BYTES = std::size_t{1} << 30;

void put_u32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

void append_u32(std::string& out, std::uint32_t v) {
  std::uint8_t b[4];
  put_u32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

const Bytef* bytes_of(std::string_view s) { return reinterpret_cast<const Bytef*>(s.data()); }

std::uint32_t crc_of(std::string_view type, const std::uint8_t* data, std::size_t size) {
  uLong crc = crc32_z(crc32(0, nullptr, 0), bytes_of(type), type.size());
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

// ----- Row filters -------------------------------------------------------------------------

std::uint8_t paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters one row of `n` bytes into `out` (n + 1 bytes: the filter type, then the row). `prev` is
// the row above, or null for the first row (which then counts as a row of zeros).
void filter_row(Filter filter, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::uint8_t* out) {
  constexpr std::size_t BPP = 4;
  out[0] = static_cast<std::uint8_t>(filter);
  std::uint8_t* o = out + 1;
  switch (filter) {
    case Filter::None: std::memcpy(o, cur, n); return;
    case Filter::Sub:
      for (std::size_t i = 0; i < std::min(n, BPP); ++i) o[i] = cur[i];
      for (std::size_t i = BPP; i < n; ++i) o[i] = static_cast<std::uint8_t>(cur[i] - cur[i - BPP]);
      return;
    case Filter::Up:
      if (prev == nullptr) {
        std::memcpy(o, cur, n);
      } else {
        for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
      }
      return;
    case Filter::Average:
      for (std::size_t i = 0; i < n; ++i) {
        int left = i >= BPP ? cur[i - BPP] : 0;
        int up = prev != nullptr ? prev[i] : 0;
        o[i] = static_cast<std::uint8_t>(cur[i] - ((left + up) >> 1));
      }
      return;
    case Filter::Paeth:
      for (std::size_t i = 0; i < n; ++i) {
        int left = i >= BPP ? cur[i - BPP] : 0;
        int up = prev != nullptr ? prev[i] : 0;
        int up_left = i >= BPP && prev != nullptr ? prev[i - BPP] : 0;
        o[i] = static_cast<std::uint8_t>(cur[i] - paeth(left, up, up_left));
      }
      return;
    case Filter::Adaptive: break;
  }
}

// The usual heuristic of choosing per row: the filter whose output, read as signed bytes, has the
// smallest sum of magnitudes. `trial` has room for one filtered row.
void filter_row_adaptive(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::uint8_t* out,
                         std::uint8_t* trial) {
  std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
  for (Filter f : {Filter::None, Filter::Sub, Filter::Up, Filter::Average, Filter::Paeth}) {
    filter_row(f, cur, prev, n, trial);
    std::uint64_t cost = 0;
    for (std::size_t i = 1; i <= n; ++i)
      cost += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(trial[i])));
    if (cost < best) {
      best = cost;
      std::memcpy(out, trial, n + 1);
    }
  }
}

// ----- Bands -------------------------------------------------------------------------------

// A zlib raw-deflate compressor, reset for each band of one encode.
class ZlibStream {
 public:
  ZlibStream() = default;
  ZlibStream(const ZlibStream&) = delete;
  ZlibStream& operator=(const ZlibStream&) = delete;
  ~ZlibStream() {
    if (ready_) deflateEnd(&stream_);
  }

  // Ready for a new raw stream; false when zlib cannot (out of memory, bad settings).
  bool start(int level, int strategy) {
    if (ready_) return deflateReset(&stream_) == Z_OK;
    stream_ = z_stream{};
    ready_ = deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, strategy) == Z_OK;
    return ready_;
  }

  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// What one thread reuses from band to band.
struct Scratch {
  ZlibStream zlib;
  deflate::Compressor compressor;
  // The band's filtered rows, after those of its dictionary when it has one.
  std::vector<std::uint8_t> filtered;
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> trial;
};

// One band's part of the IDAT data.
using Band = CompressedBand;

// Where a band's rows come from: a whole image, or the band's own rows with the row above them.
class RowSource {
 public:
  /// Every row of an image.
  explicit RowSource(const image::Image& image) : rows_(image.rgba.data()), stride_(image.stride()), first_(0) {}
  /// Rows from `first` on, one stride apart at `rows`, and the row before `first` at `above`
  /// (null when `first` is 0).
  RowSource(const std::uint8_t* rows, std::size_t stride, std::uint32_t first, const std::uint8_t* above)
      : rows_(rows), stride_(stride), first_(first), above_(above) {}

  /// Row `y`: one of the source's, or the row just above its first.
  const std::uint8_t* row(std::uint32_t y) const {
    if (y < first_) return above_;
    return rows_ + std::size_t{y - first_} * stride_;
  }

 private:
  const std::uint8_t* rows_;
  std::size_t stride_;
  std::uint32_t first_;
  const std::uint8_t* above_ = nullptr;
};

struct Plan {
  std::uint32_t width;
  std::uint32_t height;
  const EncodeOptions& options;
  std::size_t rows_per_band;
  std::size_t band_count;
  std::uint16_t zlib_header;

  std::size_t stride() const { return std::size_t{width} * 4; }
  std::uint32_t band_begin(std::size_t index) const { return static_cast<std::uint32_t>(index * rows_per_band); }
  std::uint32_t band_end(std::size_t index) const {
    return static_cast<std::uint32_t>(std::min<std::size_t>(height, (index + 1) * rows_per_band));
  }
};

// Filters rows [begin, end) into `out`, which has room for them.
void filter_rows(const Plan& plan, const RowSource& source, std::uint32_t begin, std::uint32_t end, std::uint8_t* out,
                 Scratch& scratch) {
  const std::size_t n = plan.stride();
  for (std::uint32_t y = begin; y < end; ++y, out += n + 1) {
    const std::uint8_t* cur = source.row(y);
    const std::uint8_t* prev = y == 0 ? nullptr : source.row(y - 1);
    if (plan.options.filter == Filter::Adaptive) {
      scratch.trial.resize(n + 1);
      filter_row_adaptive(cur, prev, n, out, scratch.trial.data());
    } else {
      filter_row(plan.options.filter, cur, prev, n, out);
    }
  }
}

// Deflates `size` bytes into `scratch.out`, ending with a sync flush, or the stream's end for the
// last band. Gives the number of bytes produced, or nothing when zlib fails.
std::optional<std::size_t> deflate_band(Scratch& scratch, const std::uint8_t* in, std::size_t size, bool last) {
  z_stream& s = scratch.zlib.stream();
  const int final_flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  // Room for the whole band in the usual case (the bound plus the sync flush's empty block); the
  // loop grows it if zlib ever needs more.
  std::size_t bound = deflateBound(&s, size) + 64;
  if (scratch.out.size() < bound) scratch.out.resize(bound);
  std::size_t produced = 0;
  std::size_t fed = 0;
  s.avail_in = 0;
  for (;;) {
    if (s.avail_in == 0 && fed < size) {
      std::size_t take = std::min(size - fed, DEFLATE_FEED_BYTES);
      s.next_in = const_cast<Bytef*>(in + fed);
      s.avail_in = static_cast<uInt>(take);
      fed += take;
    }
    if (produced == scratch.out.size()) scratch.out.resize(scratch.out.size() * 2);
    std::size_t room = std::min(scratch.out.size() - produced, DEFLATE_FEED_BYTES);
    s.next_out = scratch.out.data() + produced;
    s.avail_out = static_cast<uInt>(room);
    const bool all_fed = fed == size;
    int r = ::deflate(&s, all_fed ? final_flush : Z_NO_FLUSH);
    produced += room - s.avail_out;
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return std::nullopt;
    if (!all_fed || s.avail_in != 0) continue;
    // A sync flush is complete when zlib left output room unused; the end when it says so.
    if (last ? r == Z_STREAM_END : s.avail_out != 0) break;
  }
  s.next_in = nullptr;
  s.next_out = nullptr;
  return produced;
}

void encode_band(const Plan& plan, const RowSource& source, std::size_t index, Scratch& scratch, Band& band) {
  const std::size_t row_bytes = plan.stride() + 1;
  const std::uint32_t begin = plan.band_begin(index);
  const std::uint32_t end = plan.band_end(index);
  // With a dictionary, the filtered rows just before the band, as many as the window holds.
  const std::uint32_t back =
      plan.options.dictionary && begin > 0
          ? static_cast<std::uint32_t>(std::min<std::size_t>(begin, (WINDOW_BYTES + row_bytes - 1) / row_bytes))
          : 0;
  const std::size_t history = back * row_bytes;
  const std::size_t size = (end - begin) * row_bytes;
  if (scratch.filtered.size() < history + size) scratch.filtered.resize(history + size);
  filter_rows(plan, source, begin - back, end, scratch.filtered.data(), scratch);
  const std::uint8_t* rows = scratch.filtered.data() + history;
  band.filtered_size = size;
  band.adler = adler32_z(adler32(0, nullptr, 0), rows, size);

  const bool last = index + 1 == plan.band_count;
  const std::size_t header = index == 0 ? 2 : 0;
  band.data.clear();
  if (index == 0) {
    band.data.push_back(static_cast<std::uint8_t>(plan.zlib_header >> 8));
    band.data.push_back(static_cast<std::uint8_t>(plan.zlib_header));
  }
  if (plan.options.deflater == Deflater::Fast) {
    scratch.compressor.compress(std::span(scratch.filtered.data(), history + size), history, last, band.data);
  } else {
    if (!scratch.zlib.start(plan.options.level, plan.options.strategy)) {
      band.failed = true;
      return;
    }
    if (history > 0) {
      const std::size_t used = std::min(history, WINDOW_BYTES);
      if (deflateSetDictionary(&scratch.zlib.stream(), rows - used, static_cast<uInt>(used)) != Z_OK) {
        band.failed = true;
        return;
      }
    }
    std::optional<std::size_t> produced = deflate_band(scratch, rows, size, last);
    if (!produced) {
      band.failed = true;
      return;
    }
    band.data.resize(header + *produced);
    std::memcpy(band.data.data() + header, scratch.out.data(), *produced);
  }
  for (std::size_t at = 0;; at += IDAT_MAX_BYTES) {
    band.crcs.push_back(crc_of("IDAT", band.data.data() + at, std::min(IDAT_MAX_BYTES, band.data.size() - at)));
    if (band.data.size() - at <= IDAT_MAX_BYTES) break;
  }
}

// The zlib stream header: deflate with a 32 KiB window, the level class zlib itself would write,
// and the check bits that make it a multiple of 31.
std::uint16_t zlib_header(int level, int strategy) {
  unsigned level_class = strategy >= Z_HUFFMAN_ONLY || (level >= 0 && level < 2) ? 0
                         : level >= 0 && level < 6                               ? 1
                         : level == 6 || level < 0                               ? 2
                                                                                 : 3;
  unsigned header = (0x78u << 8) | (level_class << 6);
  header += 31 - header % 31;
  return static_cast<std::uint16_t>(header);
}

constexpr auto IEND_CHUNK = std::to_array<std::uint8_t>({0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});

// The IDAT chunk headers (length and type) and CRCs of a band's pieces, 12 bytes a piece.
std::vector<std::array<std::uint8_t, 12>> frames_of(const Band& band) {
  std::vector<std::array<std::uint8_t, 12>> frames(band.crcs.size());
  for (std::size_t i = 0; i < band.crcs.size(); ++i) {
    put_u32(frames[i].data(), static_cast<std::uint32_t>(band.piece(i).size()));
    std::memcpy(frames[i].data() + 4, "IDAT", 4);
    put_u32(frames[i].data() + 8, band.crcs[i]);
  }
  return frames;
}

// Appends a band's chunks: for each piece its header, its bytes and its CRC.
void append_band_spans(const Band& band, const std::vector<std::array<std::uint8_t, 12>>& frames,
                       std::vector<std::span<const std::uint8_t>>& out) {
  for (std::size_t i = 0; i < band.crcs.size(); ++i) {
    out.emplace_back(frames[i].data(), 8);
    out.push_back(band.piece(i));
    out.emplace_back(frames[i].data() + 8, 4);
  }
}

// Ends the zlib stream in the last band: the Adler-32 of every band's filtered bytes.
void append_trailer(Band& last, uLong adler) {
  std::uint8_t trailer[4];
  put_u32(trailer, static_cast<std::uint32_t>(adler));
  last.data.insert(last.data.end(), trailer, trailer + 4);
  last.crcs.back() = static_cast<std::uint32_t>(crc32_combine(last.crcs.back(), crc32_z(0, trailer, 4), 4));
}

// What comes before the image data: the signature, IHDR and the text chunks.
std::string head_of(std::uint32_t width, std::uint32_t height, std::span<const Text> texts) {
  std::string head(SIGNATURE);
  std::string ihdr;
  append_u32(ihdr, width);
  append_u32(ihdr, height);
  ihdr += std::string_view("\x08\x06\x00\x00\x00", 5);  // depth 8, RGBA, deflate, adaptive filters, no interlace
  append_chunk(head, "IHDR", ihdr);
  for (const Text& t : texts) append_text_chunk(head, t);
  return head;
}

// The bands of an image of this size, or why it cannot be written.
std::expected<Plan, Error> plan_of(std::uint32_t width, std::uint32_t height, const EncodeOptions& options) {
  // The format's own bounds on the size.
  constexpr std::uint32_t MAX_SIDE = 0x7FFFFFFF;
  if (width == 0 || height == 0) return std::unexpected(Error("an image without pixels cannot be written as PNG"));
  if (width > MAX_SIDE || height > MAX_SIDE) {
    return std::unexpected(Error("a PNG image is at most 2147483647 pixels wide and high"));
  }
  const std::size_t row_bytes = std::size_t{width} * 4 + 1;
  const std::size_t rows_per_band = std::max<std::size_t>(1, options.band_bytes / row_bytes);
  return Plan{.width = width,
              .height = height,
              .options = options,
              .rows_per_band = rows_per_band,
              .band_count = (height + rows_per_band - 1) / rows_per_band,
              .zlib_header = zlib_header(options.level, options.strategy)};
}

// A PNG file as the pieces it is written from, in order.
struct Encoded {
  std::string head;  // signature, IHDR and text chunks
  std::vector<Band> bands;
  // For each band, the headers and CRCs of its IDAT chunks.
  std::vector<std::vector<std::array<std::uint8_t, 12>>> frames;

  std::vector<std::span<const std::uint8_t>> spans() const {
    std::vector<std::span<const std::uint8_t>> out;
    out.emplace_back(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
    for (std::size_t b = 0; b < bands.size(); ++b) append_band_spans(bands[b], frames[b], out);
    out.emplace_back(IEND_CHUNK.data(), IEND_CHUNK.size());
    return out;
  }
};

std::expected<Encoded, Error> encode_parts(const image::Image& image, std::span<const Text> texts,
                                           const EncodeOptions& options) {
  TESSMAP_ASSIGN_OR_RETURN(const Plan plan, plan_of(image.width, image.height, options));
  if (image.rgba.size() != image::Image::byte_size(image.width, image.height)) {
    return std::unexpected(Error("the image's pixels do not match its size"));
  }
  const RowSource source(image);
  Encoded out;
  try {
    out.bands.resize(plan.band_count);
    if (plan.band_count == 1) {
      Scratch scratch;
      encode_band(plan, source, 0, scratch, out.bands[0]);
    } else {
      tbb::enumerable_thread_specific<Scratch> scratch;
      // Isolated from the work around it: a caller that cancels its other jobs must not get back
      // a file whose bands were never compressed.
      tbb::task_group_context whole(tbb::task_group_context::isolated);
      tbb::parallel_for(
          tbb::blocked_range<std::size_t>(0, plan.band_count, 1),
          [&](const tbb::blocked_range<std::size_t>& r) {
            Scratch& local = scratch.local();
            for (std::size_t i = r.begin(); i != r.end(); ++i) encode_band(plan, source, i, local, out.bands[i]);
          },
          tbb::auto_partitioner(), whole);
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error("out of memory compressing the image"));
  }
  if (std::any_of(out.bands.begin(), out.bands.end(), [](const Band& b) { return b.failed; })) {
    return std::unexpected(Error("zlib failed to compress the image"));
  }

  uLong adler = out.bands[0].adler;
  for (std::size_t i = 1; i < out.bands.size(); ++i) {
    adler = adler32_combine(adler, out.bands[i].adler, static_cast<z_off_t>(out.bands[i].filtered_size));
  }
  append_trailer(out.bands.back(), adler);
  out.head = head_of(image.width, image.height, texts);
  for (const Band& band : out.bands) out.frames.push_back(frames_of(band));
  return out;
}

// Writes every span to `fd`, retrying interrupted and partial writes; 0 or the errno value.
int write_spans(int fd, const std::vector<std::span<const std::uint8_t>>& spans) {
#ifdef IOV_MAX
  constexpr std::size_t BATCH = IOV_MAX;
#else
  constexpr std::size_t BATCH = 1024;
#endif
  std::vector<iovec> iov;
  iov.reserve(spans.size());
  for (std::span<const std::uint8_t> s : spans) {
    if (!s.empty()) iov.push_back(iovec{const_cast<std::uint8_t*>(s.data()), s.size()});
  }
  std::size_t i = 0;
  while (i < iov.size()) {
    ssize_t n = ::writev(fd, &iov[i], static_cast<int>(std::min(iov.size() - i, BATCH)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    auto left = static_cast<std::size_t>(n);
    while (left > 0) {
      if (left >= iov[i].iov_len) {
        left -= iov[i].iov_len;
        ++i;
      } else {
        iov[i].iov_base = static_cast<std::uint8_t*>(iov[i].iov_base) + left;
        iov[i].iov_len -= left;
        left = 0;
      }
    }
  }
  return 0;
}

}  // namespace

void append_chunk(std::string& out, std::string_view type, std::string_view data) {
  append_u32(out, static_cast<std::uint32_t>(data.size()));
  out += type;
  out += data;
  append_u32(out, crc_of(type, reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

void append_text_chunk(std::string& out, const Text& text) {
  std::string data = text.keyword;
  data += '\0';
  switch (text.kind) {
    case TextKind::Latin1:
      data += text.text;
      append_chunk(out, "tEXt", data);
      return;
    case TextKind::Compressed: {
      data += '\0';  // compression method: deflate
      uLongf size = compressBound(text.text.size());
      std::string packed(size, '\0');
      if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, bytes_of(text.text), text.text.size(), 9) != Z_OK) {
        throw std::bad_alloc();
      }
      data.append(packed.data(), size);
      append_chunk(out, "zTXt", data);
      return;
    }
    case TextKind::Unicode:
      data += std::string_view("\0\0\0\0", 4);  // not compressed, method, no language, no translation
      data += text.text;
      append_chunk(out, "iTXt", data);
      return;
  }
}

std::expected<std::string, Error> encode(const image::Image& image, std::span<const Text> texts,
                                         const EncodeOptions& options) {
  TESSMAP_ASSIGN_OR_RETURN(const Encoded parts, encode_parts(image, texts, options));
  std::string out;
  for (std::span<const std::uint8_t> s : parts.spans()) out.append(reinterpret_cast<const char*>(s.data()), s.size());
  return out;
}

struct BandWriter::State {
  support::io::AtomicFile* file;
  EncodeOptions options;
  Plan plan;
  tbb::enumerable_thread_specific<Scratch> scratch;
  uLong adler = 1;
  std::size_t next = 0;
  bool broken = false;

  State(support::io::AtomicFile& f, const EncodeOptions& o, const Plan& p)
      : file(&f),
        options(o),
        plan{.width = p.width,
             .height = p.height,
             .options = options,
             .rows_per_band = p.rows_per_band,
             .band_count = p.band_count,
             .zlib_header = p.zlib_header} {}
};

BandWriter::BandWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
BandWriter::BandWriter(BandWriter&&) noexcept = default;
BandWriter& BandWriter::operator=(BandWriter&&) noexcept = default;
BandWriter::~BandWriter() = default;

std::expected<BandWriter, Error> BandWriter::start(support::io::AtomicFile& file, std::uint32_t width,
                                                   std::uint32_t height, std::span<const Text> texts,
                                                   const EncodeOptions& options) {
  if (options.dictionary) return std::unexpected(Error("a PNG file written band by band takes no dictionary"));
  TESSMAP_ASSIGN_OR_RETURN(const Plan plan, plan_of(width, height, options));
  const std::string head = head_of(width, height, texts);
  const std::vector<std::span<const std::uint8_t>> spans{
      std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size())};
  if (int code = write_spans(file.fd(), spans); code != 0)
    return std::unexpected(Error(support::IoError::from_errno(code)));
  return BandWriter(std::make_unique<State>(file, options, plan));
}

std::size_t BandWriter::band_count() const { return state_->plan.band_count; }
std::uint32_t BandWriter::band_begin(std::size_t band) const { return state_->plan.band_begin(band); }
std::uint32_t BandWriter::band_end(std::size_t band) const { return state_->plan.band_end(band); }

std::expected<CompressedBand, Error> BandWriter::compress(std::size_t band, const std::uint8_t* rows,
                                                          const std::uint8_t* above) const {
  const Plan& plan = state_->plan;
  CompressedBand out;
  out.index = band;
  try {
    encode_band(plan, RowSource(rows, plan.stride(), plan.band_begin(band), above), band, state_->scratch.local(), out);
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error("out of memory compressing the image"));
  }
  if (out.failed) return std::unexpected(Error("zlib failed to compress the image"));
  return out;
}

std::expected<void, Error> BandWriter::write(CompressedBand band) {
  State& state = *state_;
  if (band.index != state.next) support::fatal("PNG bands written out of order");
  if (state.broken) return std::unexpected(Error("an earlier band of the file failed to be written"));
  state.adler =
      state.next == 0 ? band.adler : adler32_combine(state.adler, band.adler, static_cast<z_off_t>(band.filtered_size));
  const bool last = ++state.next == state.plan.band_count;
  if (last) append_trailer(band, state.adler);
  const std::vector<std::array<std::uint8_t, 12>> frames = frames_of(band);
  std::vector<std::span<const std::uint8_t>> spans;
  append_band_spans(band, frames, spans);
  if (last) spans.emplace_back(IEND_CHUNK.data(), IEND_CHUNK.size());
  if (int code = write_spans(state.file->fd(), spans); code != 0) {
    state.broken = true;
    return std::unexpected(Error(support::IoError::from_errno(code)));
  }
  if (last) TESSMAP_RETURN_IF_ERROR(state.file->close());
  return {};
}

std::expected<void, Error> write_into(const image::Image& image, support::io::AtomicFile& file,
                                      std::span<const Text> texts, const EncodeOptions& options) {
  TESSMAP_ASSIGN_OR_RETURN(const Encoded parts, encode_parts(image, texts, options));
  if (int code = write_spans(file.fd(), parts.spans()); code != 0)
    return std::unexpected(Error(support::IoError::from_errno(code)));
  TESSMAP_RETURN_IF_ERROR(file.close());
  return {};
}

std::expected<void, Error> write_file(const image::Image& image, const std::filesystem::path& path,
                                      std::span<const Text> texts, const EncodeOptions& options) {
  // Encoded before the file is made, so that a failed encode leaves nothing behind.
  TESSMAP_ASSIGN_OR_RETURN(const Encoded parts, encode_parts(image, texts, options));
  TESSMAP_ASSIGN_OR_RETURN(support::io::AtomicFile file, support::io::AtomicFile::create(path));
  if (int code = write_spans(file.fd(), parts.spans()); code != 0)
    return std::unexpected(Error(support::IoError::from_errno(code)));
  TESSMAP_RETURN_IF_ERROR(file.commit());
  return {};
}

}  // namespace tessmap::png
