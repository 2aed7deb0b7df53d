// One JSON request on standard input names maps and rectangles of them; the environment loads
// once, every rectangle renders on the pool, and one JSON answer on standard output names the
// files written, in request order.

#include "tessmap-cli/render_many.hpp"

#include <fmt/format.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fatal.hpp"
#include "support/io_error.hpp"
#include "support/output.hpp"
#include "support/paths.hpp"
#include "tessmap-cli/map_load.hpp"
#include "tessmap-cli/minimap_files.hpp"
#include "tessmap-cli/render_to_file.hpp"
#include "tessmap/dmm.hpp"
#include "tessmap/minimap.hpp"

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
struct RenderManyRun {
  const RenderManyCommand& request;
  // Its stop flag is set by the first job that fails: the others skip what is left, and no answer
  // is written.
  RenderRun render;
  // The file names, by file and chunk.
  std::vector<std::vector<std::string>> results;

  // Stops the run, the failure's message printed already.
  bool fail() {
    render.stop.store(true);
    return false;
  }
  bool fail(std::string_view message) {
    support::write_stderr(message);
    return fail();
  }
};

// Renders and writes chunk j of file i.
bool render_chunk(RenderManyRun& run, std::size_t i, std::size_t j, const dmm::Map& map, const std::string& stem,
                  const RenderManyChunk& chunk, const ChunkBounds& bounds) {
  if (run.render.stopped()) return false;
  support::write_stderr(fmt::format("{}/{}: render {}\n", i, j, chunk.debug_text()));
  std::string name = fmt::format("{}_z{}_chunk{}.png", stem, chunk.z, j);
  const std::string path = support::paths::join(run.request.output_directory, name).native();
  auto done = render_to_file(
      run.render, FileJob{
                      .area =
                          RenderArea{
                              .map = map,
                              .level = bounds.level,
                              .min = bounds.min,
                              .max = bounds.max,
                              .map_name = run.request.files[i].path,
                          },
                      .path = path,
                      .writer = fmt::format("file {} ({})", i, run.request.files[i].path),
                      .before_save = [&] { support::write_stderr(fmt::format("{}/{}: save {}\n", i, j, name)); },
                  });
  if (!done) {
    if (done.error().step == FileJobError::Step::Render)
      return run.fail(fmt::format("file {} chunk {}: {}\n", i, j, done.error().text));
    return run.fail(fmt::format("Failed to save {}:\n{}\n", path, done.error().text));
  }
  if (run.render.stopped()) return false;
  run.results[i][j] = std::move(name);
  return true;
}

// Reads file i's map, checks its chunks and renders them on the pool.
bool render_file(RenderManyRun& run, std::size_t i) {
  if (run.render.stopped()) return false;
  const RenderManyFile& file = run.request.files[i];
  support::write_stderr(fmt::format("{}: load {}\n", i, file.path));
  std::optional<std::string> stem = output_stem(file.path);
  if (!stem) return run.fail(fmt::format("file {}: the path does not end in a file name\n", i));
  std::optional<dmm::Map> map = run.render.ctx.map_reads.take(i, file.path);
  if (!map) return run.fail();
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
  // A chunk that fails stops the run; the chunks not yet begun see it and skip.
  tbb::parallel_for(std::size_t{0}, chunks.size(),
                    [&](std::size_t j) { render_chunk(run, i, j, *map, *stem, chunks[j], bounds[j]); });
  return !run.render.stopped();
}

}  // namespace

std::vector<std::string_view> render_many_maps(const RenderManyOptions& options) {
  std::vector<std::string_view> paths;
  if (!options.request) return paths;
  for (const RenderManyFile& file : options.request->files) paths.emplace_back(file.path);
  return paths;
}

void declare_render_many(CLI::App&, RenderManyOptions&) {}

CommandResult read_render_many_request(RenderManyOptions& options) {
  auto input = read_request();
  if (!input) {
    support::write_stderr("render-many: cannot read the request: " + input.error() + "\n");
    return std::unexpected(Stop{1});
  }
  auto request = parse_render_many_request(*input);
  if (!request) {
    support::write_stderr("render-many: bad request: " + request.error() + "\n");
    return std::unexpected(Stop{1});
  }
  options.request = std::move(*request);
  return {};
}

CommandResult render_many(const RenderManyOptions& options, Context& ctx) {
  if (!options.request) support::fatal("render-many runs without its request");
  const RenderManyCommand& request = *options.request;
  print_parse_error_notice(ctx, messages::Stream::Stderr);
  RenderManyRun run{
      .request = request,
      .render = RenderRun(ctx, request.enable, request.disable),
      .results = std::vector<std::vector<std::string>>(request.files.size()),
  };

  // The empty directory is the current one, which is there.
  std::error_code ec;
  if (!request.output_directory.empty()) std::filesystem::create_directories(request.output_directory, ec);
  if (ec) {
    support::write_stderr(fmt::format("failed to create output directory {}:\n{}\n", request.output_directory,
                                      support::IoError::from_errno(ec.value()).text()));
    ctx.add_failure();
    return std::unexpected(Stop{1});
  }

  tbb::task_group_context group;
  tbb::parallel_for(
      std::size_t{0}, request.files.size(),
      [&](std::size_t i) {
        if (!render_file(run, i)) group.cancel_group_execution();
      },
      tbb::auto_partitioner(), group);
  if (run.render.stopped()) return std::unexpected(Stop{1});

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
