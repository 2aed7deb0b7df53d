#pragma once

// The step from a map to image files that `minimap` and `render-many` share: what the renders of
// one run share, rendering a rectangle of one level, and saving the image in its path's turn.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "support/memory_budget.hpp"
#include "tessmap-cli/context.hpp"
#include "tessmap-cli/path_turns.hpp"
#include "tessmap/dmm.hpp"
#include "tessmap/error.hpp"
#include "tessmap/image.hpp"
#include "tessmap/messages.hpp"
#include "tessmap/minimap.hpp"
#include "tessmap/render_pass.hpp"

namespace tessmap {

/// What every render of one run shares: the loaded environment and icon cache, the passes, the
/// messages printed once per run, the turns at output paths, and the flag that stops the run.
struct RenderRun {
  /// The run over the context's environment, with the passes that `enable` and `disable` choose
  /// beside the environment's configuration.
  RenderRun(Context& context, std::span<const std::string> enable, std::span<const std::string> disable);

  /// The loaded environment, its icon cache and the failure counter.
  Context& ctx;
  /// The chosen passes, in table order.
  const std::vector<std::unique_ptr<render_passes::RenderPass>> passes;
  /// What the renders print, once per run for most kinds.
  messages::RenderMessages messages;
  /// The output paths being written, one job at a time each.
  PathTurns turns;
  /// Set when the run must end: jobs still running skip the rest of their work.
  std::atomic<bool> stop{false};
  /// The memory that the images of the levels in flight may take together.
  support::MemoryBudget budget;

  /// Whether the run has been stopped, or standard output or error can no longer be written: a
  /// run whose progress nobody reads starts no new map or level.
  bool stopped() const;

  /// Notes that `writer` writes `path`; the first time a writer writes a name that another one
  /// wrote earlier in the run, says so on standard error.
  void note_output(const std::string& path, const std::string& writer);

 private:
  // Says once of each name in `enable` and `disable` that no pass has it.
  static void warn_unknown_passes(std::span<const std::string> enable, std::span<const std::string> disable);

  std::mutex outputs_mutex_;
  // Each output name with the first writer of it, and the writers already told of.
  std::unordered_map<std::string, std::string> writer_of_;
  std::unordered_set<std::string> noted_;
};

/// What one render draws: a rectangle of one level of a map.
struct RenderArea {
  const dmm::Map& map;
  /// The level, 0-based.
  std::uint32_t level = 0;
  /// The rectangle, 0-based and inclusive, y from the south.
  minimap::TileXY min;
  minimap::TileXY max;
  /// How messages name the map: its path as given.
  std::string_view map_name;
};

/// One image to render to its file.
struct FileJob {
  RenderArea area;
  /// The output file.
  std::string path;
  /// Who writes it, as the note about an output name that two of a run's maps write names them.
  std::string writer;
  /// The size the image is to have, given the rendered one's; nothing keeps it. The image is then
  /// rendered whole; otherwise it goes to its file band by band, never held whole.
  std::function<std::optional<std::pair<std::uint32_t, std::uint32_t>>(std::uint32_t, std::uint32_t)> resize_to = {};
  /// Called once the image is rendered, before anything is written; false ends the job (its
  /// message printed and its failure counted by the callback).
  std::function<bool()> before_output = {};
  /// Called before a resize to the size given.
  std::function<void(std::uint32_t, std::uint32_t)> before_resize = {};
  /// Called in the file's turn, just before it is written.
  std::function<void()> before_save = {};
  /// Run on the written file under its temporary name, before it takes its own: the optimisers.
  /// An error ends the job and leaves the file's name as it was.
  std::function<std::expected<void, std::string>(const std::filesystem::path&)> optimise = {};
};

/// Where a job to a file failed, with the error's text.
struct FileJobError {
  enum class Step : std::uint8_t {
    /// The render failed, or its memory is more than the whole budget.
    Render,
    Resize,
    Save,
    Optimise,
  };
  Step step;
  std::string text;
};

/// Renders the job's area with the run's passes, messages and icon cache into its file, whole or
/// not at all (under a temporary name, renamed once written and optimised), in the file's turn.
/// The image memory is taken from the run's budget first and given back once the file is written.
/// Nothing when the job was left because the run stopped or `before_output` said so.
std::expected<void, FileJobError> render_to_file(RenderRun& run, const FileJob& job);

/// Prints "there were some parsing errors; render may be inaccurate" on `stream` once when the
/// diagnostics kept from loading the environment hold an error.
void print_parse_error_notice(const Context& ctx, messages::Stream stream);

}  // namespace tessmap
