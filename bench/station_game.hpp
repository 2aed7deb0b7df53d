#pragma once

// The generated station game: its DM code (a type under each icon file of bench/station_icons.hpp,
// with subtypes for the first states) and its 255 x 255 maps. A map is a station of corridors and
// rooms of two dozen kinds, each furnished from its own icon files, so that a level draws from
// most of the files; walls, doors, windows and wall fixtures follow the rooms, cables and pipes
// run along them, and a good share of the prefabs carry var overrides (dir, pixel offsets,
// colour, icon_state, name) as map editors save them. Everything comes from fixed seeds.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "bench/station_icons.hpp"

namespace station {

/// The side of a map in tiles.
inline constexpr std::uint32_t MAP_TILES = 255;

/// The game's DM code, one file.
std::string game_code();

/// A map file of one 255 x 255 level from `seed`, one key per distinct tile.
std::string map_text(std::uint64_t seed);

/// Writes the game to `dir`: station.dme, code/station.dm, the icons, and `maps` maps
/// maps/station_1.dmm to station_<maps>.dmm (the first from seed 1001, the next 1002, ...).
std::expected<IconTotals, std::string> write_game(const std::filesystem::path& dir, int maps);

}  // namespace station
