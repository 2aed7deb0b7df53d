#pragma once

// A tiny game for the renderer's and the passes' tests: DM code, icon files drawn on the spot, a
// map, the passes chosen by name, and the render's list or image.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/config/config.hpp"
#include "tessmap/minimap.hpp"
#include "tessmap/render_pass.hpp"
#include "tessmap/test_helpers.hpp"
#include "testing/icon_writer.hpp"

namespace tessmap::test {

/// One RGBA pixel.
using Pixel = std::array<std::uint8_t, 4>;

/// An image of one colour.
inline image::Image flat(std::uint32_t w, std::uint32_t h, Pixel p) {
  image::Image image(w, h);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) std::copy(p.begin(), p.end(), image.rgba.begin() + i);
  return image;
}

/// The pixel at (x, y).
inline Pixel pixel(const image::Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.row(y).data() + std::size_t{x} * 4;
  return Pixel{p[0], p[1], p[2], p[3]};
}

/// A game to render: call `code`, `icon` and `map_of` (or `map_text`), choose passes, then render.
class PassFixture : public ::testing::Test {
 protected:
  /// Loads the environment made of `dm`; a load error fails the test.
  void code(std::string_view dm) { tree = tree_from_dm(dm); }

  /// Writes an icon file below the game's directory, where icon paths are found.
  void icon(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h,
            const std::vector<test_support::StateImages>& states) {
    std::filesystem::create_directories((dir.path() / path).parent_path());
    ASSERT_TRUE(test_support::write_icon(dir.path() / path, w, h, states).has_value()) << path;
    icons.set_icons_root(dir.path());
  }

  /// Reads a map from its text.
  void map_text(const std::string& text) {
    auto read = dmm::read::parse_map(text);
    // A map that does not read fails the test, and leaves an empty map for the steps after.
    EXPECT_TRUE(read.has_value()) << read.error().text();
    map = read ? std::move(*read) : dmm::Map();
  }

  /// A map of one level: the dictionary's text, then the rows from the north, one key a tile.
  void map_of(const std::string& dictionary, const std::vector<std::string>& rows) {
    std::string text = dictionary + "(1,1,1) = {\"\n";
    for (const std::string& row : rows) text += row + "\n";
    map_text(text + "\"}\n");
  }

  /// The passes of the table with these names, in table order, created and configured.
  void use_passes(std::initializer_list<std::string_view> names, const quillet::config::MapRenderer& config = {}) {
    const std::vector<std::string> enable(names.begin(), names.end());
    const std::vector<std::string> disable{"all"};
    passes = render_passes::select_render_passes(enable, disable, config);
  }

  /// The context of a render of a rectangle of a level.
  minimap::RenderContext context(minimap::TileXY min, minimap::TileXY max, std::uint32_t level = 0) {
    return minimap::RenderContext{.objtree = tree,
                                  .map = *map,
                                  .level = map->level(level),
                                  .render_passes = passes,
                                  .messages = messages,
                                  .arena = arena,
                                  .min = min,
                                  .max = max,
                                  .map_name = "test.dmm"};
  }

  /// The context of a whole level.
  minimap::RenderContext whole(std::uint32_t level = 0) {
    return context({0, 0}, {map->size().x - 1, map->size().y - 1}, level);
  }

  /// The sorted render list of a whole level.
  std::vector<minimap::PlacedSprite> sprites(std::uint32_t level = 0) {
    auto list = minimap::render_list(whole(level));
    EXPECT_TRUE(list.has_value()) << list.error().text();
    return list ? std::move(*list) : std::vector<minimap::PlacedSprite>{};
  }

  /// The image of a rectangle.
  image::Image render(minimap::TileXY min, minimap::TileXY max, std::uint32_t level = 0) {
    auto image = minimap::generate(context(min, max, level), icons);
    EXPECT_TRUE(image.has_value()) << image.error().text();
    return image ? std::move(*image) : image::Image();
  }

  /// The image of a whole level.
  image::Image render_all(std::uint32_t level = 0) {
    return render({0, 0}, {map->size().x - 1, map->size().y - 1}, level);
  }

  ScratchDir dir;
  quillet::objtree::ObjectTree tree;
  std::optional<dmm::Map> map;
  icon_cache::IconCache icons;
  messages::RenderMessages messages;
  std::vector<std::unique_ptr<render_passes::RenderPass>> passes;
  render_passes::Arena arena;
};

}  // namespace tessmap::test
