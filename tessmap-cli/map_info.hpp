#pragma once

// `map-info`: the size, key width and key count of maps.

#include <string>
#include <vector>

#include "tessmap-cli/subcommand.hpp"

namespace tessmap {

/// The options and arguments of `map-info`.
struct MapInfoOptions {
  /// `--json`: the only form there is; without it a note says so.
  bool json = false;
  std::vector<std::string> files{};

  friend bool operator==(const MapInfoOptions&, const MapInfoOptions&) = default;
};

/// Declares the options and arguments of `map-info` on its subcommand, writing into `into`.
void declare_map_info(CLI::App& sub, MapInfoOptions& into);

/// Prints one JSON object with the size, key width and key count of each map.
CommandResult map_info(const MapInfoOptions& options);

}  // namespace tessmap
