#pragma once

// Writing icon files: a sheet of frames with the Description that cuts it into states. The demo's
// icons and the renderer's test fixtures are made with it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "quillet/dmi/dmi.hpp"
#include "tessmap/dmi.hpp"
#include "tessmap/error.hpp"

namespace test_support {

/// One state of an icon being written: its name and one frame per direction, in the sheet's order
/// (south, north, east, west, then south-east, south-west, north-east, north-west).
struct StateImages {
  std::string name;
  quillet::dmi::Dirs dirs = quillet::dmi::Dirs::One;
  std::vector<tessmap::image::Image> frames;
};

/// The Description text of states whose frames are `width` x `height`.
std::string describe_states(std::uint32_t width, std::uint32_t height, std::span<const StateImages> states);

/// The sheet of the states' frames, laid out as the Description says: in reading order, as many to
/// a row as fit in a sheet about as wide as it is tall. Every frame must be `width` x `height`.
tessmap::image::Image sheet_of(std::uint32_t width, std::uint32_t height, std::span<const StateImages> states);

/// Writes an icon file: the sheet with its Description.
std::expected<void, tessmap::Error> write_icon(const std::filesystem::path& path, std::uint32_t width,
                                               std::uint32_t height, std::span<const StateImages> states);

}  // namespace test_support
