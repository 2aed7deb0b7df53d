#pragma once

// `minimap`: maps rendered to one PNG file a level.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessmap-cli/options.hpp"
#include "tessmap-cli/subcommand.hpp"

namespace tessmap {

/// The options and arguments of `minimap`.
struct MinimapOptions {
  std::string output = "data/minimaps";
  std::optional<CoordArg> min{};
  std::optional<CoordArg> max{};
  /// Comma-separated pass names, or "all"; split by the command.
  std::string enable{};
  std::string disable{};
  bool pngcrush = false;
  bool optipng = false;
  /// Target size; 0 keeps the image's own.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::string> files{};

  friend bool operator==(const MinimapOptions&, const MinimapOptions&) = default;
};

/// Declares the options and arguments of `minimap` on its subcommand, writing into `into`.
void declare_minimap(CLI::App& sub, MinimapOptions& into);

/// Renders every level of each map (or the part between --min and --max) into one PNG file a
/// level, resized and optimised when asked; the environment is loaded. Maps, and the levels of
/// each, are independent jobs on the pool when it has more than one thread.
CommandResult minimap_command(const MinimapOptions& options, Context& ctx);

/// The maps a `minimap` run reads, in order.
std::vector<std::string_view> minimap_maps(const MinimapOptions& options);

/// The pass names of an `--enable` or `--disable` text: its pieces between commas, exactly as
/// written (the empty text is one empty name, which matches no pass).
std::vector<std::string> split_pass_names(std::string_view text);

}  // namespace tessmap
