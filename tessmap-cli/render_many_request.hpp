#pragma once

// The request of `render-many`: the records it reads from standard input, in their object or their
// array form, and the reader that keeps the line and column of every problem.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessmap/dmm.hpp"
#include "tessmap/minimap.hpp"

namespace tessmap {

/// One rectangle of one level to render: 1-based, inclusive, y counted from the south edge.
struct RenderManyChunk {
  std::uint64_t z = 0;
  std::optional<std::uint64_t> min_x{};
  std::optional<std::uint64_t> min_y{};
  std::optional<std::uint64_t> max_x{};
  std::optional<std::uint64_t> max_y{};

  /// "RenderManyChunk { z: 2, min_x: None, min_y: Some(5), max_x: None, max_y: None }".
  std::string debug_text() const;

  friend bool operator==(const RenderManyChunk&, const RenderManyChunk&) = default;
};

/// One map to render; no chunks means one chunk per level.
struct RenderManyFile {
  std::string path;
  std::optional<std::vector<RenderManyChunk>> chunks{};

  friend bool operator==(const RenderManyFile&, const RenderManyFile&) = default;
};

/// The whole request.
struct RenderManyCommand {
  std::string output_directory;
  std::vector<RenderManyFile> files;
  std::vector<std::string> enable;
  std::vector<std::string> disable;

  friend bool operator==(const RenderManyCommand&, const RenderManyCommand&) = default;
};

/// The most bytes a request may hold: far beyond any real request, and a bound on what a caller
/// can make the tool hold in memory before anything is checked.
inline constexpr std::size_t MAX_REQUEST_BYTES = std::size_t{64} << 20;

/// The deepest nesting of arrays and objects a request may have, counting the request itself: the
/// records nest four deep, and unknown members are skipped without recursion up to this depth.
inline constexpr std::size_t MAX_REQUEST_DEPTH = 128;

/// Where a chunk renders: its 0-based level and its rectangle as the renderer takes it (0-based,
/// inclusive, y from the south).
struct ChunkBounds {
  std::uint32_t level = 0;
  minimap::TileXY min;
  minimap::TileXY max;
};

/// The bounds of a chunk of a map of `size`: each minimum is the given one less 1 (0 for none or
/// 0), each maximum the given one cut to the map, less 1 (the map's edge for none). Refused, with
/// the reason: a level the map does not have, a maximum of 0, a maximum before its minimum, a
/// minimum past the map, a map without tiles, an image beyond the size limit. Worked out in 64 bits
/// before narrowing.
std::expected<ChunkBounds, std::string> chunk_bounds(const RenderManyChunk& chunk, const dmm::MapSize& size);

/// Reads a request: one JSON value and nothing after it but white space. The error is the
/// problem and " at line L column C", the last byte read when it was found.
std::expected<RenderManyCommand, std::string> parse_render_many_request(std::string_view text);

}  // namespace tessmap
