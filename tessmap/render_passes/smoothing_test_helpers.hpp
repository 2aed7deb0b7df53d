#pragma once

// What the tests of both smoothing generations share: a 3 x 3 map around the atom being smoothed,
// the states drawn on a tile, and the shapes both generations draw alike (the corner pieces and
// the diagonal walls), whatever numbers their adjacencies give them.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessmap/render_passes/test_helpers.hpp"

namespace tessmap::test {

/// The icon states drawn on a tile, in drawing order.
using States = std::vector<std::string>;

/// A smoothing pass's game and the neighbours its cases place.
class SmoothingFixture : public PassFixture {
 protected:
  /// Renders a map of `keys` and `extra` whose rows use '.' for the key `z` (in every game an
  /// object that joins nothing), and whose centre key `c` is `centre`; gives the states drawn on
  /// the centre tile.
  States centre_states(std::string_view centre, const std::vector<std::string>& rows, std::string_view extra = "") {
    place(std::string(extra) + "\"c\" = (" + std::string(centre) + ")\n", rows);
    return states_at(1, 1);
  }

  /// A map of `keys` and `more`, with '.' for `z` in the rows.
  void place(const std::string& more, std::vector<std::string> rows) {
    for (std::string& row : rows) std::ranges::replace(row, '.', 'z');
    map_of(keys + more, rows);
  }

  /// The states drawn on a tile (column, and row from the north), in drawing order.
  States states_at(std::uint32_t col, std::uint32_t row) {
    States states;
    for (const minimap::PlacedSprite& placed : sprites()) {
      if (placed.col == col && placed.row == row) states.emplace_back(placed.sprite.icon_state);
    }
    return states;
  }

  /// `centre_states` in the game `game` loaded without the type `path` (the line that declares it
  /// and the lines under it); the render must report nothing.
  States centre_states_without(std::string_view game, std::string_view path, std::string_view centre,
                               const std::vector<std::string>& rows) {
    std::string text(game);
    const std::size_t at = text.find(std::string(path) + "\n");
    EXPECT_NE(at, std::string::npos) << path;
    if (at == std::string::npos) return {};
    text.erase(at, text.find("\n/", at + 1) + 1 - at);
    code(text);
    EXPECT_FALSE(tree.find_type(path).has_value()) << path;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    States states = centre_states(centre, rows);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path;
    return states;
  }

  /// Checks `CORNER_CASES` on a corner-smoothed wall `corners` and `DIAGONAL_CASES` on a wall with
  /// the diagonal bit, `diagonal`.
  void expect_shared_shapes(std::string_view corners, std::string_view diagonal);

  /// The game's dictionary lines for the neighbours: `w` a wall that joins the centre, `g` and
  /// `s` two open turfs that join nothing, `z` an object that joins nothing.
  std::string keys;
};

/// A neighbourhood around the centre `c` and the states the centre gets.
struct ShapeCase {
  const char* name;
  std::vector<std::string> rows;
  States expected;
};

/// The corner pieces of a corner-smoothed wall.
inline const std::vector<ShapeCase> CORNER_CASES = {
    {"alone", {"...", ".c.", "..."}, {"1-i", "2-i", "3-i", "4-i"}},
    {"north and east", {".w.", ".cw", "..."}, {"1-n", "2-ne", "3-i", "4-e"}},
    {"north, east, north-east", {".ww", ".cw", "..."}, {"1-n", "2-f", "3-i", "4-e"}},
    {"north and west without north-west", {".w.", "wc.", "..."}, {"1-nw", "2-n", "3-w", "4-i"}},
    {"south, west, south-west", {"...", "wc.", "ww."}, {"1-w", "2-i", "3-f", "4-s"}},
    {"south, east, south-east", {"...", ".cw", ".ww"}, {"1-i", "2-e", "3-s", "4-f"}},
    {"north-west alone is never asked", {"w..", ".c.", "..."}, {"1-i", "2-i", "3-i", "4-i"}},
    {"four sides without diagonals", {".w.", "wcw", ".w."}, {"1-nw", "2-ne", "3-sw", "4-se"}},
    {"east and west", {"...", "wcw", "..."}, {"1-w", "2-e", "3-w", "4-e"}},
    {"everything", {"www", "wcw", "www"}, {"1-f", "2-f", "3-f", "4-f"}},
};

/// The shapes of a wall with the diagonal bit: the turf behind the open corner (searched across
/// the corner first, then the two cells beside it, then plating), then the shape's two states.
inline const std::vector<ShapeCase> DIAGONAL_CASES = {
    {"north and east: south-west first", {".w.", "gcw", "s.."}, {"sand", "d-sw", "d-sw-0"}},
    {"north and east: then south", {".w.", "gcw", ".s."}, {"sand", "d-sw", "d-sw-0"}},
    {"north and east: then west", {".w.", "gcw", "..."}, {"grass", "d-sw", "d-sw-0"}},
    {"north, east, north-east", {".ww", ".cw", "..."}, {"plating", "d-sw", "d-sw-1"}},
    {"south and east", {"gs.", ".cw", ".w."}, {"grass", "d-nw", "d-nw-0"}},
    {"south, east, south-east", {"...", ".cw", ".ww"}, {"plating", "d-nw", "d-nw-1"}},
    {"north and west", {".w.", "wcs", ".gg"}, {"grass", "d-se", "d-se-0"}},
    {"north, west, north-west", {"ww.", "wc.", "..."}, {"plating", "d-se", "d-se-1"}},
    {"south and west", {".gs", "wc.", ".w."}, {"sand", "d-ne", "d-ne-0"}},
    {"south, west, south-west", {"...", "wc.", "ww."}, {"plating", "d-ne", "d-ne-1"}},
    {"three sides: corners", {".w.", ".cw", ".w."}, {"1-n", "2-ne", "3-s", "4-se"}},
};

inline void SmoothingFixture::expect_shared_shapes(std::string_view corners, std::string_view diagonal) {
  for (const ShapeCase& c : CORNER_CASES) EXPECT_EQ(centre_states(corners, c.rows), c.expected) << c.name;
  for (const ShapeCase& c : DIAGONAL_CASES) EXPECT_EQ(centre_states(diagonal, c.rows), c.expected) << c.name;
}

}  // namespace tessmap::test
