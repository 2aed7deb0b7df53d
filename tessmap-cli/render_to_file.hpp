#pragma once

// The step from a map to image files that `minimap` and `render-many` share: what the renders of
// one run share, rendering a rectangle of one level, and saving the image in its path's turn.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

  /// Whether the run has been stopped.
  bool stopped() const { return stop.load(); }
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

/// Renders the area with the run's passes, messages and icon cache, in a scratch arena of its own.
std::expected<image::Image, Error> render_image(RenderRun& run, const RenderArea& area);

/// Writes `image` to `path` as PNG; to be called in the path's turn (`RenderRun::turns`), so that
/// two jobs writing one path leave one whole image.
std::expected<void, Error> save_image(const image::Image& image, const std::string& path);

/// Prints "there were some parsing errors; render may be inaccurate" on `stream` once when the
/// diagnostics kept from loading the environment hold an error.
void print_parse_error_notice(const Context& ctx, messages::Stream stream);

}  // namespace tessmap
