#pragma once

// The subcommands and their dispatch.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessmap-cli/context.hpp"
#include "tessmap-cli/options.hpp"

namespace tessmap {

/// A command that could not go on: its message has been printed, and the process ends with
/// `status` whatever the failure counter says.
struct Stop {
  int status = 1;
};

/// What a command gives back: nothing when it ran to its end (its counted failures are in the
/// context), else the stop.
using CommandResult = std::expected<void, Stop>;

/// Runs the subcommand of the options.
CommandResult run(const Opt& opt, Context& ctx);

/// `list-passes`: the pass table as text or JSON on standard output.
CommandResult list_passes(const ListPasses& cmd);

/// `diff-maps`: the tiles at which two maps differ, their southern rows aligned.
CommandResult diff_maps(const DiffMaps& cmd);

/// `map-info`: the size, key width and key count of each map, as one JSON object.
CommandResult map_info(const MapInfo& cmd);

/// `minimap`: renders maps to PNG files.
CommandResult minimap_command(const Opt& opt, const Minimap& cmd, Context& ctx);

/// `render-many`: renders what a JSON request on standard input asks for.
CommandResult render_many(const Opt& opt, Context& ctx);

/// The pass names of an `--enable` or `--disable` text: its pieces between commas, exactly as
/// written (the empty text is one empty name, which matches no pass).
std::vector<std::string> split_pass_names(std::string_view text);

}  // namespace tessmap
