#pragma once

// One rectangle of one z-level of a map rendered into an image at 32 pixels a tile: the map's
// dictionary becomes atoms through the passes' filters and expansions; every atom of every tile
// becomes sprites (its own, its underlays and overlays, what its neighbours make of it); the
// sprites are filtered, sorted stably by plane and layer, and composited from the icon sheets with
// straight alpha.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/objtree/objtree.hpp"
#include "support/atomic_file.hpp"
#include "tessmap/dmm.hpp"
#include "tessmap/error.hpp"
#include "tessmap/icon_cache.hpp"
#include "tessmap/image.hpp"
#include "tessmap/messages.hpp"
#include "tessmap/png.hpp"
#include "tessmap/render_pass.hpp"
#include "tessmap/sprite.hpp"

namespace tessmap::minimap {

/// A tile as 0-based (x, y): x from the west edge, y from the south edge.
struct TileXY {
  std::uint32_t x = 0;
  std::uint32_t y = 0;

  friend bool operator==(const TileXY&, const TileXY&) = default;
};

/// Everything one render needs, built by its caller.
struct RenderContext {
  const quillet::objtree::ObjectTree& objtree;
  const dmm::Map& map;
  /// The key grid of the level: rows from north (0) to south, columns from west (0) to east.
  dmm::LevelView level;
  /// The passes of the run, in table order.
  std::span<const std::unique_ptr<render_passes::RenderPass>> render_passes;
  /// The messages of the run, shared by every render of it.
  messages::RenderMessages& messages;
  /// The render's scratch arena, released by the caller after the render.
  render_passes::Arena& arena;
  /// The rectangle, inclusive, y from the south.
  TileXY min;
  TileXY max;
  /// How messages name the map (its path as given), for the notes that are made once per map.
  std::string_view map_name = {};
};

/// One sprite of the render list, with the tile it stands on (column, and row from the north).
struct PlacedSprite {
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  sprite::Sprite sprite;
};

/// The sorted render list of a render, as it is drawn: for tests and tools that look at what a
/// render is made of.
std::expected<std::vector<PlacedSprite>, Error> render_list(const RenderContext& ctx);

/// Renders the rectangle. Problems with prefabs, atoms and icons are reported and the piece is
/// skipped; the error result is only for a rectangle that is empty, leaves the level or makes an
/// image beyond the size limit.
std::expected<image::Image, Error> generate(const RenderContext& ctx, icon_cache::IconCache& icons);

/// Where one render spent its time, phase by phase, for the benchmarks.
struct RenderTimes {
  using Duration = std::chrono::steady_clock::duration;
  /// The dictionary phase: filters, type lookups and expansions of every prefab.
  Duration atoms{0};
  /// The tile phase: the sprites of every atom of every tile, with their underlays and overlays.
  Duration tiles{0};
  /// The sprite filters and the sort by plane and layer.
  Duration sort{0};
  /// The icon files the level uses, read and decoded (those the shared cache did not hold yet).
  Duration icons{0};
  /// The icon file, state and frame rectangle of every sorted sprite, placed and clipped (the
  /// icon files' loading apart).
  Duration frames{0};
  /// The image allocated and every frame composited into it.
  Duration draw{0};
  /// Compressing and writing the PNG file, for a render streamed to one.
  Duration png{0};
  /// The sprites of the sorted list.
  std::size_t sprites = 0;
};

/// A render made up to its drawing: the level's sprites built, filtered and sorted, its icon files
/// loaded, every frame placed. What is left is drawing it band by band into a PNG file, a few bands
/// at a time, so that a caller can take the memory that needs, or its file's turn, first. It holds
/// on to `ctx` and what it names, which must outlive it.
class PreparedRender {
 public:
  /// Everything up to the drawing; the errors are `generate`'s, but for the size limit of a whole
  /// image (a PNG file has its own).
  static std::expected<PreparedRender, Error> prepare(const RenderContext& ctx, icon_cache::IconCache& icons,
                                                      RenderTimes& times);

  PreparedRender(PreparedRender&&) noexcept;
  PreparedRender& operator=(PreparedRender&&) noexcept;
  ~PreparedRender();

  /// The image's size in pixels.
  std::uint32_t width() const;
  std::uint32_t height() const;
  /// About the most memory `write_png` holds at once for its bands (on the calling thread's pool).
  std::uint64_t stream_bytes(const png::EncodeOptions& options = {}) const;

  /// Draws the image band by band into `file` as PNG, byte for byte the file of `generate`'s
  /// image written by `png::write_file` with the same options; `file` is then closed, for the
  /// caller to commit (or drop).
  std::expected<void, Error> write_png(support::io::AtomicFile& file, RenderTimes& times,
                                       const png::EncodeOptions& options = {});

 private:
  struct State;
  explicit PreparedRender(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

/// Renders the rectangle into a PNG file band by band, never holding the whole image: a few bands
/// of rows are drawn, compressed and written at a time, their buffers reused, so that a level in
/// flight holds some megabytes of image whatever its size. The file is byte for byte that of
/// `generate`'s image written by `png::write_file` (with the same options), and `file` is closed, for the caller to
/// commit (or drop). The errors are `generate`'s, but for the size limit of a whole image, and the writer's.
std::expected<void, Error> render_png(const RenderContext& ctx, icon_cache::IconCache& icons,
                                      support::io::AtomicFile& file, RenderTimes& times,
                                      const png::EncodeOptions& options = {});

/// `generate`, also giving where the time went.
std::expected<image::Image, Error> generate(const RenderContext& ctx, icon_cache::IconCache& icons, RenderTimes& times);

}  // namespace tessmap::minimap
