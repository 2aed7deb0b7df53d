#include "tessmap-cli/commands.hpp"

#include "support/parallel.hpp"
#include "support/try.hpp"
#include "tessmap-cli/context.hpp"

namespace tessmap {

CommandResult run(CommandLine& command_line, Context& ctx) {
  const SubcommandEntry& row = *command_line.subcommand;
  // The subcommand's own input comes first, so that a bad one ends the run before the environment
  // loads (and "parsing" is printed).
  if (row.read_input != nullptr) TESSMAP_RETURN_IF_ERROR(row.read_input(command_line.options));
  // A parallel run reads its first map while the environment loads: a run of one map, the most
  // common, waits on it right after the load. More would be held in memory while other maps
  // render; a serial run reads each map at its turn.
  if (row.needs_environment && row.maps_to_read != nullptr && support::pool_is_parallel()) {
    ctx.map_reads.start(row.maps_to_read(command_line.options), 1);
  }
  CommandResult result = row.needs_environment && !ctx.load_environment(command_line.global.environment)
                             ? std::unexpected(Stop{1})
                             : row.run(command_line.options, ctx);
  // A read that no turn took ends here: the context outlives the command and is never torn down.
  ctx.map_reads.wait();
  return result;
}

}  // namespace tessmap
