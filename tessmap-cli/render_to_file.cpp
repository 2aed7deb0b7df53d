#include "tessmap-cli/render_to_file.hpp"

#include <oneapi/tbb/task_arena.h>

#include <algorithm>

#include "support/output.hpp"
#include "tessmap/png.hpp"

namespace tessmap {

RenderRun::RenderRun(Context& context, std::span<const std::string> enable, std::span<const std::string> disable)
    : ctx(context),
      passes(render_passes::select_render_passes(enable, disable, context.dm_context.config().map_renderer)) {}

std::expected<image::Image, Error> render_image(RenderRun& run, const RenderArea& area) {
  render_passes::Arena arena;
  const minimap::RenderContext render{
      .objtree = run.ctx.object_tree,
      .map = area.map,
      .level = area.map.level(area.level),
      .render_passes = run.passes,
      .messages = run.messages,
      .arena = arena,
      .min = area.min,
      .max = area.max,
      .map_name = area.map_name,
  };
  return minimap::generate(render, run.ctx.icon_cache);
}

std::expected<void, Error> save_image(const image::Image& image, const std::string& path) {
  // The writer's own parallel work stays inside: a thread waiting for it must not pick up another
  // job, which could wait for this one's turn on its path.
  return tbb::this_task_arena::isolate([&] { return png::write_file(image, path); });
}

void print_parse_error_notice(const Context& ctx, messages::Stream stream) {
  const auto& errors = ctx.dm_context.errors();
  const bool any_error = std::any_of(errors.begin(), errors.end(), [](const quillet::error::DMError& e) {
    return e.severity() == quillet::error::Severity::Error;
  });
  if (!any_error) return;
  constexpr std::string_view NOTICE = "there were some parsing errors; render may be inaccurate\n";
  if (stream == messages::Stream::Stdout) {
    support::write_stdout(NOTICE);
  } else {
    support::write_stderr(NOTICE);
  }
}

}  // namespace tessmap
