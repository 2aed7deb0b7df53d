#pragma once

// Loaded icon files: a sheet image with the metadata that cuts it into frames. Loaded icons are
// shared read-only between the cache and every render that draws from them.

#include <cstdint>

#include "quillet/dmi/dmi.hpp"
#include "tessmap/image.hpp"

namespace tessmap::dmi {

/// The largest decoded icon sheet: 256 MiB (8192 x 8192 pixels), far beyond any real icon. A
/// sheet whose header asks for more fails to load before anything is decoded.
inline constexpr std::uint64_t MAX_ICON_SHEET_BYTES = std::uint64_t{256} << 20;

/// A loaded icon: its metadata and its sheet.
struct IconFile {
  quillet::dmi::Metadata metadata;
  image::Image image;
};

}  // namespace tessmap::dmi
