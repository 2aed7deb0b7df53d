#include "tessmap-cli/commands.hpp"

#include "support/try.hpp"
#include "tessmap-cli/context.hpp"

namespace tessmap {

CommandResult run(CommandLine& command_line, Context& ctx) {
  const SubcommandEntry& row = *command_line.subcommand;
  // The subcommand's own input comes first, so that a bad one ends the run before the environment
  // loads (and "parsing" is printed).
  if (row.read_input != nullptr) TESSMAP_RETURN_IF_ERROR(row.read_input(command_line.options));
  if (row.needs_environment && !ctx.load_environment(command_line.global.environment)) {
    return std::unexpected(Stop{1});
  }
  return row.run(command_line.options, ctx);
}

}  // namespace tessmap
