/*
 * Checks PNG decoding and encoding against files built by the fixture helpers and against zlib and
 * libspng called directly. The decode tests turn a PngSpec into a file, run it through decode and
 * compare pixels, texts or the error. The encode tests draw a repeatable image with test_image,
 * and expect_round_trip takes the result apart without going through decode, so a mistake shared
 * by reader and writer cannot hide. The band writer and threading tests compare whole files byte
 * for byte, with encode's output as the reference. Two of the file tests briefly change
 * process-wide state (the umask, the file size limit, a signal handler) and put it back.
 */
#include "tessmap/png.hpp"

#include <gtest/gtest.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <spng.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tessmap/dmi.hpp"
#include "tessmap/test_helpers.hpp"
#include "testing/png_fixture.hpp"

namespace tessmap::png {
namespace {

using test_support::PngSpec;

// Takes ints so that the tables can mix decimal and hex values up to 255 without casts; each value
// is narrowed to a byte as the vector is filled.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) { return {values.begin(), values.end()}; }

// Each case pairs stored samples with the RGBA they must become. Narrow grey samples are scaled to
// the full range (4-bit 0x5 becomes 0x55), 16-bit ones come down to 8 bits (0x2222 becomes 0x22),
// and palette entries beyond the end of the tRNS data stay opaque: with two alpha bytes, index 2
// gets 0xFF. A tRNS colour key makes only the exactly matching pixel transparent.
TEST(PngDecode, EveryColourTypeBecomesRgba) {
  struct Case {
    std::string_view what;
    PngSpec spec;
    std::vector<std::uint8_t> rgba;
  } cases[] = {
      {.what = "RGBA 8",
       .spec = {.width = 2, .height = 1, .samples = {1, 2, 3, 4, 250, 251, 252, 253}},
       .rgba = bytes({1, 2, 3, 4, 250, 251, 252, 253})},
      {.what = "palette 8 with tRNS",
       .spec = {.width = 3,
                .height = 1,
                .colour_type = 3,
                .samples = {2, 0, 1},
                .palette = std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9),
                .transparency = std::string("\x00\x7f", 2)},
       .rgba = bytes({0x70, 0x80, 0x90, 0xFF, 0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x7F})},
      {.what = "palette 2-bit, a row ending inside a byte",
       .spec = {.width = 3,
                .height = 2,
                .bit_depth = 2,
                .colour_type = 3,
                .samples = {0, 1, 1, 1, 0, 0},
                .palette = std::string("\x01\x02\x03\xfd\xfe\xff", 6)},
       .rgba = bytes({1,   2,   3,   255, 253, 254, 255, 255, 253, 254, 255, 255,  //
                      253, 254, 255, 255, 1,   2,   3,   255, 1,   2,   3,   255})},
      {.what = "grey 1-bit",
       .spec = {.width = 3, .height = 1, .bit_depth = 1, .colour_type = 0, .samples = {1, 0, 1}},
       .rgba = bytes({255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255})},
      {.what = "grey 4-bit",
       .spec = {.width = 2, .height = 1, .bit_depth = 4, .colour_type = 0, .samples = {0x5, 0xF}},
       .rgba = bytes({0x55, 0x55, 0x55, 255, 255, 255, 255, 255})},
      {.what = "grey 16-bit",
       .spec = {.width = 1, .height = 1, .bit_depth = 16, .colour_type = 0, .samples = {0xABAB}},
       .rgba = bytes({0xAB, 0xAB, 0xAB, 255})},
      {.what = "grey with a tRNS key",
       .spec =
           {.width = 2, .height = 1, .colour_type = 0, .samples = {9, 10}, .transparency = std::string("\x00\x09", 2)},
       .rgba = bytes({9, 9, 9, 0, 10, 10, 10, 255})},
      {.what = "grey and alpha 8",
       .spec = {.width = 1, .height = 1, .colour_type = 4, .samples = {200, 100}},
       .rgba = bytes({200, 200, 200, 100})},
      {.what = "RGB 8 with a tRNS key",
       .spec = {.width = 2,
                .height = 1,
                .colour_type = 2,
                .samples = {1, 2, 3, 4, 5, 6},
                .transparency = std::string("\x00\x04\x00\x05\x00\x06", 6)},
       .rgba = bytes({1, 2, 3, 255, 4, 5, 6, 0})},
      {.what = "RGBA 16",
       .spec = {.width = 1, .height = 1, .bit_depth = 16, .samples = {0x1111, 0x2222, 0xEEEE, 0x8080}},
       .rgba = bytes({0x11, 0x22, 0xEE, 0x80})},
  };
  // The case name goes into every message because the cases share these lines. A failed ASSERT
  // ends the whole test, since there is no image left to look at, while a failed EXPECT lets the
  // later cases run.
  for (const Case& c : cases) {
    auto decoded = decode(test_support::make_png(c.spec), dmi::MAX_ICON_SHEET_BYTES);
    ASSERT_TRUE(decoded.has_value()) << c.what << ": " << decoded.error().text();
    EXPECT_EQ(decoded->image.width, c.spec.width) << c.what;
    EXPECT_EQ(decoded->image.height, c.spec.height) << c.what;
    EXPECT_EQ(decoded->image.rgba, c.rgba) << c.what;
  }
}

// Adam7's second pass starts at column 4 and its third at row 4, so a 3 x 2 image has no pixels in
// either, and a 1 x 1 image has pixels in the first pass only. Such empty passes take no bytes in
// the file, which a reader must allow for.
TEST(PngDecode, InterlacedImages) {
  // Sizes where every Adam7 pass has pixels, and where some passes are empty.
  for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{9, 9}, {3, 2}, {1, 1}}) {
    PngSpec rgba{.width = w, .height = h, .interlaced = true};
    PngSpec grey{.width = w, .height = h, .bit_depth = 4, .colour_type = 0, .interlaced = true};
    std::vector<std::uint8_t> expected_rgba, expected_grey;
    for (std::uint32_t i = 0; i < w * h; ++i) {
      // Four channels that move differently with the pixel index, so that swapped channels or
      // misplaced pixels show. The largest index is 80 (9 x 9), giving 80, 240, 175 and 208, so
      // the casts to a byte lose nothing.
      for (std::uint16_t c : {i, i * 3u, 255 - i, 128 + i}) {
        rgba.samples.push_back(static_cast<std::uint8_t>(c));
        expected_rgba.push_back(static_cast<std::uint8_t>(c));
      }
      grey.samples.push_back(static_cast<std::uint16_t>(i % 16));
      // Multiplying by 0x11 repeats the 4-bit value in both halves of the byte, which maps 0..15
      // onto 0..255 exactly: 5 becomes 0x55 and 15 becomes 0xFF.
      auto g = static_cast<std::uint8_t>((i % 16) * 0x11);
      expected_grey.insert(expected_grey.end(), {g, g, g, 255});
    }
    for (auto [spec, expected] : {std::pair{&rgba, &expected_rgba}, {&grey, &expected_grey}}) {
      auto decoded = decode(test_support::make_png(*spec), dmi::MAX_ICON_SHEET_BYTES);
      ASSERT_TRUE(decoded.has_value()) << w << "x" << h << ": " << decoded.error().text();
      EXPECT_EQ(decoded->image.rgba, *expected) << w << "x" << h << " colour type " << int(spec->colour_type);
    }
  }
}

// The iTXt chunk must vanish without disturbing its neighbours, and the chunks after the image
// data must still be found, which works because decode asks for the texts only after the pixels
// are read. The byte 0xE9 is Latin-1 and not valid UTF-8 by itself, so the comparison also shows
// that text bytes come through unconverted.
TEST(PngDecode, TextChunksInFileOrderWithoutItxt) {
  PngSpec spec{.width = 1, .height = 1, .samples = {0, 0, 0, 0}};
  spec.texts_before = {{TextKind::Latin1, "Title", "one"},
                       {TextKind::Unicode, "Description", "skipped"},
                       {TextKind::Compressed, "Description", "two"}};
  spec.texts_after = {{TextKind::Latin1, "Comment", "three\xE9"}, {TextKind::Compressed, "Late", "four"}};
  auto decoded = decode(test_support::make_png(spec), dmi::MAX_ICON_SHEET_BYTES);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
  std::vector<Text> expected = {{TextKind::Latin1, "Title", "one"},
                                {TextKind::Compressed, "Description", "two"},
                                {TextKind::Latin1, "Comment", "three\xE9"},
                                {TextKind::Compressed, "Late", "four"}};
  EXPECT_EQ(decoded->texts, expected);
}

// The two header cases hit different checks. 9000 x 9000 pixels need 324,000,000 bytes, above the
// 268,435,456 allowed. 4096 x 4096 need only 67,108,864 and pass that limit, but decode then works
// out 16777216 / 8256 = 2032, times 32 bits per pixel = 65024 bytes as the least the file must
// hold, and this one is far shorter.
TEST(PngDecode, RefusedFiles) {
  std::string good = test_support::rgba_png(2, 2, std::vector<std::uint8_t>(16, 7));
  struct Case {
    std::string_view what;
    std::string file;
    std::uint64_t limit;
    std::string error;
  } cases[] = {
      {.what = "not a PNG", .file = "GIF89a", .limit = dmi::MAX_ICON_SHEET_BYTES, .error = "bad PNG: "},
      {.what = "empty", .file = "", .limit = dmi::MAX_ICON_SHEET_BYTES, .error = "bad PNG: "},
      {.what = "truncated in the image data",
       .file = good.substr(0, good.size() - 20),
       .limit = dmi::MAX_ICON_SHEET_BYTES,
       .error = "bad PNG: "},
      {.what = "no end after the image data",
       .file =
           [] {
             std::string f = test_support::make_png({.width = 1,
                                                     .height = 1,
                                                     .samples = {1, 2, 3, 4},
                                                     .texts_after = {{TextKind::Latin1, "Description", "x"}}});
             // IEND has no data, so it is 12 bytes: length, type and CRC at four each. Without
             // them the file stops right after the text chunk, with all its pixels present, and
             // must still be refused.
             return f.substr(0, f.size() - 12);
           }(),
       .limit = dmi::MAX_ICON_SHEET_BYTES,
       .error = "bad PNG: "},
      // 17 MiB of text from a few kilobytes of file: more than the decoder may hold beside the image.
      {.what = "zTXt beyond the ancillary limit",
       .file = test_support::rgba_png(2, 2, std::vector<std::uint8_t>(16, 7),
                                      {{TextKind::Compressed, "Description", std::string(std::size_t{17} << 20, 'a')}}),
       .limit = dmi::MAX_ICON_SHEET_BYTES,
       .error = "bad PNG: reached chunk/cache limits"},
      {.what = "larger than the limit",
       .file = test_support::with_header_size(good, 9000, 9000),
       .limit = dmi::MAX_ICON_SHEET_BYTES,
       .error = "image of 9000 x 9000 pixels is larger than the limit of 256 MiB"},
      // A header that promises far more pixels than a few dozen bytes of image data can hold.
      {.what = "header beyond what the data can hold",
       .file = test_support::with_header_size(good, 4096, 4096),
       .limit = dmi::MAX_ICON_SHEET_BYTES,
       .error = "file too short for an image of 4096 x 4096 pixels"},
  };
  for (const Case& c : cases) {
    // Errors are compared by their beginning, because for several cases the words after "bad PNG:
    // " are libspng's own and not fixed here.
    auto decoded = decode(c.file, c.limit);
    ASSERT_FALSE(decoded.has_value()) << c.what;
    EXPECT_TRUE(decoded.error().text().starts_with(c.error)) << c.what << ": " << decoded.error().text();
  }
}

// ----- Writing -------------------------------------------------------------------------------

// An image whose rows differ, with flat runs and noise, so that every filter has work to do.
image::Image test_image(std::uint32_t w, std::uint32_t h) {
  // The noise is seeded from the size alone, so the same size gives the same image on every call;
  // tests that encode twice or compare two writers depend on that.
  image::Image image(w, h);
  std::uint32_t seed = w * 31 + h;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = image.row(y).data() + std::size_t{x} * 4;
      // The generator steps for flat pixels too, and wraps around in unsigned arithmetic. The
      // noise is taken from its upper bits, since the low bits of such a generator repeat after
      // short periods.
      seed = seed * 1103515245u + 12345u;
      // Cuts the image into 8 x 8 cells and makes every third one flat, in diagonal stripes: cell
      // (0,0) is flat, as are (3,0) and (2,1). Flat fixes the first and last channel only; the
      // second still climbs by 7 a pixel and the third by 3 a row.
      bool flat = (x / 8 + y / 8) % 3 == 0;
      p[0] = flat ? 10 : static_cast<std::uint8_t>(seed >> 24);
      p[1] = static_cast<std::uint8_t>(x * 7 + y);
      p[2] = static_cast<std::uint8_t>(y * 3);
      p[3] = flat ? 255 : static_cast<std::uint8_t>(seed >> 16);
    }
  }
  return image;
}

// Decodes with libspng directly (checking the Adler-32 too) and walks the chunks.
void expect_round_trip(const image::Image& image, const std::string& file, std::string_view what) {
  // The image must have been encoded without text chunks, since everything between IHDR and IEND
  // is expected to be IDAT. An ASSERT that fails in here leaves this helper only, and the calling
  // test goes on with its next case.
  auto chunks = test_support::chunks_of(file);
  ASSERT_TRUE(chunks.has_value()) << what << ": bad chunk framing or CRC";
  // IHDR, at least one IDAT and IEND. It has to be an ASSERT because front() and back() below need
  // a chunk to exist.
  ASSERT_GE(chunks->size(), 3u) << what;
  EXPECT_EQ(chunks->front().type, "IHDR") << what;
  EXPECT_EQ(chunks->front().data, test_support::ihdr_data(image.width, image.height)) << what;
  EXPECT_EQ(chunks->back().type, "IEND") << what;
  std::string idat;
  for (std::size_t i = 1; i + 1 < chunks->size(); ++i) {
    EXPECT_EQ((*chunks)[i].type, "IDAT") << what << " chunk " << i;
    // The last piece of the last band also carries the stream's 4-byte Adler-32 trailer, so one
    // chunk may exceed IDAT_MAX_BYTES by that much.
    EXPECT_LE((*chunks)[i].data.size(), (std::size_t{1} << 20) + 4) << what << " chunk " << i;
    idat += (*chunks)[i].data;
  }
  // One zlib stream: inflated whole, it ends exactly at the end of the data.
  std::string raw(image.height * (image.stride() + 1) + 1, '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes inflated. The buffer
  // has one byte more than the rows with their filter bytes need: 33 x 17 pixels make 17 * 133 =
  // 2261 bytes in a buffer of 2262, so a stream one byte too long shows up as a wrong size.
  uLongf raw_size = raw.size();
  // Goes in as the input length and comes back as the bytes consumed; a smaller result would mean
  // data left over after the end of the stream.
  uLong used = idat.size();
  EXPECT_EQ(
      uncompress2(reinterpret_cast<Bytef*>(raw.data()), &raw_size, reinterpret_cast<const Bytef*>(idat.data()), &used),
      Z_OK)
      << what;
  EXPECT_EQ(used, idat.size()) << what;
  EXPECT_EQ(raw_size, raw.size() - 1) << what;

  // The filters are undone here by libspng, which the inflate above does not do: that step proves
  // only the stream and its length, this one the pixels.
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  spng_set_png_buffer(ctx.get(), file.data(), file.size());
  std::vector<std::uint8_t> pixels(image.rgba.size());
  ASSERT_EQ(spng_decode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_RGBA8, 0), 0) << what;
  EXPECT_TRUE(pixels == image.rgba) << what;
}

TEST(PngEncode, RoundTripOfEverySize) {
  struct Case {
    std::string_view what;
    std::uint32_t width, height;
  } cases[] = {
      {.what = "one pixel", .width = 1, .height = 1},
      {.what = "one column", .width = 1, .height = 300},
      {.what = "one row", .width = 301, .height = 1},
      {.what = "odd sizes", .width = 33, .height = 17},
      // 4.2 MB of filtered rows: five bands at the default band size.
      {.what = "several bands", .width = 1025, .height = 1024},
  };
  for (const Case& c : cases) {
    image::Image image = test_image(c.width, c.height);
    auto file = encode(image);
    ASSERT_TRUE(file.has_value()) << c.what << ": " << file.error().text();
    expect_round_trip(image, *file, c.what);
  }
}

// Runs 216 files: six filters, three band sizes, dictionary on and off, and six compressor
// settings. A filtered row is 37 * 4 + 1 = 149 bytes, so a band size of 1 gives a band for each
// row, and 1 MiB takes all 9536 bytes in one band.
TEST(PngEncode, RoundTripOfEverySetting) {
  // Bands of one to a few rows, so that dictionaries reach back over several bands.
  image::Image image = test_image(37, 64);
  for (Filter filter : {Filter::None, Filter::Sub, Filter::Up, Filter::Average, Filter::Paeth, Filter::Adaptive}) {
    for (std::size_t band_bytes : {std::size_t{1}, std::size_t{400}, std::size_t{1} << 20}) {
      for (bool dictionary : {false, true}) {
        // Our deflater once, zlib's at each level and strategy.
        const EncodeOptions fast{.filter = filter, .band_bytes = band_bytes, .dictionary = dictionary};
        std::vector<EncodeOptions> settings = {fast};
        // These make zlib emit very different blocks: level 0 stores the bytes uncompressed, Z_RLE
        // matches only at distance one, and Z_FILTERED leans towards Huffman coding over short
        // matches. The bands' pieces must join into one valid stream in each case.
        for (auto [level, strategy] : {std::pair{1, Z_DEFAULT_STRATEGY},
                                       {6, Z_DEFAULT_STRATEGY},
                                       {9, Z_FILTERED},
                                       {3, Z_RLE},
                                       {0, Z_DEFAULT_STRATEGY}}) {
          settings.push_back(EncodeOptions{.deflater = Deflater::Zlib,
                                           .level = level,
                                           .filter = filter,
                                           .strategy = strategy,
                                           .band_bytes = band_bytes,
                                           .dictionary = dictionary});
        }
        for (const EncodeOptions& options : settings) {
          std::string what = "filter " + std::to_string(int(filter)) + " band " + std::to_string(band_bytes) +
                             " dictionary " + std::to_string(dictionary) + " deflater " +
                             std::to_string(int(options.deflater)) + " level " + std::to_string(options.level) +
                             " strategy " + std::to_string(options.strategy);
          auto file = encode(image, {}, options);
          ASSERT_TRUE(file.has_value()) << what << ": " << file.error().text();
          expect_round_trip(image, *file, what);
        }
      }
    }
  }
}

// An encode inside work that is being cancelled still compresses every band.
TEST(PngEncode, ACancelledCallerGetsTheWholeFile) {
  image::Image image = test_image(300, 700);
  EncodeOptions options{.band_bytes = 5000};
  auto expected = encode(image, {}, options);
  std::expected<std::string, Error> got;
  tbb::task_arena(4).execute([&] {
    tbb::task_group_context outer;
    tbb::parallel_for(
        0, 1,
        [&](int) {
          // Cancelled before encode starts. TBB binds a nested parallel loop to the context it
          // runs in by default and passes the cancellation down, so a loop in encode without an
          // isolated context would skip bands and leave the file incomplete.
          outer.cancel_group_execution();
          got = encode(image, {}, options);
        },
        outer);
  });
  // A default-constructed std::expected holds an empty string and counts as a value, so this check
  // alone does not show that the body ran; the comparison below does.
  ASSERT_TRUE(expected.has_value() && got.has_value());
  EXPECT_TRUE(*expected == *got);
}

// A file written band by band, each band's rows handed over alone, is byte for byte the file of
// the whole image, whatever the filter, the deflater and the bands' size.
TEST(PngBandWriter, WritesTheFileOfTheWholeImage) {
  struct Case {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    EncodeOptions options;
  };
  const Case cases[] = {
      {.name = "defaults, one band", .width = 40, .height = 30, .options = {}},
      {.name = "defaults, many bands", .width = 300, .height = 700, .options = {.band_bytes = 5000}},
      {.name = "a band a row", .width = 17, .height = 9, .options = {.band_bytes = 1}},
      {.name = "up filter reads the row above each band",
       .width = 120,
       .height = 95,
       .options = {.filter = Filter::Up, .band_bytes = 2000}},
      {.name = "paeth and zlib",
       .width = 64,
       .height = 77,
       .options = {.deflater = Deflater::Zlib, .filter = Filter::Paeth, .band_bytes = 3000}},
      {.name = "adaptive", .width = 50, .height = 60, .options = {.filter = Filter::Adaptive, .band_bytes = 1500}},
  };
  for (const Case& c : cases) {
    const image::Image image = test_image(c.width, c.height);
    const std::vector<Text> texts{{.kind = TextKind::Latin1, .keyword = "Description", .text = "a band"}};
    auto whole = encode(image, texts, c.options);
    ASSERT_TRUE(whole.has_value()) << c.name;

    test::ScratchDir dir;
    auto file = support::io::AtomicFile::create(dir.path() / "banded.png");
    ASSERT_TRUE(file.has_value()) << c.name;
    // The writer is given the file by reference and write() takes no file, so the file must
    // outlive the writer.
    auto writer = BandWriter::start(*file, c.width, c.height, texts, c.options);
    ASSERT_TRUE(writer.has_value()) << c.name << ": " << writer.error().text();
    // Compressing could happen in any order or on several threads, but writes must go from band 0
    // upwards, so the plain loop does both in turn.
    for (std::size_t b = 0; b < writer->band_count(); ++b) {
      // Only the band's rows, copied out, and the row above it.
      const std::uint32_t begin = writer->band_begin(b);
      // The end is found from the band's last row plus one stride. Asking for the row at band_end
      // would be out of range for the last band, where it equals the image's height.
      const std::vector<std::uint8_t> rows(image.row(begin).data(),
                                           image.row(writer->band_end(b) - 1).data() + image.stride());
      const std::vector<std::uint8_t> above =
          begin == 0 ? std::vector<std::uint8_t>{}
                     : std::vector<std::uint8_t>(image.row(begin - 1).begin(), image.row(begin - 1).end());
      // The first band has no row above it, which the writer expects as a null pointer. The copies
      // die at the end of each turn, so the writer cannot get by on rows of earlier bands.
      auto band = writer->compress(b, rows.data(), above.empty() ? nullptr : above.data());
      ASSERT_TRUE(band.has_value()) << c.name;
      ASSERT_TRUE(writer->write(std::move(*band)).has_value()) << c.name;
    }
    // Writing the last band has completed and closed the file; the commit is what puts it under
    // its final name, so it can be read back only after this.
    ASSERT_TRUE(file->commit().has_value()) << c.name;
    std::ifstream in(dir.path() / "banded.png", std::ios::binary);
    const std::string banded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(banded == *whole) << c.name;
  }
  test::ScratchDir dir;
  auto file = support::io::AtomicFile::create(dir.path() / "x.png");
  ASSERT_TRUE(file.has_value());
  EXPECT_FALSE(BandWriter::start(*file, 4, 4, {}, {.dictionary = true}).has_value())
      << "a dictionary reads the rows before a band, which are gone";
  EXPECT_FALSE(BandWriter::start(*file, 0, 4).has_value());
}

// Where the bands are cut depends on the image and the options, not on the number of threads, and
// the pieces are joined in band order, so a single-threaded arena must give identical bytes.
TEST(PngEncode, OneWorkerGivesTheSameFile) {
  image::Image image = test_image(300, 700);
  EncodeOptions options{.band_bytes = 5000};
  auto many = encode(image, {}, options);
  std::expected<std::string, Error> one;
  tbb::task_arena(1).execute([&] { one = encode(image, {}, options); });
  ASSERT_TRUE(many.has_value() && one.has_value());
  EXPECT_TRUE(*many == *one);
}

TEST(PngEncode, TextChunksComeBeforeTheImageData) {
  image::Image image = test_image(3, 2);
  // Neither text is iTXt, which decode would leave out, so the decoded list can be compared with
  // this one as a whole. The differing kinds also show that each is written as its own chunk type
  // and in the order given.
  std::vector<Text> texts = {{TextKind::Compressed, "Description", "# BEGIN DMI\n"}, {TextKind::Latin1, "A", "b"}};
  auto file = encode(image, texts);
  ASSERT_TRUE(file.has_value());
  auto chunks = test_support::chunks_of(*file);
  ASSERT_TRUE(chunks.has_value());
  std::vector<std::string> types;
  for (const test_support::Chunk& c : *chunks) types.push_back(c.type);
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "zTXt", "tEXt", "IDAT", "IEND"}));
  auto decoded = decode(*file, dmi::MAX_ICON_SHEET_BYTES);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->texts, texts);
  EXPECT_TRUE(decoded->image == image);
}

TEST(PngEncode, EmptyImagesAreRefused) {
  // One zero dimension is enough for a refusal. It comes back as an error value, not as a file
  // with a header and no rows.
  for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{0, 0}, {0, 5}, {5, 0}}) {
    auto file = encode(image::Image(w, h));
    ASSERT_FALSE(file.has_value()) << w << "x" << h;
    EXPECT_EQ(file.error().text(), "an image without pixels cannot be written as PNG");
  }
}

TEST(PngWriteFile, ReplacesAnExistingFile) {
  test::ScratchDir dir;
  // The old file is far longer than the new one (20 x 10 pixels are 800 bytes raw), so writing
  // over it in place without truncating would leave a tail of x and fail the comparison.
  std::filesystem::path path = dir.write("out.png", std::string(100000, 'x'));
  image::Image image = test_image(20, 10);
  ASSERT_TRUE(write_file(image, path).has_value());
  std::ifstream in(path, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(written == *encode(image));
  expect_round_trip(image, written, "to_file");

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // With the common umask 022 this expects 0666 & ~0022 = 0644. A temporary file left at mode
  // 0600, as mkstemp creates them, would fail here after the rename.
  EXPECT_EQ(
      st.st_mode & 0777, 0666u &
                             ~[] {
                               // The umask can be read only by setting it, so it is set to 0 and
                               // restored at once. It belongs to the whole process: a file created
                               // by another thread in between would get the wrong mode.
                               mode_t mask = ::umask(0);
                               ::umask(mask);
                               return mask;
                             }())
      << "created files are created with mode 0666 less the umask";
}

// The messages carry the system's error text and number, 2 for ENOENT and 21 for EISDIR as on
// Linux, so the cause must survive all the way from the failing call to the caller.
TEST(PngWriteFile, FailuresAreErrors) {
  test::ScratchDir dir;
  image::Image image = test_image(2, 2);
  auto missing = write_file(image, dir.path() / "no-such-dir" / "out.png");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
  auto directory = write_file(image, dir.path());
  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ(directory.error().text(), "Is a directory (os error 21)");
}

// A write that fails part way (a full disk, here the size limit of the process's files) is an
// error, and leaves neither a part of the image under its final name nor a temporary file.
TEST(PngWriteFile, AFailedWriteLeavesNothingBehind) {
  test::ScratchDir dir;
  const std::filesystem::path path = dir.write("out.png", "old");
  const image::Image image = test_image(300, 300);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges.
  small.rlim_cur = 1000;
  // Writing past the limit raises SIGXFSZ, which by default kills the process. With the signal
  // ignored, the write fails with EFBIG instead and write_file can report it.
  auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // No assertion stands between lowering the limit and restoring it: an early return would leave
  // the rest of the test program unable to write files beyond 1000 bytes. The 300 x 300 image has
  // enough noise to compress to much more than that.
  auto full = write_file(image, path);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_FALSE(full.has_value()) << "a full disk is never a success";
  EXPECT_EQ(full.error().text(), "File too large (os error 27)");
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old");
  // The single entry left is out.png itself, so the temporary file has been removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace tessmap::png
