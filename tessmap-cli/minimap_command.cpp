// `minimap`: every level of each map (or the part between --min and --max) rendered into one PNG
// file per level, resized and optimised when asked. Maps, and the levels inside each, are
// independent jobs on the pool when the run is parallel.

#include <fcntl.h>
#include <fmt/format.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_for_each.h>
#include <oneapi/tbb/task_arena.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/io_error.hpp"
#include "support/output.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"
#include "tessmap-cli/commands.hpp"
#include "tessmap-cli/minimap_files.hpp"
#include "tessmap-cli/path_turns.hpp"
#include "tessmap/dmm.hpp"
#include "tessmap/minimap.hpp"
#include "tessmap/png.hpp"
#include "tessmap/resize.hpp"

extern char** environ;

namespace tessmap {

namespace {

// What every map and level job of one run shares.
struct Run {
  const Minimap& cmd;
  Context& ctx;
  std::vector<std::unique_ptr<render_passes::RenderPass>> passes;
  messages::RenderMessages messages;
  // Set when an image cannot be written or an optimiser fails: jobs still running skip the rest
  // of their work and the run ends.
  std::atomic<bool> stop{false};
  PathTurns turns;
  // Whether maps and levels render side by side, their progress lines prefixed with the map's name.
  bool parallel = false;

  void fail() { ctx.add_failure(); }
  void fail_and_stop() {
    ctx.add_failure();
    stop.store(true);
  }
};

// One map of the run, shared read-only by its level jobs.
struct MapJob {
  const std::string& path;
  std::string prefix;
  std::string stem;
  dmm::Map map;
  CoordArg lo;
  CoordArg hi;
};

// Runs an optimiser on a file: its standard error discarded, the others inherited. True when it
// ran and exited with status 0.
bool run_optimiser(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int code = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (code != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void render_level(Run& run, const MapJob& job, std::uint32_t level) {
  if (run.stop.load()) return;
  const Minimap& cmd = run.cmd;
  const std::uint32_t number = level + 1;
  support::write_stdout(fmt::format("{}generating z={}\n", job.prefix, number));

  render_passes::Arena arena;
  minimap::RenderContext render{
      .objtree = run.ctx.object_tree,
      .map = job.map,
      .level = job.map.level(level),
      .render_passes = run.passes,
      .messages = run.messages,
      .arena = arena,
      .min = {static_cast<std::uint32_t>(job.lo.x - 1), static_cast<std::uint32_t>(job.lo.y - 1)},
      .max = {static_cast<std::uint32_t>(job.hi.x - 1), static_cast<std::uint32_t>(job.hi.y - 1)},
      .map_name = job.path,
  };
  auto image = minimap::generate(render, run.ctx.icon_cache);
  if (!image) {
    support::write_stderr(fmt::format("Failed to render {} z={}:\n{}\n", job.path, number, image.error()));
    run.fail();
    return;
  }
  if (run.stop.load()) return;

  std::error_code ec;
  std::filesystem::create_directories(cmd.output, ec);
  if (ec) {
    support::write_stderr(fmt::format("Failed to create output directory {}:\n{}\n", cmd.output,
                                      support::IoError::from_errno(ec.value()).text()));
    run.fail();
    return;
  }
  const std::string file = minimap_file_name(cmd.output, job.stem, number);

  if (auto target = resize_target(image->width, image->height, cmd.width, cmd.height)) {
    support::write_stdout(fmt::format("{}resizing {} to {}x{}\n", job.prefix, file, target->first, target->second));
    auto resized = resize(*image, target->first, target->second);
    if (!resized) {
      support::write_stderr(fmt::format("Failed to resize {}:\n{}\n", file, resized.error()));
      run.fail();
      return;
    }
    *image = std::move(*resized);
  }

  auto turn = run.turns.take(file);
  if (run.stop.load()) return;
  support::write_stdout(fmt::format("{}saving {}\n", job.prefix, file));
  // The writer's own parallel work stays inside: a thread waiting for it must not pick up another
  // level job, which could wait for this one's turn on its path.
  auto saved = tbb::this_task_arena::isolate([&] { return png::write_file(*image, file); });
  if (!saved) {
    support::write_stderr(fmt::format("Failed to save {}:\n{}\n", file, saved.error().text()));
    run.fail_and_stop();
    return;
  }
  // The image is not needed by the optimisers, which work on the file.
  *image = image::Image();
  // A name that starts with '-' would be read as an option.
  const std::string argument = optimiser_argument(file);
  if (cmd.pngcrush) {
    support::write_stdout(fmt::format("    pngcrush {}\n", file));
    if (!run_optimiser({"pngcrush", "-ow", argument, argument + ".temp"})) {
      support::write_stderr("pngcrush failed\n");
      run.fail_and_stop();
      return;
    }
  }
  if (cmd.optipng) {
    support::write_stdout(fmt::format("{}optipng {}\n", job.prefix, file));
    if (!run_optimiser({"optipng", argument})) {
      support::write_stderr("optipng failed\n");
      run.fail_and_stop();
      return;
    }
  }
}

void render_file(Run& run, const std::string& path) {
  if (run.stop.load()) return;
  std::optional<std::string> name = map_file_name(path);
  MapJob job{.path = path, .prefix = {}, .stem = {}, .map = {}, .lo = {}, .hi = {}};
  if (run.parallel) {
    // A path without a file name is named as it was given.
    job.prefix = (name ? *name : path) + ": ";
    support::write_stdout(job.prefix + path + "\n");
  } else {
    job.prefix = "    ";
    support::write_stdout(path + "\n");
  }
  if (!name) {
    support::write_stderr(fmt::format("Failed to load {}:\nthe path does not end in a file name\n", path));
    run.fail();
    return;
  }
  job.stem = file_stem(*name);
  auto map = dmm::Map::from_file(path);
  if (!map) {
    print_load_failure(path, map.error());
    run.fail();
    return;
  }
  job.map = std::move(*map);
  const dmm::MapSize size = job.map.size();
  std::tie(job.lo, job.hi) = clamp_bounds(run.cmd.min, run.cmd.max, size);
  support::write_stdout(fmt::format("{}rendering from {} to {}\n", job.prefix, job.lo.to_string(), job.hi.to_string()));
  // A map without tiles (its only blocks at coordinate 0) has nothing to render.
  if (size.x == 0 || size.y == 0 || size.z == 0) return;
  const auto first = static_cast<std::uint32_t>(job.lo.z - 1);
  const auto last = static_cast<std::uint32_t>(job.hi.z - 1);
  if (run.parallel) {
    tbb::parallel_for(first, last + 1, [&](std::uint32_t level) { render_level(run, job, level); });
  } else {
    for (std::uint32_t level = first; level <= last; ++level) render_level(run, job, level);
  }
}

}  // namespace

CommandResult minimap_command(const Opt& opt, const Minimap& cmd, Context& ctx) {
  if (!ctx.load_environment(opt.environment)) return std::unexpected(Stop{1});
  print_parse_error_notice(ctx.dm_context, Stream::Stdout);
  Run run{.cmd = cmd,
          .ctx = ctx,
          .passes = render_passes::select_render_passes(split_pass_names(cmd.enable), split_pass_names(cmd.disable),
                                                        ctx.dm_context.config().map_renderer),
          .messages = {},
          .stop = {},
          .turns = {},
          // The pool decides, sized from --jobs: one thread is a serial run. --jobs 0 on a
          // machine that lets the process run on one processor is therefore serial too, and its
          // lines go without the map-name prefix of a parallel run.
          .parallel = support::pool_is_parallel()};
  if (run.parallel) {
    tbb::parallel_for_each(cmd.files.begin(), cmd.files.end(),
                           [&](const std::string& path) { render_file(run, path); });
  } else {
    for (const std::string& path : cmd.files) render_file(run, path);
  }
  return {};
}

}  // namespace tessmap
