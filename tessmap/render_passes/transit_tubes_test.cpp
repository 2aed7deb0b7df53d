// Transit tubes: the openings of each kind and dir, and the connector pieces drawn for them.

#include "tessmap/render_passes/transit_tubes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap::render_passes {
namespace {

using quillet::dmi::Dirs;
using test::flat;
using test::Pixel;
using test::pixel;

constexpr std::string_view GAME =
    "/obj\n\ticon = 'icons/obj.dmi'\n"
    "/obj/structure/transit_tube\n\ticon = 'icons/tube.dmi'\n\ticon_state = \"tube\"\n\tlayer = 3.5\n"
    "/obj/structure/transit_tube/station\n"
    "/obj/structure/transit_tube/station/reverse\n"
    "/obj/structure/transit_tube/station/reverse/flipped\n"
    "/obj/structure/transit_tube/station/reversed\n"
    "/obj/structure/transit_tube/junction\n"
    "/obj/structure/transit_tube/junction/flipped\n"
    "/obj/structure/transit_tube/curved\n"
    "/obj/structure/transit_tube/curved/flipped\n"
    "/obj/structure/transit_tube/diagonal\n"
    "/obj/structure/transit_tubes\n\ticon_state = \"other\"\n";

// A connector piece as the tests see it.
struct Piece {
  std::string_view state;
  Dir dir;
  std::int32_t ofs_x = 0;
  std::int32_t ofs_y = 0;

  friend bool operator==(const Piece&, const Piece&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Piece& p) {
    return out << p.state << " dir " << static_cast<int>(p.dir) << " at " << p.ofs_x << "," << p.ofs_y;
  }
};

constexpr Piece NORTH{"decorative", Dir::North};
constexpr Piece SOUTH{"decorative", Dir::South};
constexpr Piece EAST{"decorative", Dir::East};
constexpr Piece WEST{"decorative", Dir::West};
// The two corners of a north-eastern opening, over the tiles to the north and to the east.
constexpr Piece NE_NORTH{"decorative_diag", Dir::Southeast, 0, 32};
constexpr Piece NE_EAST{"decorative_diag", Dir::Northwest, 32, 0};
// The two corners of a north-western opening, over the tiles to the north and to the west.
constexpr Piece NW_NORTH{"decorative_diag", Dir::Southwest, 0, 32};
constexpr Piece NW_WEST{"decorative_diag", Dir::Northeast, -32, 0};

class TransitTubeTest : public test::PassFixture {
 protected:
  void SetUp() override {
    code(GAME);
    use_passes({"transit-tube"});
  }

  // The sprites of a one-tile map of `prefab`: its own first, then the pieces.
  std::vector<Sprite> drawn(std::string_view prefab) {
    map_of("\"t\" = (" + std::string(prefab) + ")\n", {"t"});
    std::vector<Sprite> list;
    for (const minimap::PlacedSprite& placed : sprites()) list.push_back(placed.sprite);
    return list;
  }

  std::vector<Piece> pieces(std::string_view prefab) {
    std::vector<Sprite> list = drawn(prefab);
    std::vector<Piece> got;
    // The tube's own sprite comes first; the pieces share its layer and follow it.
    for (std::size_t i = 1; i < list.size(); ++i) {
      got.push_back(Piece{list[i].icon_state, list[i].dir, list[i].ofs_x, list[i].ofs_y});
    }
    return got;
  }
};

TEST_F(TransitTubeTest, OpeningsByKindAndDir) {
  struct Case {
    const char* prefab;
    std::vector<Piece> expected;
  };
  const Case cases[] = {
      {"/obj/structure/transit_tube", {NORTH, SOUTH}},
      {"/obj/structure/transit_tube{dir = 1}", {NORTH, SOUTH}},
      {"/obj/structure/transit_tube{dir = 8}", {EAST, WEST}},
      {"/obj/structure/transit_tube{dir = 4.9}", {EAST, WEST}},
      // Not a direction, or not a number: south.
      {"/obj/structure/transit_tube{dir = 3}", {NORTH, SOUTH}},
      {"/obj/structure/transit_tube{dir = \"4\"}", {NORTH, SOUTH}},
      {"/obj/structure/transit_tube/station{dir = 4}", {NORTH, SOUTH}},
      {"/obj/structure/transit_tube/station{dir = 1}", {EAST, WEST}},
      {"/obj/structure/transit_tube/station/reverse{dir = 4}", {SOUTH}},
      {"/obj/structure/transit_tube/station/reverse{dir = 1}", {EAST}},
      {"/obj/structure/transit_tube/station/reverse{dir = 2}", {WEST}},
      {"/obj/structure/transit_tube/station/reverse{dir = 8}", {NORTH}},
      {"/obj/structure/transit_tube/station/reverse/flipped{dir = 4}", {SOUTH}},
      // A name that only begins like the reverse station's is a plain station.
      {"/obj/structure/transit_tube/station/reversed{dir = 4}", {NORTH, SOUTH}},
      // Southern diagonals draw nothing.
      {"/obj/structure/transit_tube/junction{dir = 1}", {NORTH}},
      {"/obj/structure/transit_tube/junction", {SOUTH, NW_NORTH, NW_WEST, NE_NORTH, NE_EAST}},
      {"/obj/structure/transit_tube/junction{dir = 4}", {EAST, NW_NORTH, NW_WEST}},
      {"/obj/structure/transit_tube/junction{dir = 8}", {WEST, NE_NORTH, NE_EAST}},
      {"/obj/structure/transit_tube/junction/flipped{dir = 1}", {NORTH}},
      {"/obj/structure/transit_tube/junction/flipped", {SOUTH, NE_NORTH, NE_EAST, NW_NORTH, NW_WEST}},
      {"/obj/structure/transit_tube/junction/flipped{dir = 4}", {EAST, NW_NORTH, NW_WEST}},
      {"/obj/structure/transit_tube/junction/flipped{dir = 8}", {WEST, NE_NORTH, NE_EAST}},
      {"/obj/structure/transit_tube/curved{dir = 1}", {NORTH}},
      {"/obj/structure/transit_tube/curved", {SOUTH, NE_NORTH, NE_EAST}},
      {"/obj/structure/transit_tube/curved{dir = 4}", {EAST, NW_NORTH, NW_WEST}},
      {"/obj/structure/transit_tube/curved{dir = 8}", {WEST}},
      {"/obj/structure/transit_tube/curved/flipped", {SOUTH, NW_NORTH, NW_WEST}},
      {"/obj/structure/transit_tube/curved/flipped{dir = 8}", {NE_NORTH, NE_EAST, WEST}},
      {"/obj/structure/transit_tube/diagonal{dir = 1}", {NE_NORTH, NE_EAST}},
      {"/obj/structure/transit_tube/diagonal{dir = 4}", {NW_NORTH, NW_WEST}},
      // A diagonal dir opens nowhere, whatever the kind.
      {"/obj/structure/transit_tube{dir = 5}", {}},
      {"/obj/structure/transit_tube/station{dir = 6}", {}},
      {"/obj/structure/transit_tube/junction{dir = 9}", {}},
      {"/obj/structure/transit_tube/diagonal{dir = 10}", {}},
      {"/obj/structure/transit_tubes", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces(c.prefab), c.expected) << c.prefab;
}

TEST_F(TransitTubeTest, PiecesAreWhiteOnPlaneZeroAtTheirOwnOffsets) {
  const std::vector<Sprite> list =
      drawn("/obj/structure/transit_tube/diagonal{dir = 1; color = \"red\"; pixel_x = 5; pixel_y = -7; plane = 0}");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].icon_state, "tube");
  EXPECT_EQ(list[0].color, 0xFF0000FFu);
  for (std::size_t i = 1; i < list.size(); ++i) {
    EXPECT_EQ(list[i].icon, "icons/tube.dmi") << i;
    EXPECT_EQ(list[i].color, sprite::OPAQUE_WHITE) << i;
    EXPECT_EQ(list[i].layer, (Layer{3, 32768})) << i;
    EXPECT_EQ(list[i].plane, 0) << i;
  }
  EXPECT_EQ((Piece{list[1].icon_state, list[1].dir, list[1].ofs_x, list[1].ofs_y}), NE_NORTH);
  EXPECT_EQ((Piece{list[2].icon_state, list[2].dir, list[2].ofs_x, list[2].ofs_y}), NE_EAST);

  // A tube on another plane keeps it; its pieces go to plane 0, and sort before it.
  const std::vector<Sprite> raised = drawn("/obj/structure/transit_tube{plane = 2}");
  ASSERT_EQ(raised.size(), 3u);
  EXPECT_EQ(raised[0].icon_state, "decorative");
  EXPECT_EQ(raised[1].icon_state, "decorative");
  EXPECT_EQ(raised[2].plane, 2);
}

TEST_F(TransitTubeTest, DiagonalPiecesAreDrawnOverTheNeighbouringTiles) {
  // One colour a direction, in the sheet's order: south, north, east, west, south-east,
  // south-west, north-east, north-west.
  test_support::StateImages diag{"decorative_diag", Dirs::Eight, {}};
  for (std::uint8_t i = 0; i < 8; ++i)
    diag.frames.push_back(flat(32, 32, Pixel{static_cast<std::uint8_t>(10 + i), 0, 0, 255}));
  icon("icons/tube.dmi", 32, 32, {{"tube", Dirs::One, {flat(32, 32, Pixel{0, 0, 0, 0})}}, diag});
  // The tube stands on the south-west tile of a 2 x 2 map.
  // Around it, tubes facing a diagonal draw only their own (clear) sprite.
  map_of("\"t\" = (/obj/structure/transit_tube/diagonal{dir = 1})\n\"e\" = (/obj/structure/transit_tube{dir = 5})\n",
         {"ee", "te"});
  const image::Image image = render_all();
  EXPECT_EQ(pixel(image, 5, 5), (Pixel{14, 0, 0, 255}));    // north of it: the south-east frame
  EXPECT_EQ(pixel(image, 40, 40), (Pixel{17, 0, 0, 255}));  // east of it: the north-west frame
  EXPECT_EQ(pixel(image, 5, 40), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(pixel(image, 40, 5), (Pixel{0, 0, 0, 0}));
}

}  // namespace
}  // namespace tessmap::render_passes
