#pragma once

// The subcommands: dispatch, and what `minimap` and `render-many` share (the parse-error notice
// and the choice of render passes).

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/config/config.hpp"
#include "tessmap-cli/context.hpp"
#include "tessmap-cli/options.hpp"
#include "tessmap/error.hpp"
#include "tessmap/render_pass.hpp"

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

/// Where a message goes.
enum class Stream { Stdout, Stderr };

/// Prints "there were some parsing errors; render may be inaccurate" once when the kept
/// diagnostics hold an error.
void print_parse_error_notice(const quillet::error::Context& dm_context, Stream stream);

/// Prints "Failed to load <path>:" and the error's text form on standard error.
void print_load_failure(std::string_view path, const Error& error);

}  // namespace tessmap
