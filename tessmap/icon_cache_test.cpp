/*
 * Checks loading of single icon files, the keys paths are cached under, and the cache that loads
 * each path once and cuts frames from it. The inputs are small PNG files written to a scratch
 * directory, mostly the 4 x 2 sheet from sheet_pixels, whose pixels differ so that a frame cut
 * from the wrong place shows up. The load tests call load directly through load_bytes, while the
 * cache tests build their own IconCache and set its root before the first lookup, except where the
 * lack of a root is what they check. Sharing is proved by comparing pointers, and the number of
 * failed loads by capturing standard error, where one report takes two lines. The threaded tests
 * join their threads before they read results or captured output.
 */
#include "tessmap/icon_cache.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "support/paths.hpp"
#include "tessmap/test_helpers.hpp"
#include "testing/png_fixture.hpp"

namespace tessmap::icon_cache {
namespace {

using png::Text;
using png::TextKind;
using test_support::PngSpec;

// Frames of 2 x 1 pixels: "on" has four directions and so takes frames 0 to 3, which puts "off" at
// offset 4. A 4 x 2 sheet has room for just four such frames, so "off" begins after the last of
// them.
constexpr std::string_view METADATA =
    "# BEGIN DMI\nversion = 4.0\n\twidth = 2\n\theight = 1\nstate = \"on\"\n\tdirs = 4\nstate = \"off\"\n# END DMI\n";

// A 4 x 2 RGBA sheet of distinct pixels.
std::vector<std::uint8_t> sheet_pixels() {
  std::vector<std::uint8_t> rgba;
  // The red byte is the pixel's index, y * 4 + x: the pixel at (1, 1) is number 5 and reads 5, 10,
  // 7, 255.
  for (int i = 0; i < 8; ++i) rgba.insert(rgba.end(), {std::uint8_t(i), std::uint8_t(i * 2), 7, 255});
  return rgba;
}

// Loads `bytes` written to a file; `err` receives what was reported.
std::shared_ptr<const dmi::IconFile> load_bytes(const test::ScratchDir& dir, const std::string& bytes,
                                                std::string& err) {
  // The name is the same for each call, so a caller can work out the path an error will show
  // before it loads anything.
  std::filesystem::path path = dir.write("icon.dmi", bytes);
  // GoogleTest allows one capture of standard error at a time, so a caller must not have its own
  // running here.
  testing::internal::CaptureStderr();
  auto icon = load(path);
  err = testing::internal::GetCapturedStderr();
  return icon;
}

// Only the first Latin-1 or compressed chunk whose keyword is exactly "Description" is taken,
// wherever it stands in the file. The last case shows that the choice is made before the text is
// looked at: an unusable first chunk is not replaced by a good second one.
TEST(IconLoad, DescriptionChoices) {
  const std::string metadata(METADATA);
  struct Case {
    std::string_view what;
    std::vector<Text> before;
    std::vector<Text> after;
    std::size_t states;  // 0: the whole sheet is one frame
  } cases[] = {
      {.what = "tEXt", .before = {{TextKind::Latin1, "Description", metadata}}, .after = {}, .states = 2},
      {.what = "zTXt", .before = {{TextKind::Compressed, "Description", metadata}}, .after = {}, .states = 2},
      {.what = "after the image data",
       .before = {},
       .after = {{TextKind::Latin1, "Description", metadata}},
       .states = 2},
      {.what = "none", .before = {{TextKind::Latin1, "Comment", metadata}}, .after = {}, .states = 0},
      {.what = "keyword differs in case",
       .before = {{TextKind::Latin1, "description", metadata}},
       .after = {},
       .states = 0},
      {.what = "iTXt does not count",
       .before = {{TextKind::Unicode, "Description", metadata}},
       .after = {},
       .states = 0},
      {.what = "not UTF-8 counts as none",
       .before = {{TextKind::Latin1, "Description", metadata + "state = \"caf\xE9\"\n"}},
       .after = {},
       .states = 0},
      {.what = "the first one counts",
       .before = {{TextKind::Latin1, "Description", metadata}},
       .after = {{TextKind::Latin1, "Description", "# BEGIN DMI\nversion = 4.0\nstate = \"x\"\n"}},
       .states = 2},
      {.what = "the first one counts, even when it is no metadata",
       .before = {{TextKind::Latin1, "Description", "\xFF"}},
       .after = {{TextKind::Latin1, "Description", metadata}},
       .states = 0},
  };
  test::ScratchDir dir;
  for (const Case& c : cases) {
    PngSpec spec{.width = 4, .height = 2, .samples = {}, .texts_before = c.before, .texts_after = c.after};
    for (std::uint8_t b : sheet_pixels()) spec.samples.push_back(b);
    std::string err;
    auto icon = load_bytes(dir, test_support::make_png(spec), err);
    // Ends the test on null, since the checks below dereference the icon.
    ASSERT_NE(icon, nullptr) << c.what << ": " << err;
    // A Description that is absent or not UTF-8 is no failure, so those cases must be silent too.
    EXPECT_EQ(err, "") << c.what;
    EXPECT_EQ(icon->image.rgba, sheet_pixels()) << c.what;
    EXPECT_EQ(icon->metadata.states.size(), c.states) << c.what;
    // With no states, the frame size falls back to that of the sheet, 4 x 2, instead of the 2 x 1
    // named in the metadata.
    if (c.states == 0) {
      EXPECT_EQ(icon->metadata.width, 4u) << c.what;
      EXPECT_EQ(icon->metadata.height, 2u) << c.what;
    } else {
      EXPECT_EQ(icon->metadata.width, 2u) << c.what;
      EXPECT_EQ(icon->metadata.height, 1u) << c.what;
      ASSERT_NE(icon->metadata.state_by_name("off"), nullptr) << c.what;
      EXPECT_EQ(icon->metadata.state_by_name("off")->offset, 4u) << c.what;
    }
  }
}

TEST(IconLoad, PaletteSheetWithMetadata) {
  // Samples are palette indices here: pixel 0 uses entry 1 and comes out as 4, 5, 6, and pixel 1
  // uses entry 0 and comes out as 1, 2, 3. The transparency data covers entry 0 alone, so entry 1
  // stays opaque at 255. Its explicit length of 1 is needed because a string built from the bare
  // literal would end at the zero byte and be empty.
  PngSpec spec{.width = 2,
               .height = 1,
               .bit_depth = 4,
               .colour_type = 3,
               .samples = {1, 0},
               .palette = std::string("\x01\x02\x03\x04\x05\x06", 6),
               .transparency = std::string("\x00", 1),
               .texts_before = {{TextKind::Latin1, "Description", std::string(METADATA)}}};
  test::ScratchDir dir;
  std::string err;
  auto icon = load_bytes(dir, test_support::make_png(spec), err);
  ASSERT_NE(icon, nullptr) << err;
  EXPECT_EQ(icon->image.rgba, (std::vector<std::uint8_t>{4, 5, 6, 255, 1, 2, 3, 0}));
  // The metadata describes five frames of 2 x 1 while this sheet holds one: loading does not
  // demand that the frames fit.
  EXPECT_EQ(icon->metadata.states.size(), 2u);
}

TEST(IconLoad, FailuresAreReported) {
  test::ScratchDir dir;
  const std::string good = test_support::rgba_png(4, 2, sheet_pixels());
  // Must name the same file that load_bytes writes.
  const std::string path = support::paths::display(dir.path() / "icon.dmi");
  // The truncated file loses 16 bytes: the 12 of the closing IEND chunk and the 4-byte CRC of the
  // chunk before it. The too large one claims 10000 x 10000 pixels, which at 4 bytes each is
  // 400,000,000 bytes, above the limit of 268,435,456.
  struct Case {
    std::string_view what;
    std::string file;
    std::string message;  // after the path and two blanks; a prefix when it ends in ": "
  } cases[] = {
      {.what = "bad header",
       .file = test_support::rgba_png(4, 2, sheet_pixels(),
                                      {{TextKind::Latin1, "Description", "# BEGIN DMO\nversion = 4.0\n"}}),
       .message = "Wrong dmi metadata header. Expected (Some(\"# BEGIN DMI\"), Some(\"version = 4.0\")), got "
                  "(Some(\"# BEGIN DMO\"), Some(\"version = 4.0\"))"},
      {.what = "bad line",
       .file = test_support::rgba_png(4, 2, sheet_pixels(),
                                      {{TextKind::Latin1, "Description", "# BEGIN DMI\nversion = 4.0\ndirs = 4\n"}}),
       .message = "Bad dmi metadata, line 3: dirs before the first state"},
      {.what = "truncated", .file = good.substr(0, good.size() - 16), .message = "bad PNG: "},
      {.what = "not a PNG", .file = "# BEGIN DMI\n", .message = "bad PNG: "},
      {.what = "too large",
       .file = test_support::with_header_size(good, 10000, 10000),
       .message = "image of 10000 x 10000 pixels is larger than the limit of 256 MiB"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(load_bytes(dir, c.file, err), nullptr) << c.what;
    std::string expected = "error loading icon: " + path + "\n  " + c.message;
    // For these the rest of the message is the decoder's own wording, so only its start and its
    // shape are checked: two lines, the second ended by a newline.
    if (c.message.ends_with(": ")) {
      EXPECT_TRUE(err.starts_with(expected) && err.ends_with("\n") && std::count(err.begin(), err.end(), '\n') == 2)
          << c.what << ": " << err;
    } else {
      EXPECT_EQ(err, expected + "\n") << c.what;
    }
  }

  // A file that cannot be opened is reported in the same two-line form, with the system's error in
  // place of a decoder message.
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(dir.path() / "missing.dmi"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error loading icon: " + support::paths::display(dir.path()) +
                                                        "/missing.dmi\n  No such file or directory (os error 2)\n");
}

TEST(IconCache, KeysFollowComponentWiseEquality) {
  const char* paths[] = {"a/b.dmi",  "a//b.dmi",  "a/./b.dmi",  "a/b.dmi/",     "./a/b.dmi", ".//a/b.dmi",
                         "/a/b.dmi", "//a/b.dmi", "/./a/b.dmi", "a/../a/b.dmi", ".",         "./",
                         "",         "/",         "a/.b",       "a/b.",         ".a"};
  // Compares each of the 17 spellings with all of them, itself included. Both directions matter:
  // two keys for one path would load a file twice, and one key for two paths would hand out the
  // wrong icon.
  for (const char* a : paths) {
    for (const char* b : paths) {
      EXPECT_EQ(cache_key(a) == cache_key(b), support::paths::equal(a, b)) << a << " vs " << b;
    }
  }
  EXPECT_EQ(cache_key("a//b.dmi"), "a/b.dmi");
  EXPECT_EQ(cache_key("/./a//b/"), "/a/b");
  // A leading "." is kept, whereas the one after the root in "/./a//b/" is dropped. So "./a" and
  // "a" are separate entries, even though they lead to the same file.
  EXPECT_EQ(cache_key("./a"), "./a");
}

TEST(IconCache, LoadsEachPathOnce) {
  test::ScratchDir dir;
  dir.write("icons/a/b.dmi", test_support::rgba_png(4, 2, sheet_pixels()));
  IconCache cache;
  cache.set_icons_root(dir.path() / "icons");
  testing::internal::CaptureStderr();
  auto first = cache.get_or_load("a/b.dmi");
  auto same = cache.get_or_load("a//b.dmi");
  auto again = cache.get_or_load("a/./b.dmi/");
  std::vector<std::shared_ptr<const Icon>> missing;
  // Five lookups in two spellings, the plain one first, must share a single failed entry.
  for (int i = 0; i < 5; ++i) missing.push_back(cache.get_or_load(i % 2 == 0 ? "a/missing.dmi" : "a//missing.dmi"));
  std::string err = testing::internal::GetCapturedStderr();

  ASSERT_NE(first, nullptr);
  // Compares pointers, so a second load with equal pixels would not pass.
  EXPECT_EQ(same, first) << "one entry for one path, however it is spelt";
  EXPECT_EQ(again, first);
  for (const auto& m : missing) EXPECT_EQ(m, nullptr);
  EXPECT_EQ(err, "error loading icon: " + support::paths::display(dir.path()) +
                     "/icons/a/missing.dmi\n  No such file or directory (os error 2)\n")
      << "a failed load is reported once and remembered";
}

// Every spelling finds the entry stored under its key, and the key finds the spelling's entry:
// the lookup's shortcut for paths already in key form agrees with the keys.
TEST(IconCache, EverySpellingMeetsItsKey) {
  test::ScratchDir dir;
  dir.write("a/b.dmi", test_support::rgba_png(1, 1, {1, 2, 3, 4}));
  // A name that starts with a dot must not be mistaken for a "." component, which would be dropped
  // from the key.
  dir.write("a/.b", test_support::rgba_png(1, 1, {1, 2, 3, 4}));
  const char* spellings[] = {"a/b.dmi", "a//b.dmi", "a/./b.dmi", "./a/b.dmi",     ".//a/./b.dmi",   "a/../a/b.dmi",
                             "a/.b",    "a/.//.b",  "a/b.dmi/",  "a/missing.dmi", "a/./missing.dmi"};
  for (const char* spelling : spellings) {
    // Either form may be the one that creates the entry, so both orders are tried, each on a new
    // cache where the first lookup is sure to miss.
    for (bool key_first : {false, true}) {
      IconCache cache;
      cache.set_icons_root(dir.path());
      std::string key = cache_key(spelling);
      testing::internal::CaptureStderr();
      auto first = cache.get_or_load(key_first ? std::string_view(key) : spelling);
      auto second = cache.get_or_load(key_first ? spelling : std::string_view(key));
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(first, second) << spelling << (key_first ? ", key first" : "");
      // For the missing files both results are null and the check above proves nothing. Here a
      // second load would show, as two reports make four lines.
      EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 2) << spelling << ": loaded twice\n" << err;
    }
  }
}

TEST(IconCache, RootJoin) {
  test::ScratchDir dir;
  std::filesystem::path absolute = dir.write("abs.dmi", test_support::rgba_png(1, 1, {1, 2, 3, 4}));
  dir.write("env/rel.dmi", test_support::rgba_png(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}));

  IconCache rooted;
  rooted.set_icons_root(dir.path() / "env");
  ASSERT_NE(rooted.get_or_load("rel.dmi"), nullptr);
  EXPECT_EQ(rooted.get_or_load("rel.dmi")->sheet_width(), 2u);
  // The file lies outside "env", so it is found only if the root is left out of the path.
  ASSERT_NE(rooted.get_or_load(absolute.native()), nullptr) << "an absolute path replaces the root";

  // Without a root and with an empty one, paths are opened from the current directory.
  std::filesystem::path cwd = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is changed just for the two lookups
  // and put back before their results are checked.
  std::filesystem::current_path(dir.path() / "env");
  IconCache unrooted;
  IconCache empty_root;
  // A root that is set but empty differs from no root at all. Joining a relative path to an empty
  // one adds no separator, so "rel.dmi" stays relative and does not become "/rel.dmi".
  empty_root.set_icons_root("");
  auto a = unrooted.get_or_load("rel.dmi");
  auto b = empty_root.get_or_load("rel.dmi");
  std::filesystem::current_path(cwd);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
}

TEST(IconCache, SharedBetweenThreads) {
  test::ScratchDir dir;
  // Icon i is i + 1 pixels wide, so its width tells which file a lookup really returned.
  for (int i = 0; i < 4; ++i) {
    dir.write("icon" + std::to_string(i) + ".dmi",
              test_support::rgba_png(i + 1, 1, std::vector<std::uint8_t>((i + 1) * 4, 9)));
  }
  IconCache cache;
  cache.set_icons_root(dir.path());
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing its own copy; the
    // cache and the counter are shared by reference.
    threads.emplace_back([&, t] {
      for (int n = 0; n < 200; ++n) {
        // Starts each thread at a different icon: threads 0 and 4 both begin with icon 0, so
        // lookups of one path collide while other paths are being added.
        int i = (n + t) % 4;
        auto icon = cache.get_or_load("icon" + std::to_string(i) + ".dmi");
        if (icon == nullptr || icon->sheet_width() != std::uint32_t(i + 1)) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Levels rendering side by side that miss the same path at once load it once: one icon for all,
// and a failure reported once.
TEST(IconCache, ThreadsMissingOnePathAtOnceLoadItOnce) {
  test::ScratchDir dir;
  dir.write("shared.dmi", test_support::rgba_png(2, 2, std::vector<std::uint8_t>(16, 7)));
  // A cache loads a path just once, so each round needs a new one to bring the race about again.
  for (int round = 0; round < 20; ++round) {
    IconCache cache;
    cache.set_icons_root(dir.path());
    std::atomic<int> ready{0};
    std::vector<std::shared_ptr<const Icon>> got(8);
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        // Holds each thread until all eight have started, so that their first lookups fall as
        // close together as possible.
        while (ready.load() < 8) {
        }
        // The vector already has its full size and each thread writes its own element, so no lock
        // is needed. Odd threads use another spelling, which must lead to the same load.
        got[static_cast<std::size_t>(t)] = cache.get_or_load(t % 2 == 0 ? "shared.dmi" : "shared.dmi/");
        (void)cache.get_or_load("missing.dmi");
      });
    }
    for (std::thread& t : threads) t.join();
    // Read after the joins, so that the output of every thread is in it.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(got[0], nullptr);
    for (const auto& icon : got) EXPECT_TRUE(icon == got[0]) << "round " << round;
    EXPECT_EQ(err, "error loading icon: " + support::paths::display(dir.path()) +
                       "/missing.dmi\n  No such file or directory (os error 2)\n")
        << "round " << round;
  }
}

// The 4 x 2 sheet as an icon file of 2 x 1 frames.
std::string sheet_with_metadata() {
  PngSpec spec{.width = 4, .height = 2, .texts_before = {{TextKind::Latin1, "Description", std::string(METADATA)}}};
  for (std::uint8_t b : sheet_pixels()) spec.samples.push_back(b);
  return test_support::make_png(spec);
}

// The pixels of the frame at `r` in the 4 x 2 sheet.
std::vector<std::uint8_t> pixels_at(const quillet::dmi::Rect& r) {
  // The rectangle must lie inside the sheet, as nothing here checks its bounds.
  const std::vector<std::uint8_t> sheet = sheet_pixels();
  std::vector<std::uint8_t> out;
  for (std::uint64_t y = r.y; y < r.y + r.height; ++y) {
    // The first 4 is the sheet's width in pixels, the second the bytes of a pixel. For {2, 1, 2,
    // 1} the row starts at (1 * 4 + 2) * 4 = 24 and gives bytes 24 to 31, which are pixels 6 and
    // 7.
    const auto from = sheet.begin() + static_cast<std::ptrdiff_t>((y * 4 + r.x) * 4);
    out.insert(out.end(), from, from + r.width * 4);
  }
  return out;
}

// Frames are cut from the sheet as a render asks for them: the first render's from the sheet it
// decoded, a later render's new ones from the file decoded again, and a frame cut once is the same
// image for every render after.
TEST(IconCache, FramesAreCutAsRendersAskForThem) {
  test::ScratchDir dir;
  dir.write("icon.dmi", sheet_with_metadata());
  IconCache cache;
  cache.set_icons_root(dir.path());
  const std::vector<quillet::dmi::Rect> first = {{2, 0, 2, 1}, {0, 1, 2, 1}};
  // The first rectangle was already cut for the earlier request; the other two are new and need
  // the file decoded again.
  const std::vector<quillet::dmi::Rect> later = {{0, 1, 2, 1}, {2, 1, 2, 1}, {0, 0, 2, 1}};
  auto pick = [](const std::vector<quillet::dmi::Rect>& rects) {
    // The returned function refers to the caller's vector, which must outlive it. That is why
    // named vectors are passed to pick and not temporaries.
    return [&rects](const Icon& icon) {
      EXPECT_EQ(icon.metadata().states.size(), 2u);
      EXPECT_EQ(icon.sheet_width(), 4u);
      EXPECT_EQ(icon.sheet_height(), 2u);
      return rects;
    };
  };
  IconFrames a = cache.get_frames("icon.dmi", pick(first));
  IconFrames b = cache.get_frames("icon.dmi/", pick(later));
  ASSERT_NE(a.icon, nullptr);
  EXPECT_EQ(b.icon, a.icon);
  // The sizes are checked first because the loop below indexes frames by the position of each
  // rectangle.
  ASSERT_EQ(a.frames.size(), 2u);
  ASSERT_EQ(b.frames.size(), 3u);
  for (const IconFrames* got : {&a, &b}) {
    for (std::size_t i = 0; i < got->rects.size(); ++i) {
      ASSERT_NE(got->frames[i], nullptr);
      EXPECT_EQ(got->frames[i]->width, 2u);
      EXPECT_EQ(got->frames[i]->height, 1u);
      EXPECT_EQ(got->frames[i]->rgba, pixels_at(got->rects[i])) << got->rects[i].x << "," << got->rects[i].y;
    }
  }
  // Both are the frame at {0, 1, 2, 1}, and the pointers are compared: decoding the file again
  // must not replace an image already handed out.
  EXPECT_EQ(b.frames[0], a.frames[1]) << "a frame is cut once";

  // A failed load gives no icon and no frames, and is not loaded again.
  testing::internal::CaptureStderr();
  IconFrames missing = cache.get_frames("missing.dmi", pick(first));
  IconFrames again = cache.get_frames("missing.dmi", pick(first));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(missing.icon, nullptr);
  EXPECT_TRUE(missing.frames.empty());
  EXPECT_EQ(again.icon, nullptr);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

// A frame asked for many times (many states may name one frame) is cut once, and a rectangle
// that leaves the sheet gives no frame.
TEST(IconCache, AFrameAskedForManyTimesIsCutOnce) {
  test::ScratchDir dir;
  dir.write("icon.dmi", sheet_with_metadata());
  IconCache cache;
  cache.set_icons_root(dir.path());
  std::vector<quillet::dmi::Rect> rects(1000, quillet::dmi::Rect{2, 1, 2, 1});
  // Starts at x = 4 in a sheet 4 pixels wide, so it lies wholly outside.
  rects.push_back({4, 0, 2, 1});
  IconFrames got = cache.get_frames("icon.dmi", [&](const Icon&) { return rects; });
  // A frame that cannot be cut still keeps its place as null, so frames and rectangles stay
  // matched by index.
  ASSERT_EQ(got.frames.size(), rects.size());
  ASSERT_NE(got.frames[0], nullptr);
  for (std::size_t i = 0; i < 1000; ++i) EXPECT_EQ(got.frames[i], got.frames[0]) << i;
  EXPECT_EQ(got.frames[0]->rgba, pixels_at(rects[0]));
  EXPECT_EQ(got.frames.back(), nullptr);
}

// Renders side by side that ask for frames of one icon at once each get every frame they asked
// for, right, and one image per frame among them.
TEST(IconCache, FramesAskedForFromManyThreads) {
  test::ScratchDir dir;
  dir.write("icon.dmi", sheet_with_metadata());
  const std::vector<quillet::dmi::Rect> all = {{0, 0, 2, 1}, {2, 0, 2, 1}, {0, 1, 2, 1}, {2, 1, 2, 1}};
  for (int round = 0; round < 10; ++round) {
    IconCache cache;
    cache.set_icons_root(dir.path());
    std::vector<IconFrames> got(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // Thread t asks for frames t % 4 and (t + 1) % 4, so thread 3 takes frames 3 and 0. Each of
      // the four frames is wanted by four threads.
      threads.emplace_back([&, t] {
        // Each thread its own two frames, overlapping its neighbours'.
        const std::vector<quillet::dmi::Rect> mine = {all[t % 4], all[(t + 1) % 4]};
        got[static_cast<std::size_t>(t)] = cache.get_frames("icon.dmi", [&](const Icon&) { return mine; });
      });
    }
    for (std::thread& t : threads) t.join();
    std::map<std::uint64_t, const image::Image*> by_place;
    for (const IconFrames& g : got) {
      ASSERT_EQ(g.frames.size(), 2u);
      for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_NE(g.frames[i], nullptr);
        EXPECT_EQ(g.frames[i]->rgba, pixels_at(g.rects[i]));
        // The key is the index of the frame's first pixel: 0, 2, 4 or 6. try_emplace leaves an
        // existing entry alone, so the first image seen for a place stays and each later one must
        // be the same pointer.
        auto [at, added] = by_place.try_emplace(g.rects[i].y * 4 + g.rects[i].x, g.frames[i]);
        EXPECT_EQ(at->second, g.frames[i]) << "round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace tessmap::icon_cache
