#pragma once

// The icon files of the generated station game, shaped like a real game's: about three hundred and
// twenty files of tens to a couple of hundred states each, twenty-odd thousand states in all, in
// the kinds a station is drawn with (floors, walls, decals, cables, pipes, furniture, machines
// 32 x 32 and 32 x 64, a few 64 x 64 and 96 x 96 ones, items, mobs, effects, wall fixtures, signs,
// doors, windows) and some that no map draws (interface and worn overlays). States have 1, 4 or 8
// directions, some are animated with delays; a share of the files has partial alpha, a share is
// saved with a palette as icon editors often save them. The art is pixel art of limited colour
// ramps (textured surfaces, outlines, shading, small details), so that it compresses as real art
// does. Everything comes from fixed seeds.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "quillet/dmi/dmi.hpp"

namespace station {

/// What a file draws.
enum class Art : std::uint8_t {
  Floor,
  Wall,
  Area,
  Space,
  Decal,
  Cable,
  Pipe,
  Structure,
  Machine,
  TallMachine,
  LargeMachine,
  Item,
  Mob,
  Effect,
  Fixture,
  Sign,
  Door,
  Window,
  Interface,
  Worn,
};

/// One state of a file: its name, its directions and, when animated, one delay per frame.
struct StateDesign {
  std::string name;
  quillet::dmi::Dirs dirs = quillet::dmi::Dirs::One;
  std::vector<std::uint32_t> delays;
  bool rewind = false;

  /// The animation frames (1 when not animated).
  std::uint32_t frames() const { return delays.empty() ? 1 : static_cast<std::uint32_t>(delays.size()); }
};

/// One icon file and the types that draw from it.
struct IconDesign {
  /// The path below the game's directory, as DM code names it ("icons/obj/machines/vorsal.dmi").
  std::string path;
  Art art = Art::Item;
  /// The size of one frame.
  std::uint32_t width = 32;
  std::uint32_t height = 32;
  /// Saved with a palette (colour type 3) rather than as RGBA.
  bool indexed = false;
  /// Draws partial alpha (glass, glows, shadows, stains).
  bool translucent = false;
  std::uint64_t seed = 0;
  std::vector<StateDesign> states;
  /// The base type of the file's atoms; empty for a file that no atom uses.
  std::string type;
  /// The subtypes of the base type, one for each of the first states (the others are reached by
  /// an icon_state override in the map, as map editors save them).
  std::vector<std::string> kinds;
};

/// Every icon file of the game, in a fixed order.
const std::vector<IconDesign>& catalogue();

/// What writing the icon files made.
struct IconTotals {
  std::size_t files = 0;
  std::size_t indexed_files = 0;
  std::size_t translucent_files = 0;
  std::size_t states = 0;
  /// Frame images (a frame of every direction of every animation frame).
  std::size_t images = 0;
  std::uintmax_t png_bytes = 0;
  /// The decoded sheets as 8-bit RGBA.
  std::uintmax_t sheet_bytes = 0;
};

/// Writes every icon file of the catalogue below `dir`, in parallel on the calling thread's arena.
std::expected<IconTotals, std::string> write_icons(const std::filesystem::path& dir);

}  // namespace station
