#pragma once

// The subcommand table, and the dispatch that walks it. A subcommand is its own file (its options
// struct, their declaration, its run) and one row here; parsing, help and dispatch all read the
// table.

#include <array>

#include "tessmap-cli/diff_maps.hpp"
#include "tessmap-cli/list_passes.hpp"
#include "tessmap-cli/map_info.hpp"
#include "tessmap-cli/minimap_command.hpp"
#include "tessmap-cli/options.hpp"
#include "tessmap-cli/render_many.hpp"
#include "tessmap-cli/subcommand.hpp"

namespace tessmap {

/// Every subcommand, in the order the help lists them.
inline constexpr auto SUBCOMMANDS = std::to_array<SubcommandEntry>({
    {
        .name = "list-passes",
        .summary = "Show information about the render-pass list",
        .declare = declare_as<ListPassesOptions, declare_list_passes>,
        .read_input = nullptr,
        .run = run_as<ListPassesOptions, list_passes>,
        .needs_environment = false,
        .maps_to_read = nullptr,
    },
    {
        .name = "minimap",
        .summary = "Build minimaps of the specified maps",
        .declare = declare_as<MinimapOptions, declare_minimap>,
        .read_input = nullptr,
        .run = run_as<MinimapOptions, minimap_command>,
        .needs_environment = true,
        .maps_to_read = maps_as<MinimapOptions, minimap_maps>,
    },
    {
        .name = "diff-maps",
        .summary = "List the differing coordinates between two maps",
        .declare = declare_as<DiffMapsOptions, declare_diff_maps>,
        .read_input = nullptr,
        .run = run_as<DiffMapsOptions, diff_maps>,
        .needs_environment = false,
        .maps_to_read = nullptr,
    },
    {
        .name = "map-info",
        .summary = "Show metadata information about the map",
        .declare = declare_as<MapInfoOptions, declare_map_info>,
        .read_input = nullptr,
        .run = run_as<MapInfoOptions, map_info>,
        .needs_environment = false,
        .maps_to_read = nullptr,
    },
    {
        .name = "render-many",
        .summary = "Read a JSON RenderManyCommand from stdin, execute it, and print a RenderManyCommandResult",
        .declare = declare_as<RenderManyOptions, declare_render_many>,
        .read_input = read_input_as<RenderManyOptions, read_render_many_request>,
        .run = run_as<RenderManyOptions, render_many>,
        .needs_environment = true,
        .maps_to_read = maps_as<RenderManyOptions, render_many_maps>,
    },
});

/// Runs the chosen subcommand: reads its input, loads the environment when its row needs it, then
/// runs it with its options.
CommandResult run(CommandLine& command_line, Context& ctx);

}  // namespace tessmap
