/*
 * Turns map paths and option values into output names, render bounds and resize targets, with no
 * state and no file access. A map path is reduced to its last component, then to a stem, which is
 * joined with the output directory and level. Bounds are settled one axis at a time.
 */
#include "tessmap-cli/minimap_files.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "support/paths.hpp"
#include "support/utf8.hpp"

namespace tessmap {

std::optional<std::string> map_file_name(std::string_view path) {
  std::optional<std::string_view> name = support::paths::file_name(path);
  if (!name) return std::nullopt;
  return support::utf8::lossy(*name);
}

std::string file_stem(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // A leading dot is no extension: cutting there would leave ".hidden" with an empty stem.
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::optional<std::string> output_stem(std::string_view path) {
  std::optional<std::string> name = map_file_name(path);
  if (!name) return std::nullopt;
  return file_stem(*name);
}

std::string minimap_file_name(std::string_view output, std::string_view stem, std::uint32_t level) {
  // The empty directory is the current one: joined as text it would put the file at the root.
  if (output.empty()) return fmt::format("{}-{}.png", stem, level);
  return fmt::format("{}/{}-{}.png", output, stem, level);
}

namespace {

std::pair<std::uint64_t, std::uint64_t> clamp_axis(std::uint64_t low, std::uint64_t high, std::uint64_t n) {
  std::uint64_t lower = low == 0 ? 1 : std::min(low, n);
  // Compared with the clamped lower bound, so the range is never reversed: 10 to 5 becomes 10 to
  // 10.
  std::uint64_t upper = high < lower ? lower : std::min(high, n);
  return {lower, upper};
}

}  // namespace

std::pair<CoordArg, CoordArg> clamp_bounds(const std::optional<CoordArg>& min, const std::optional<CoordArg>& max,
                                           const dmm::MapSize& size) {
  CoordArg low = min.value_or(CoordArg{0, 0, 0});
  // An absent maximum is cut back to the size by clamp_axis. A given 20,20 has z 0 instead, which
  // falls below the lower bound and so selects just the lowest level.
  CoordArg high =
      max.value_or(CoordArg{std::uint64_t{size.x} + 1, std::uint64_t{size.y} + 1, std::uint64_t{size.z} + 1});
  auto [x0, x1] = clamp_axis(low.x, high.x, size.x);
  auto [y0, y1] = clamp_axis(low.y, high.y, size.y);
  auto [z0, z1] = clamp_axis(low.z, high.z, size.z);
  return {CoordArg{x0, y0, z0}, CoordArg{x1, y1, z1}};
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> resize_target(std::uint32_t width, std::uint32_t height,
                                                                     std::uint32_t target_width,
                                                                     std::uint32_t target_height) {
  if (target_width == 0 && target_height == 0) return std::nullopt;
  // Sides are independent and proportions are not kept: 4096x2048 with width 256 becomes 256x2048.
  std::uint32_t w = target_width == 0 ? width : target_width;
  std::uint32_t h = target_height == 0 ? height : target_height;
  if (w == width && h == height) return std::nullopt;
  return std::pair{w, h};
}

std::string optimiser_argument(const std::string& file) { return file.starts_with('-') ? "./" + file : file; }

}  // namespace tessmap
