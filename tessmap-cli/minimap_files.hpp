#pragma once

// The pure pieces of `minimap` (and of `render-many`, for names): names of maps and output files,
// the bounds of a render, and the target size of a resize.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tessmap-cli/options.hpp"
#include "tessmap/dmm.hpp"

namespace tessmap {

/// The final component of a map path as text (bytes that are not UTF-8 replaced): a trailing '/'
/// and "." components are ignored; ".." or a root has none.
std::optional<std::string> map_file_name(std::string_view path);

/// A file name without its last extension: the part before the last '.', or the whole name when it
/// has no '.' but a leading one.
std::string file_stem(std::string_view name);

/// The stem that the output files of the map at `path` are named from: its file name without its
/// last extension; nothing for a path that does not end in a file name. Output names come only
/// from the map's own name, so that they stay in the output directory.
std::optional<std::string> output_stem(std::string_view path);

/// "<output>/<stem>-<level>.png", joined as text; "<stem>-<level>.png" for the empty output, the
/// current directory.
std::string minimap_file_name(std::string_view output, std::string_view stem, std::uint32_t level);

/// The 1-based inclusive bounds of a render of a map of `size` from the options: per axis, the
/// lower bound is 1 for 0 and else at most the size; the upper bound is the lower one when below
/// it, else at most the size. An absent minimum is 0,0,0 and an absent maximum one past the map.
std::pair<CoordArg, CoordArg> clamp_bounds(const std::optional<CoordArg>& min, const std::optional<CoordArg>& max,
                                           const dmm::MapSize& size);

/// The size an image of `width` x `height` is resized to for `--width` and `--height` (0 keeps
/// that side), or nothing when no resize is asked or the image has that size already.
std::optional<std::pair<std::uint32_t, std::uint32_t>> resize_target(std::uint32_t width, std::uint32_t height,
                                                                     std::uint32_t target_width,
                                                                     std::uint32_t target_height);

/// A file name as an argument of an external program: "./" before one that starts with '-', so
/// that it is never read as an option.
std::string optimiser_argument(const std::string& file);

}  // namespace tessmap
