/*
 * Saves images through the PNG writer.
 */
#include "tessmap/dmi.hpp"

#include "tessmap/png.hpp"

namespace tessmap::dmi {

// The writer's error reaches the caller unchanged.
std::expected<void, support::IoError> Image::to_file(const std::filesystem::path& path) const {
  return png::write_file(*this, path);
}

}  // namespace tessmap::dmi
