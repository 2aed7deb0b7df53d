// Rendering one rectangle of a level: which tiles and sprites are drawn, in what order, where,
// with which frame, and how their pixels blend.

#include "tessmap/minimap.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap::minimap {
namespace {

using quillet::dmi::Dirs;
using sprite::Layer;
using test::flat;
using test::Pixel;
using test::pixel;

// A frame whose western half is `west` and eastern half `east`.
image::Image halves(Pixel west, Pixel east) {
  image::Image image(32, 32);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const Pixel& p = x < 16 ? west : east;
      std::copy(p.begin(), p.end(), image.row(y).begin() + x * 4);
    }
  }
  return image;
}

constexpr Pixel RED{200, 0, 0, 255};
constexpr Pixel HALF_BLUE{0, 0, 255, 128};
constexpr Pixel WHITE{255, 255, 255, 255};
constexpr Pixel CLEAR{0, 0, 0, 0};

// The frame of direction i of the test states: red 10, 20, ... in the sheet's direction order.
Pixel dir_pixel(int base, int i) { return Pixel{static_cast<std::uint8_t>(base + 10 * i), 1, 1, 255}; }

class Render : public test::PassFixture {
 protected:
  void SetUp() override {
    std::vector<test_support::StateImages> states;
    states.push_back({"red", Dirs::One, {flat(32, 32, RED)}});
    states.push_back({"half", Dirs::One, {flat(32, 32, HALF_BLUE)}});
    states.push_back({"white", Dirs::One, {flat(32, 32, WHITE)}});
    states.push_back({"split", Dirs::One, {halves(Pixel{50, 0, 0, 255}, Pixel{0, 50, 0, 255})}});
    test_support::StateImages four{"dirs4", Dirs::Four, {}};
    for (int i = 0; i < 4; ++i) four.frames.push_back(flat(32, 32, dir_pixel(10, i)));
    states.push_back(four);
    test_support::StateImages eight{"dirs8", Dirs::Eight, {}};
    for (int i = 0; i < 8; ++i) eight.frames.push_back(flat(32, 32, dir_pixel(11, i)));
    states.push_back(eight);
    icon("icons/test.dmi", 32, 32, states);

    image::Image tall(32, 64);
    for (std::uint32_t y = 0; y < 64; ++y) {
      Pixel p = y < 32 ? Pixel{0, 255, 0, 255} : Pixel{0, 0, 255, 255};
      for (std::uint32_t x = 0; x < 32; ++x) std::copy(p.begin(), p.end(), tall.row(y).begin() + x * 4);
    }
    icon("icons/tall.dmi", 32, 64, {{"tall", Dirs::One, {tall}}});

    code(
        "/obj\n"
        "\ticon = 'icons/test.dmi'\n"
        "/obj/red\n\ticon_state = \"red\"\n"
        "/obj/half\n\ticon_state = \"half\"\n"
        "/obj/white\n\ticon_state = \"white\"\n"
        "/obj/split\n\ticon_state = \"split\"\n"
        "/obj/four\n\ticon_state = \"dirs4\"\n"
        "/obj/eight\n\ticon_state = \"dirs8\"\n"
        "/obj/tall\n\ticon = 'icons/tall.dmi'\n\ticon_state = \"tall\"\n"
        "/obj/missing\n\ticon_state = \"nope\"\n"
        "/obj/plain\n\ticon = null\n"
        "/obj/low\n\ticon_state = \"red\"\n\tlayer = 1\n");
  }

  // A level of 32 x 24 tiles, two objects a tile of every kind, tall ones reaching into the
  // tiles north: enough keys and rows for the render's parallel work to be cut into pieces.
  void busy_level() {
    std::string dictionary;
    const std::string keys = "abcdefghijklmnopqrstuvwxyzABCDEF";
    const char* types[] = {"red", "half", "white", "split", "four", "eight", "tall", "low"};
    for (std::size_t i = 0; i < keys.size(); ++i)
      dictionary += fmt::format("\"{}\" = (/obj/{},/obj/{})\n", keys[i], types[i % 8], types[(i / 8) % 8]);
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < 24; ++r) rows.push_back(keys.substr(r % 8) + keys.substr(0, r % 8));
    map_of(dictionary, rows);
  }
};

TEST_F(Render, RectanglesSelectTilesWithYFromTheSouth) {
  // Rows from the north: the southern row holds b (half blue) and a (red).
  map_of("\"a\" = (/obj/red)\n\"b\" = (/obj/white)\n\"c\" = (/obj/half)\n", {"ab", "ca"});
  image::Image one = render({0, 0}, {0, 0});
  EXPECT_EQ(one.width, 32u);
  EXPECT_EQ(one.height, 32u);
  EXPECT_EQ(pixel(one, 5, 5), HALF_BLUE);  // (0, 0) is the south-west tile: c

  image::Image north = render({1, 1}, {1, 1});
  EXPECT_EQ(pixel(north, 0, 0), WHITE);

  image::Image all = render_all();
  EXPECT_EQ(all.width, 64u);
  EXPECT_EQ(all.height, 64u);
  EXPECT_EQ(pixel(all, 0, 0), RED);
  EXPECT_EQ(pixel(all, 63, 0), WHITE);
  EXPECT_EQ(pixel(all, 0, 63), HALF_BLUE);
  EXPECT_EQ(pixel(all, 63, 63), RED);
}

// A render inside work that is being cancelled (render-many cancels the other files when one
// fails) still draws its whole image: its own parallel loops must not stop half done.
TEST_F(Render, ACancelledCallerGetsTheWholeImage) {
  busy_level();
  const image::Image expected = render_all();

  tbb::task_arena arena(4);
  image::Image got;
  arena.execute([&] {
    tbb::task_group_context outer;
    tbb::parallel_for(
        0, 1,
        [&](int) {
          outer.cancel_group_execution();
          got = render_all();
        },
        outer);
  });
  EXPECT_TRUE(got == expected);
}

// A level streamed band by band into its file gives the file of the whole image: bands that cut
// through tall sprites, groups of bands in flight, the rows above each band for the filters.
TEST_F(Render, AStreamedLevelIsTheFileOfTheWholeImage) {
  busy_level();
  struct Case {
    const char* name;
    TileXY min, max;
    png::EncodeOptions options;
    int threads;
  };
  const Case cases[] = {
      {.name = "one band", .min = {0, 0}, .max = {31, 23}, .options = {}, .threads = 1},
      {.name = "bands of 7 rows, one thread",
       .min = {0, 0},
       .max = {31, 23},
       .options = {.band_bytes = 7 * 4097},
       .threads = 1},
      {.name = "bands of 7 rows, four threads",
       .min = {0, 0},
       .max = {31, 23},
       .options = {.band_bytes = 7 * 4097},
       .threads = 4},
      {.name = "a band a row, filtered",
       .min = {3, 2},
       .max = {20, 9},
       .options = {.filter = png::Filter::Paeth, .band_bytes = 1},
       .threads = 3},
  };
  for (const Case& c : cases) {
    tbb::task_arena arena(c.threads);
    std::string whole;
    std::string streamed;
    arena.execute([&] {
      auto image = generate(context(c.min, c.max), icons);
      ASSERT_TRUE(image.has_value()) << c.name;
      whole = *png::encode(*image, {}, c.options);
      auto file = support::io::AtomicFile::create(dir.path() / "streamed.png");
      ASSERT_TRUE(file.has_value()) << c.name;
      RenderTimes times;
      auto done = render_png(context(c.min, c.max), icons, *file, times, c.options);
      ASSERT_TRUE(done.has_value()) << c.name << ": " << done.error().text();
      ASSERT_TRUE(file->commit().has_value()) << c.name;
    });
    std::ifstream in(dir.path() / "streamed.png", std::ios::binary);
    streamed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_TRUE(streamed == whole) << c.name;
  }
}

// The tile phase in pieces side by side gives the serial list, in the serial order.
TEST_F(Render, TilesBuiltSideBySideGiveTheSerialList) {
  busy_level();
  std::vector<PlacedSprite> serial;
  tbb::task_arena(1).execute([&] { serial = sprites(); });
  for (int threads : {2, 5}) {
    std::vector<PlacedSprite> parallel;
    tbb::task_arena(threads).execute([&] { parallel = sprites(); });
    ASSERT_EQ(parallel.size(), serial.size()) << threads;
    for (std::size_t i = 0; i < serial.size(); ++i) {
      EXPECT_TRUE(parallel[i].col == serial[i].col && parallel[i].row == serial[i].row &&
                  parallel[i].sprite == serial[i].sprite)
          << threads << " threads, sprite " << i;
    }
  }
}

TEST_F(Render, ARectangleOutsideTheLevelIsAnError) {
  map_of("\"a\" = (/obj/red)\n", {"aa", "aa"});
  for (auto [min, max] : {std::pair{TileXY{1, 0}, TileXY{0, 0}}, std::pair{TileXY{0, 1}, TileXY{0, 0}},
                          std::pair{TileXY{0, 0}, TileXY{2, 0}}, std::pair{TileXY{0, 0}, TileXY{0, 2}}}) {
    auto image = generate(context(min, max), icons);
    EXPECT_FALSE(image.has_value()) << min.x << "," << min.y << " " << max.x << "," << max.y;
  }
}

TEST_F(Render, SortedByPlaneAndLayerThenNorthernTilesThenAtomOrder) {
  // Equal layers keep the order of the tiles (north first) and of the atoms on a tile; the low
  // layer goes first of all.
  map_of("\"a\" = (/obj/red,/obj/white)\n\"b\" = (/obj/half,/obj/low)\n", {"b", "a"});
  auto list = render_list(context({0, 0}, {0, 1}));
  ASSERT_TRUE(list.has_value()) << list.error().text();
  std::vector<std::pair<std::uint32_t, std::string_view>> got;
  for (const PlacedSprite& p : *list) got.emplace_back(p.row, p.sprite.icon_state);
  EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::string_view>>{
                     {0, "red"}, {0, "half"}, {1, "red"}, {1, "white"}}));
  // The first is /obj/low (layer 1), drawn first.
  EXPECT_EQ((*list)[0].sprite.layer, (Layer{1, 0}));
}

TEST_F(Render, PlacementAndClipping) {
  struct Case {
    const char* name;
    const char* prefab;
    // Probes: (x, y) in a 2 x 2 render, the pixel expected.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, Pixel>> probes;
  };
  const Case cases[] = {
      {"a frame 40 pixels west of the westernmost column is gone",
       "/obj/split{pixel_x = -40}",
       {{0, 40, CLEAR}, {31, 40, CLEAR}, {40, 40, CLEAR}}},
      {"16 pixels west: its eastern half shows",
       "/obj/split{pixel_x = -16}",
       {{0, 40, Pixel{0, 50, 0, 255}}, {15, 40, Pixel{0, 50, 0, 255}}, {16, 40, CLEAR}}},
      {"8 pixels east and 4 north",
       "/obj/red{pixel_x = 8; pixel_y = 4}",
       {{7, 40, CLEAR},
        {8, 40, RED},
        {39, 40, RED},
        {40, 40, CLEAR},
        {8, 27, CLEAR},
        {8, 28, RED},
        {8, 59, RED},
        {8, 60, CLEAR}}},
      {"a tall frame reaches into the tile to the north",
       "/obj/tall",
       {{0, 0, Pixel{0, 255, 0, 255}}, {0, 31, Pixel{0, 255, 0, 255}}, {0, 32, Pixel{0, 0, 255, 255}}}},
  };
  for (const Case& c : cases) {
    // The object stands on the south-west tile of a 2 x 2 map.
    map_of(std::string("\"a\" = (") + c.prefab + ")\n\"e\" = ()\n", {"ee", "ae"});
    image::Image image = render_all();
    for (const auto& [x, y, expected] : c.probes)
      EXPECT_EQ(pixel(image, x, y), expected) << c.name << " at " << x << "," << y;
  }
  // A tall frame on the northernmost rendered row: only its lower half is drawn.
  map_of("\"a\" = (/obj/tall)\n", {"a"});
  image::Image top = render_all();
  EXPECT_EQ(pixel(top, 0, 0), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixel(top, 31, 31), (Pixel{0, 0, 255, 255}));
}

TEST_F(Render, DirectionsChooseFrames) {
  struct Case {
    const char* prefab;
    Pixel expected;
  };
  const Case cases[] = {
      {"/obj/four{dir = 2}", dir_pixel(10, 0)},
      {"/obj/four{dir = 1}", dir_pixel(10, 1)},
      {"/obj/four{dir = 4}", dir_pixel(10, 2)},
      {"/obj/four{dir = 8}", dir_pixel(10, 3)},
      // A diagonal on a four-direction state takes the south frame.
      {"/obj/four{dir = 5}", dir_pixel(10, 0)},
      {"/obj/four{dir = 10}", dir_pixel(10, 0)},
      {"/obj/eight{dir = 6}", dir_pixel(11, 4)},
      {"/obj/eight{dir = 10}", dir_pixel(11, 5)},
      {"/obj/eight{dir = 5}", dir_pixel(11, 6)},
      {"/obj/eight{dir = 9}", dir_pixel(11, 7)},
  };
  for (const Case& c : cases) {
    map_of(std::string("\"a\" = (") + c.prefab + ")\n", {"a"});
    EXPECT_EQ(pixel(render_all(), 10, 10), c.expected) << c.prefab;
  }
}

TEST_F(Render, BlendsAndTints) {
  struct Case {
    const char* name;
    const char* prefabs;
    Pixel expected;
  };
  const Case cases[] = {
      {"an invisible colour leaves an opaque pixel", "/obj/red,/obj/white{alpha = 0}", RED},
      {"an invisible colour over nothing", "/obj/white{alpha = 0}", CLEAR},
      {"an opaque white source copies exactly", "/obj/half,/obj/red", RED},
      {"a tint multiplies", "/obj/white{color = \"#f80\"}", Pixel{255, 136, 0, 255}},
      // d = (200, 0, 0, 255) under s = (0, 0, 255, 128): sa 128, oa 255,
      // r = 200 * 255 * 127 / 255 / 255 = 99, b = 255 * 128 / 255 = 128.
      {"half over opaque", "/obj/red,/obj/half", Pixel{99, 0, 128, 255}},
      // Half blue twice: sa 128, oa = 128 + 127 * 128 / 255 = 191; b = (255*128*127/255 + 255*128)/191.
      {"half over half", "/obj/half,/obj/half", Pixel{0, 0, 255, 191}},
      {"half blue at half alpha over nothing", "/obj/half{alpha = 128}", Pixel{0, 0, 255, 64}},
  };
  for (const Case& c : cases) {
    map_of(std::string("\"a\" = (") + c.prefabs + ")\n", {"a"});
    EXPECT_EQ(pixel(render_all(), 3, 3), c.expected) << c.name;
  }
}

TEST_F(Render, MessagesOnceOrEveryTime) {
  // "bad icon" once per icon and state, "no icon" for every atom on every tile, "bad path" once.
  map_of("\"a\" = (/obj/missing,/obj/plain,/obj/nowhere)\n", {"aa", "aa"});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  image::Image image = render_all();
  (void)render_all();
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  std::string no_icon;
  for (int tile = 0; tile < 8; ++tile) no_icon += "no icon: /obj/plain\n";  // 4 tiles, 2 renders
  EXPECT_EQ(out, "bad path: /obj/nowhere\n" + no_icon);
  EXPECT_EQ(err, "bad icon: \"icons/test.dmi\", state: \"nope\"\n");
  EXPECT_EQ(pixel(image, 0, 0), CLEAR);
}

TEST_F(Render, AnAtomsVarReportsComeOnEveryTileInTileOrder) {
  // A key's atoms stand on many tiles, but what building their sprites reports is reported for
  // every tile and atom, in the order of the tiles.
  code(
      "/obj\n\ticon = 'icons/test.dmi'\n\ticon_state = \"red\"\n"
      "/obj/flat\n\tplane = \"high\"\n"
      "/obj/plain\n\ticon = null\n");
  map_of("\"a\" = (/obj/flat,/obj/plain)\n\"b\" = (/obj{layer = \"top\"},/obj)\n", {"ab", "ba"});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  image::Image image = render_all();
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  const std::string plane = "not a plane: String(\"high\") on \"/obj/flat\"\n";
  const std::string layer = "not a layer: String(\"top\") on \"/obj\"\n";
  EXPECT_EQ(err, plane + layer + layer + plane);
  EXPECT_EQ(out, "no icon: /obj/plain\nno icon: /obj/plain\n");
  // The sprites are drawn all the same, on plane 0 and layer 2 for those that are not numbers.
  for (TileXY t : {TileXY{0, 0}, TileXY{1, 0}, TileXY{0, 1}, TileXY{1, 1}}) {
    EXPECT_EQ(pixel(image, t.x * 32 + 5, t.y * 32 + 5), RED) << t.x << "," << t.y;
  }
}

TEST_F(Render, AKeyTheDictionaryDoesNotDefineIsAnEmptyTile) {
  map_of("\"a\" = (/obj/red)\n", {"ab", "ba"});
  testing::internal::CaptureStderr();
  image::Image image = render_all();
  (void)render_all();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pixel(image, 0, 0), RED);
  EXPECT_EQ(pixel(image, 32, 0), CLEAR);
  EXPECT_EQ(err,
            "note: test.dmm places the key \"b\", which its dictionary does not define; such tiles are drawn "
            "empty\n");
}

TEST_F(Render, AnIconThatFailsToLoadIsSkippedSilentlyAfterItsReport) {
  code(
      "/obj/broken\n\ticon = 'icons/absent.dmi'\n\ticon_state = \"x\"\n/obj/red\n\ticon = "
      "'icons/test.dmi'\n\ticon_state = \"red\"\n");
  map_of("\"a\" = (/obj/red,/obj/broken)\n", {"aa"});
  testing::internal::CaptureStderr();
  image::Image image = render_all();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pixel(image, 40, 10), RED);
  EXPECT_EQ(err.find("error loading icon: "), 0u) << err;
  EXPECT_EQ(err.find("error loading icon: ", 1), std::string::npos) << err;
}

}  // namespace
}  // namespace tessmap::minimap
