// `render-many`: one JSON request on standard input names maps and rectangles of them; the
// environment loads once, every rectangle renders on the pool (always, whatever --jobs says), and
// one JSON answer on standard output names the files written, in request order.

#include <fmt/format.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/io_error.hpp"
#include "support/output.hpp"
#include "support/paths.hpp"
#include "tessmap-cli/commands.hpp"
#include "tessmap-cli/minimap_files.hpp"
#include "tessmap-cli/path_turns.hpp"
#include "tessmap-cli/render_many_request.hpp"
#include "tessmap/dmm.hpp"
#include "tessmap/minimap.hpp"
#include "tessmap/png.hpp"

namespace tessmap {

namespace {

// Reads standard input to its end, or to one byte past the request limit, so that an endless input
// is refused rather than held.
std::expected<std::string, std::string> read_request() {
  std::string input;
  char buffer[1 << 16];
  while (input.size() <= MAX_REQUEST_BYTES) {
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(support::IoError::from_errno(errno).text());
    if (n == 0) break;
    input.append(buffer, static_cast<std::size_t>(n));
  }
  return input;
}

// What the jobs of one run share.
struct Run {
  const RenderManyCommand& request;
  Context& ctx;
  std::vector<std::unique_ptr<render_passes::RenderPass>> passes;
  messages::RenderMessages messages;
  PathTurns turns;
  // Set by the first job that fails: the others skip what is left, and no answer is written.
  std::atomic<bool> failed{false};
  // The file names, by file and chunk.
  std::vector<std::vector<std::string>> results;

  bool fail() {
    failed.store(true);
    return false;
  }
};

// Renders and writes chunk j of file i.
bool render_chunk(Run& run, std::size_t i, std::size_t j, const dmm::Map& map, const std::string& stem,
                  const RenderManyChunk& chunk, const ChunkBounds& bounds) {
  if (run.failed.load()) return false;
  support::write_stderr(fmt::format("{}/{}: render {}\n", i, j, chunk.debug_text()));
  render_passes::Arena arena;
  const minimap::RenderContext render{
      .objtree = run.ctx.object_tree,
      .map = map,
      .level = map.level(bounds.level),
      .render_passes = run.passes,
      .messages = run.messages,
      .arena = arena,
      .min = bounds.min,
      .max = bounds.max,
      .map_name = run.request.files[i].path,
  };
  auto image = minimap::generate(render, run.ctx.icon_cache);
  if (!image) {
    support::write_stderr(fmt::format("file {} chunk {}: {}\n", i, j, image.error()));
    return run.fail();
  }
  std::string name = fmt::format("{}_z{}_chunk{}.png", stem, chunk.z, j);
  support::write_stderr(fmt::format("{}/{}: save {}\n", i, j, name));
  const std::string path = support::paths::join(run.request.output_directory, name).native();
  auto turn = run.turns.take(path);
  // The writer's own parallel work stays inside, so that a thread waiting for it never takes up
  // another chunk that could wait for this one's turn on its path.
  auto saved = tbb::this_task_arena::isolate([&] { return png::write_file(*image, path); });
  if (!saved) {
    support::write_stderr(fmt::format("Failed to save {}:\n{}\n", path, saved.error().text()));
    return run.fail();
  }
  run.results[i][j] = std::move(name);
  return true;
}

// Reads file i's map, checks its chunks and renders them on the pool.
bool render_file(Run& run, std::size_t i) {
  if (run.failed.load()) return false;
  const RenderManyFile& file = run.request.files[i];
  support::write_stderr(fmt::format("{}: load {}\n", i, file.path));
  // Output names come only from the map's own name, so that they stay in the output directory.
  std::optional<std::string> name = map_file_name(file.path);
  if (!name) {
    support::write_stderr(fmt::format("file {}: the path does not end in a file name\n", i));
    return run.fail();
  }
  const std::string stem = file_stem(*name);
  auto map = dmm::Map::from_file(file.path);
  if (!map) {
    print_load_failure(file.path, map.error());
    return run.fail();
  }
  std::vector<RenderManyChunk> chunks;
  if (file.chunks) {
    chunks = *file.chunks;
  } else {
    for (std::uint32_t z = 1; z <= map->size().z; ++z) chunks.push_back(RenderManyChunk{.z = z});
  }
  // Every chunk is checked before any of them renders.
  std::vector<ChunkBounds> bounds;
  bool all_good = true;
  for (std::size_t j = 0; j < chunks.size(); ++j) {
    auto b = chunk_bounds(chunks[j], map->size());
    if (!b) {
      support::write_stderr(fmt::format("file {} chunk {}: {}\n", i, j, b.error()));
      all_good = false;
      continue;
    }
    bounds.push_back(*b);
  }
  if (!all_good) return run.fail();
  run.results[i].resize(chunks.size());
  // A chunk that fails sets the run's flag; the chunks not yet begun see it and skip.
  tbb::parallel_for(std::size_t{0}, chunks.size(),
                    [&](std::size_t j) { render_chunk(run, i, j, *map, stem, chunks[j], bounds[j]); });
  return !run.failed.load();
}

}  // namespace

CommandResult render_many(const Opt& opt, Context& ctx) {
  auto input = read_request();
  if (!input) {
    support::write_stderr("render-many: cannot read the request: " + input.error() + "\n");
    return std::unexpected(Stop{1});
  }
  // The environment is loaded only for a request that reads: a bad request never prints "parsing".
  auto request = parse_render_many_request(*input);
  if (!request) {
    support::write_stderr("render-many: bad request: " + request.error() + "\n");
    return std::unexpected(Stop{1});
  }
  if (!ctx.load_environment(opt.environment)) return std::unexpected(Stop{1});
  print_parse_error_notice(ctx.dm_context, Stream::Stderr);
  Run run{.request = *request,
          .ctx = ctx,
          .passes = render_passes::select_render_passes(request->enable, request->disable,
                                                        ctx.dm_context.config().map_renderer),
          .messages = {},
          .turns = {},
          .failed = {},
          .results = std::vector<std::vector<std::string>>(request->files.size())};

  std::error_code ec;
  std::filesystem::create_directories(request->output_directory, ec);
  if (ec) {
    support::write_stderr(fmt::format("failed to create output directory {}:\n{}\n", request->output_directory,
                                      support::IoError::from_errno(ec.value()).text()));
    ctx.add_failure();
    return std::unexpected(Stop{1});
  }

  tbb::task_group_context group;
  tbb::parallel_for(
      std::size_t{0}, request->files.size(),
      [&](std::size_t i) {
        if (!render_file(run, i)) group.cancel_group_execution();
      },
      tbb::auto_partitioner(), group);
  if (run.failed.load()) return std::unexpected(Stop{1});

  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const std::vector<std::string>& names : run.results) {
    nlohmann::ordered_json chunks = nlohmann::ordered_json::array();
    for (const std::string& name : names) chunks.push_back({{"filename", name}});
    files.push_back({{"chunks", std::move(chunks)}});
  }
  nlohmann::ordered_json answer = nlohmann::ordered_json::object();
  answer["files"] = std::move(files);
  // The answer is the last thing on standard output, with nothing after its closing brace.
  support::write_stdout(answer.dump());
  return {};
}

}  // namespace tessmap
