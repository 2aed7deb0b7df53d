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

// The level's image; nothing when it cannot be rendered.
std::optional<image::Image> render(MinimapRun& run, const MapJob& job, std::uint32_t level) {
  auto image = render_image(run.render, job.area(level));
  if (!image) {
    run.fail(fmt::format("Failed to render {} z={}:\n{}\n", job.path, level + 1, image.error()));
    return std::nullopt;
  }
  return std::move(*image);
}

// The output directory, made for every level that gets this far.
bool make_output_directory(MinimapRun& run) {
  std::error_code ec;
  std::filesystem::create_directories(run.options.output, ec);
  if (!ec) return true;
  run.fail(fmt::format("Failed to create output directory {}:\n{}\n", run.options.output,
                       support::IoError::from_errno(ec.value()).text()));
  return false;
}

// The image at the size --width and --height ask for, when that is another size.
bool resize_to_target(MinimapRun& run, const MapJob& job, const std::string& file, image::Image& image) {
  auto target = resize_target(image.width, image.height, run.options.width, run.options.height);
  if (!target) return true;
  support::write_stdout(fmt::format("{}resizing {} to {}x{}\n", job.prefix, file, target->first, target->second));
  auto resized = resize(image, target->first, target->second);
  if (!resized) {
    run.fail(fmt::format("Failed to resize {}:\n{}\n", file, resized.error()));
    return false;
  }
  image = std::move(*resized);
  return true;
}

// The image written to its file in the file's turn, which is given back held so that the
// optimisers work on this image's file; null when the run stopped meanwhile or the write failed.
std::unique_ptr<PathTurns::Turn> save(MinimapRun& run, const MapJob& job, const std::string& file,
                                      const image::Image& image) {
  auto turn = run.render.turns.take(file);
  if (run.render.stopped()) return nullptr;
  support::write_stdout(fmt::format("{}saving {}\n", job.prefix, file));
  if (auto saved = save_image(image, file); !saved) {
    run.fail_and_stop(fmt::format("Failed to save {}:\n{}\n", file, saved.error().text()));
    return nullptr;
  }
  return turn;
}

// The optimisers asked for, on the saved file.
void optimise(MinimapRun& run, const MapJob& job, const std::string& file) {
  // A name that starts with '-' would be read as an option.
  const std::string argument = optimiser_argument(file);
  if (run.options.pngcrush) {
    support::write_stdout(fmt::format("    pngcrush {}\n", file));
    if (!run_optimiser({"pngcrush", "-ow", argument, argument + ".temp"}))
      return run.fail_and_stop("pngcrush failed\n");
  }
  if (run.options.optipng) {
    support::write_stdout(fmt::format("{}optipng {}\n", job.prefix, file));
    if (!run_optimiser({"optipng", argument})) return run.fail_and_stop("optipng failed\n");
  }
}

void render_level(MinimapRun& run, const MapJob& job, std::uint32_t level) {
  if (run.render.stopped()) return;
  support::write_stdout(fmt::format("{}generating z={}\n", job.prefix, level + 1));
  std::optional<image::Image> image = render(run, job, level);
  if (!image || run.render.stopped() || !make_output_directory(run)) return;
  const std::string file = minimap_file_name(run.options.output, job.stem, level + 1);
  if (!resize_to_target(run, job, file, *image)) return;
  auto turn = save(run, job, file, *image);
  if (turn == nullptr) return;
  // The optimisers work on the file; the image is not needed any more.
  *image = image::Image();
  optimise(run, job, file);
}

void render_file(MinimapRun& run, const std::string& path) {
  if (run.render.stopped()) return;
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
  std::optional<dmm::Map> map = load_map(path);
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
    tbb::parallel_for_each(options.files.begin(), options.files.end(),
                           [&](const std::string& path) { render_file(run, path); });
  } else {
    for (const std::string& path : options.files) render_file(run, path);
  }
  return {};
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
