#include "tessmap-cli/render_to_file.hpp"

#include <fmt/format.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>

#include "support/atomic_file.hpp"
#include "support/output.hpp"
#include "tessmap/png.hpp"
#include "tessmap/resize.hpp"
#include "tessmap/sprite.hpp"

namespace tessmap {

RenderRun::RenderRun(Context& context, std::span<const std::string> enable, std::span<const std::string> disable)
    : ctx(context),
      passes(render_passes::select_render_passes(enable, disable, context.dm_context.config().map_renderer)),
      budget(support::default_memory_budget()) {
  warn_unknown_passes(enable, disable);
}

void RenderRun::warn_unknown_passes(std::span<const std::string> enable, std::span<const std::string> disable) {
  std::unordered_set<std::string_view> warned;
  for (std::span<const std::string> names : {enable, disable}) {
    for (const std::string& name : names) {
      // "all" stands for every pass; an empty name (a trailing comma) names none.
      if (name.empty() || name == "all" || !warned.insert(name).second) continue;
      const auto& table = render_passes::RENDER_PASS_TABLE;
      if (std::any_of(table.begin(), table.end(), [&](const auto& entry) { return entry.name == name; })) continue;
      support::write_stderr(fmt::format("unknown render pass '{}'; `tessmap list-passes` names them\n", name));
    }
  }
}

bool RenderRun::stopped() const {
  return stop.load() || support::stdout_error().has_value() || support::stderr_error().has_value();
}

void RenderRun::note_output(const std::string& path, const std::string& writer) {
  std::string first;
  {
    std::lock_guard lock(outputs_mutex_);
    auto [it, added] = writer_of_.try_emplace(path, writer);
    if (added || it->second == writer || !noted_.insert(writer).second) return;
    first = it->second;
  }
  support::write_stderr(
      fmt::format("warning: {} writes {}, which {} writes too in this run: only the image saved last stays\n", writer,
                  path, first));
}

namespace {

// The render context of a job's area, over the run's passes, messages and an arena of its own.
minimap::RenderContext context_of(RenderRun& run, const RenderArea& area, render_passes::Arena& arena) {
  return minimap::RenderContext{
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
}

std::unexpected<FileJobError> failed(FileJobError::Step step, std::string text) {
  return std::unexpected(FileJobError{.step = step, .text = std::move(text)});
}

// In the path's turn: writes the file by `write`, runs the optimisers on it and gives it its name.
std::expected<void, FileJobError> save_in_turn(
    RenderRun& run, const FileJob& job,
    const std::function<std::expected<void, Error>(support::io::AtomicFile&)>& write) {
  auto turn = run.turns.take(job.path);
  if (run.stopped()) return {};
  if (job.before_save) job.before_save();
  run.note_output(job.path, job.writer);
  auto file = support::io::AtomicFile::create(job.path);
  if (!file) return failed(FileJobError::Step::Save, file.error().text());
  if (auto written = write(*file); !written) return failed(FileJobError::Step::Save, written.error().text());
  if (job.optimise) {
    if (auto optimised = job.optimise(file->temporary_path()); !optimised)
      return failed(FileJobError::Step::Optimise, optimised.error());
  }
  if (auto committed = file->commit(); !committed) return failed(FileJobError::Step::Save, committed.error().text());
  return {};
}

// The image rendered whole, resized and written: what a resize needs.
std::expected<void, FileJobError> render_whole(RenderRun& run, const FileJob& job, std::uint32_t width,
                                               std::uint32_t height) {
  const std::optional<std::pair<std::uint32_t, std::uint32_t>> target = job.resize_to(width, height);
  // The image, its resized copy and the compressed file of that; an image past the size limit
  // takes nothing, since it is refused before it is made.
  auto within_limit = [](std::uint64_t bytes) { return bytes <= image::MAX_IMAGE_BYTES ? bytes : 0; };
  const std::uint64_t target_bytes = target ? within_limit(image::Image::byte_size(target->first, target->second)) : 0;
  auto share = run.budget.take(within_limit(image::Image::byte_size(width, height)) + 2 * target_bytes);
  if (!share) return failed(FileJobError::Step::Render, share.error());
  render_passes::Arena arena;
  const minimap::RenderContext render = context_of(run, job.area, arena);
  // A level that holds its share runs its parallel work by itself: a thread waiting in it must not
  // take up another level's job, which could be waiting for a share.
  return tbb::this_task_arena::isolate([&]() -> std::expected<void, FileJobError> {
    auto image = minimap::generate(render, run.ctx.icon_cache);
    if (!image) return failed(FileJobError::Step::Render, image.error().text());
    if (run.stopped() || (job.before_output && !job.before_output())) return {};
    if (target) {
      if (job.before_resize) job.before_resize(target->first, target->second);
      auto resized = resize(*image, target->first, target->second);
      if (!resized) return failed(FileJobError::Step::Resize, resized.error().text());
      *image = std::move(*resized);
    }
    return save_in_turn(run, job, [&](support::io::AtomicFile& file) -> std::expected<void, Error> {
      auto written = png::write_into(*image, file);
      // The optimisers work on the file; the image is not needed any more.
      *image = image::Image();
      return written;
    });
  });
}

}  // namespace

std::expected<void, FileJobError> render_to_file(RenderRun& run, const FileJob& job) {
  if (run.stopped()) return {};
  const std::uint32_t width = (job.area.max.x - job.area.min.x + 1) * sprite::TILE_SIZE;
  const std::uint32_t height = (job.area.max.y - job.area.min.y + 1) * sprite::TILE_SIZE;
  if (job.resize_to && job.resize_to(width, height)) return render_whole(run, job, width, height);

  // Band by band: the image is never held whole, and its share is its bands in flight.
  render_passes::Arena arena;
  const minimap::RenderContext render = context_of(run, job.area, arena);
  minimap::RenderTimes times;
  auto prepared = minimap::PreparedRender::prepare(render, run.ctx.icon_cache, times);
  if (!prepared) return failed(FileJobError::Step::Render, prepared.error().text());
  auto share = run.budget.take(prepared->stream_bytes());
  if (!share) return failed(FileJobError::Step::Render, share.error());
  if (run.stopped() || (job.before_output && !job.before_output())) return {};
  return tbb::this_task_arena::isolate([&]() -> std::expected<void, FileJobError> {
    return save_in_turn(run, job, [&](support::io::AtomicFile& file) { return prepared->write_png(file, times); });
  });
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
