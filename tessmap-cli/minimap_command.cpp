#include "quillet/stderr.hpp"
#include "tessmap-cli/commands.hpp"

namespace tessmap {

CommandResult minimap_command(const Opt& opt, const Minimap& cmd, Context& ctx) {
  if (!ctx.objtree(opt)) return std::unexpected(Stop{1});
  print_parse_error_notice(ctx.dm_context, Stream::Stdout);
  auto passes = select_render_passes(split_pass_names(cmd.enable), split_pass_names(cmd.disable),
                                     ctx.dm_context.config().map_renderer);
  if (cmd.files.empty()) return {};
  // Until the renderer is in place a map cannot be drawn; saying so beats exiting with success.
  quillet::write_stderr("minimap: this build cannot render maps yet\n");
  return std::unexpected(Stop{1});
}

}  // namespace tessmap
