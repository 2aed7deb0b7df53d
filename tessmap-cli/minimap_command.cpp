#include "tessmap-cli/minimap_command.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_for_each.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include <CLI/CLI.hpp>

#include "support/io_error.hpp"
#include "support/output.hpp"
#include "support/parallel.hpp"
#include "support/try.hpp"
#include "tessmap-cli/map_load.hpp"
#include "tessmap-cli/minimap_files.hpp"
#include "tessmap-cli/render_to_file.hpp"
#include "tessmap/dmm.hpp"
#include "tessmap/minimap.hpp"
#include "tessmap/resize.hpp"

extern char** environ;

namespace tessmap {

namespace {

// What every map and level job of one run shares.
struct MinimapRun {
  const MinimapOptions& options;
  RenderRun render;
  // Whether maps and levels render side by side, their progress lines prefixed with the map's name.
  bool parallel = false;

  // A failure that lets the run go on, its message printed already.
  void fail() { render.ctx.add_failure(); }
  void fail(std::string_view message) {
    support::write_stderr(message);
    fail();
  }
  // A failure after which nothing more is written (an image that cannot be written, an optimiser
  // that fails): jobs still running skip the rest of their work, and the run ends.
  void fail_and_stop(std::string_view message) {
    fail(message);
    render.stop.store(true);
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

  // The level's rectangle between the bounds, which count from 1.
  RenderArea area(std::uint32_t level) const {
    return RenderArea{
        .map = map,
        .level = level,
        .min = {static_cast<std::uint32_t>(lo.x - 1), static_cast<std::uint32_t>(lo.y - 1)},
        .max = {static_cast<std::uint32_t>(hi.x - 1), static_cast<std::uint32_t>(hi.y - 1)},
        .map_name = path,
    };
  }
};

// Runs an optimiser on a file: its standard error discarded, the others inherited. Nothing when
// it ran and exited with status 0, else what went wrong.
std::expected<void, std::string> run_optimiser(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::unexpected(args[0] + " failed");
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int code = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (code == ENOENT) return std::unexpected(args[0] + ": not found on PATH");
  if (code != 0) return std::unexpected(args[0] + " failed: " + support::IoError::from_errno(code).text());
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(args[0] + " failed");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::unexpected(args[0] + " failed");
  return {};
}

// The optimisers asked for, on the written file under its temporary name; the lines name the file
// by its own name.
std::expected<void, std::string> optimise(MinimapRun& run, const MapJob& job, const std::string& file,
                                          const std::filesystem::path& written) {
  // A name that starts with '-' would be read as an option.
  const std::string argument = optimiser_argument(written.native());
  if (run.options.pngcrush) {
    support::write_stdout(fmt::format("    pngcrush {}\n", file));
    TESSMAP_RETURN_IF_ERROR(run_optimiser({"pngcrush", "-ow", argument, argument + ".temp"}));
  }
  if (run.options.optipng) {
    support::write_stdout(fmt::format("{}optipng {}\n", job.prefix, file));
    TESSMAP_RETURN_IF_ERROR(run_optimiser({"optipng", argument}));
  }
  return {};
}

// The output directory, made for every level that gets this far.
bool make_output_directory(MinimapRun& run) {
  // The empty directory is the current one, which is there.
  if (run.options.output.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(run.options.output, ec);
  if (!ec) return true;
  run.fail(fmt::format("Failed to create output directory {}:\n{}\n", run.options.output,
                       support::IoError::from_errno(ec.value()).text()));
  return false;
}

// Renders a level to its file: render, make the directory, resize, save, optimise.
void render_level(MinimapRun& run, const MapJob& job, std::uint32_t level) {
  if (run.render.stopped()) return;
  support::write_stdout(fmt::format("{}generating z={}\n", job.prefix, level + 1));
  const std::string file = minimap_file_name(run.options.output, job.stem, level + 1);
  FileJob to_file{
      .area = job.area(level),
      .path = file,
      .writer = job.path,
      .before_output = [&] { return make_output_directory(run); },
      .before_resize =
          [&](std::uint32_t width, std::uint32_t height) {
            support::write_stdout(fmt::format("{}resizing {} to {}x{}\n", job.prefix, file, width, height));
          },
      .before_save = [&] { support::write_stdout(fmt::format("{}saving {}\n", job.prefix, file)); },
  };
  if (run.options.width != 0 || run.options.height != 0) {
    to_file.resize_to = [&](std::uint32_t width, std::uint32_t height) {
      return resize_target(width, height, run.options.width, run.options.height);
    };
  }
  if (run.options.pngcrush || run.options.optipng) {
    to_file.optimise = [&](const std::filesystem::path& written) { return optimise(run, job, file, written); };
  }
  auto done = render_to_file(run.render, to_file);
  if (done) return;
  switch (done.error().step) {
    case FileJobError::Step::Render:
      return run.fail(fmt::format("Failed to render {} z={}:\n{}\n", job.path, level + 1, done.error().text));
    case FileJobError::Step::Resize:
      return run.fail(fmt::format("Failed to resize {}:\n{}\n", file, done.error().text));
    case FileJobError::Step::Save:
      return run.fail_and_stop(fmt::format("Failed to save {}:\n{}\n", file, done.error().text));
    case FileJobError::Step::Optimise: return run.fail_and_stop(done.error().text + "\n");
  }
}

void render_file(MinimapRun& run, std::size_t index) {
  if (run.render.stopped()) return;
  const std::string& path = run.options.files[index];
  MapJob job{.path = path, .prefix = {}, .stem = {}, .map = {}, .lo = {}, .hi = {}};
  if (run.parallel) {
    // A path without a file name is named as it was given.
    std::optional<std::string> name = map_file_name(path);
    job.prefix = (name ? *name : path) + ": ";
    support::write_stdout(job.prefix + path + "\n");
  } else {
    job.prefix = "    ";
    support::write_stdout(path + "\n");
  }
  std::optional<std::string> stem = output_stem(path);
  if (!stem) return run.fail(fmt::format("Failed to load {}:\nthe path does not end in a file name\n", path));
  job.stem = std::move(*stem);
  std::optional<dmm::Map> map = run.render.ctx.map_reads.take(index, path);
  if (!map) return run.fail();
  job.map = std::move(*map);
  const dmm::MapSize size = job.map.size();
  std::tie(job.lo, job.hi) = clamp_bounds(run.options.min, run.options.max, size);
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

void declare_minimap(CLI::App& sub, MinimapOptions& into) {
  sub.add_option("-o,--output", into.output, "The output directory")->type_name("OUTPUT")->capture_default_str();
  add_read_option(sub, "--min", "Set the minimum x,y or x,y,z coordinate to act upon (1-indexed, inclusive)", into.min,
                  CoordArg::from_str)
      ->type_name("MIN");
  add_read_option(sub, "--max", "Set the maximum x,y or x,y,z coordinate to act upon (1-indexed, inclusive)", into.max,
                  CoordArg::from_str)
      ->type_name("MAX");
  sub.add_option("--enable", into.enable, R"(Enable render-passes, or "all" to only exclude those passed to --disable)")
      ->type_name("ENABLE");
  sub.add_option("--disable", into.disable, R"(Disable render-passes, or "all" to only use those passed to --enable)")
      ->type_name("DISABLE");
  sub.add_flag("--pngcrush", into.pngcrush, "Run output through pngcrush automatically. Requires pngcrush");
  sub.add_flag("--optipng", into.optipng, "Run output through optipng automatically. Requires optipng");
  add_read_option(sub, "--width", "Target width. Anything below 1 gets ignored", into.width, parse_u32)
      ->type_name("WIDTH")
      ->default_str("0");
  add_read_option(sub, "--height", "Target height. Anything below 1 gets ignored", into.height, parse_u32)
      ->type_name("HEIGHT")
      ->default_str("0");
  sub.add_option("FILES", into.files, "The list of maps to process")->type_name("");
}

CommandResult minimap_command(const MinimapOptions& options, Context& ctx) {
  print_parse_error_notice(ctx, messages::Stream::Stdout);
  MinimapRun run{
      .options = options,
      .render = RenderRun(ctx, split_pass_names(options.enable), split_pass_names(options.disable)),
      // The pool decides, sized from --jobs: one thread is a serial run. --jobs 0 on a machine
      // that lets the process run on one processor is therefore serial too, and its lines go
      // without the map-name prefix of a parallel run.
      .parallel = support::pool_is_parallel(),
  };
  if (run.parallel) {
    // One map to a task.
    tbb::parallel_for(
        std::size_t{0}, options.files.size(), [&](std::size_t i) { render_file(run, i); }, tbb::simple_partitioner());
  } else {
    for (std::size_t i = 0; i < options.files.size(); ++i) render_file(run, i);
  }
  return {};
}

std::vector<std::string_view> minimap_maps(const MinimapOptions& options) {
  return {options.files.begin(), options.files.end()};
}

std::vector<std::string> split_pass_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    names.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return names;
    start = comma + 1;
  }
}

}  // namespace tessmap
