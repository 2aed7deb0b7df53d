/*
 * Lays the frames of all states out in one near-square grid and writes it as a PNG, with a
 * compressed text chunk naming the states. The text holds no frame positions, so it and the sheet
 * must walk the same states in the same order.
 */
#include "testing/icon_writer.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstring>

#include "tessmap/png.hpp"

namespace test_support {

namespace {

std::size_t frame_count(std::span<const StateImages> states) {
  std::size_t count = 0;
  for (const StateImages& s : states) count += s.frames.size();
  return count;
}

// Rounds the square root up, so 5 frames give 3 to a row; no frames give 1, which keeps the
// caller's divisions by this value valid.
std::uint32_t frames_per_row(std::size_t count) {
  auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  return side == 0 ? 1 : side;
}

}  // namespace

std::string describe_states(std::uint32_t width, std::uint32_t height, std::span<const StateImages> states) {
  std::string text = fmt::format("# BEGIN DMI\nversion = 4.0\n\twidth = {}\n\theight = {}\n", width, height);
  for (const StateImages& s : states) {
    // One frame per direction is declared, so `frames` must hold exactly that many images, or
    // later states no longer line up with the sheet.
    text += fmt::format("state = \"{}\"\n\tdirs = {}\n\tframes = 1\n", s.name, quillet::dmi::dir_count(s.dirs));
  }
  text += "# END DMI\n";
  return text;
}

tessmap::image::Image sheet_of(std::uint32_t width, std::uint32_t height, std::span<const StateImages> states) {
  const std::size_t count = frame_count(states);
  const std::uint32_t per_row = frames_per_row(count);
  // Rounds up to count a partly filled last row: 5 frames at 3 a row give (5 + 2) / 3 = 2.
  const auto rows = static_cast<std::uint32_t>((count + per_row - 1) / per_row);
  // With no frames the sheet is still one cell in size.
  tessmap::image::Image sheet(per_row * width, std::max<std::uint32_t>(rows, 1) * height);
  std::size_t index = 0;
  for (const StateImages& s : states) {
    for (const tessmap::image::Image& frame : s.frames) {
      // The index runs on across states: with 3 a row, frame 4 lands in column 1, row 1.
      const std::uint32_t x0 = static_cast<std::uint32_t>(index % per_row) * width;
      const std::uint32_t y0 = static_cast<std::uint32_t>(index / per_row) * height;
      for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(sheet.row(y0 + y).data() + std::size_t{x0} * 4, frame.row(y).data(), std::size_t{width} * 4);
      ++index;
    }
  }
  return sheet;
}

std::expected<void, tessmap::Error> write_icon(const std::filesystem::path& path, std::uint32_t width,
                                               std::uint32_t height, std::span<const StateImages> states) {
  const tessmap::png::Text description{tessmap::png::TextKind::Compressed, "Description",
                                       describe_states(width, height, states)};
  return tessmap::png::write_file(sheet_of(width, height, states), path, std::span(&description, 1));
}

}  // namespace test_support
