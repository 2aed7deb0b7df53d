#pragma once

// `diff-maps`: the tiles at which two maps differ.

#include <string>

#include "tessmap-cli/subcommand.hpp"

namespace tessmap {

/// The arguments of `diff-maps`: the two maps.
struct DiffMapsOptions {
  std::string left{};
  std::string right{};

  friend bool operator==(const DiffMapsOptions&, const DiffMapsOptions&) = default;
};

/// Declares the arguments of `diff-maps` on its subcommand, writing into `into`.
void declare_diff_maps(CLI::App& sub, DiffMapsOptions& into);

/// Prints each map's path, then a line for a difference of size and one for every tile at which
/// the maps differ, their southern rows aligned.
CommandResult diff_maps(const DiffMapsOptions& options);

}  // namespace tessmap
