#pragma once

// The icon cache shared by every render of a run: icon files are found below the environment's
// directory, read once per path and shared between threads.
//
// A render draws one frame of each direction of the states it uses, a small part of most sheets:
// a real game's sheets decode to hundreds of megabytes, of which a station level draws a tenth. So
// the decoded sheet is not kept: the frames renders ask for are cut from it into images of their
// own, and the file's bytes stay, to be decoded again when a later render asks for a frame not cut
// before.
//
// Lookups take a reader-writer lock for reading; a miss takes it for writing only to add the
// path's entry, and the file is then loaded with no lock of the map held. Each path is loaded
// once: threads that ask for it while it loads wait for that load, so levels rendering side by
// side decode a shared file once and report its failure once. A failed load is remembered and
// gives nothing again, silently. Entries are never removed, and icons are shared by reference
// count.

#include <tsl/robin_map.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/constants/constants.hpp"
#include "tessmap/dmi.hpp"

namespace tessmap::icon_cache {

/// The largest icon file read: twice the largest sheet, room for its worst-case compressed data
/// and chunks beside it. Beyond it the icon fails to load; it also keeps a path that names a
/// device or an endless file from being read forever.
inline constexpr std::size_t MAX_ICON_FILE_BYTES = std::size_t{2} * dmi::MAX_ICON_SHEET_BYTES;

/// Reads and decodes an icon file. On failure (the file cannot be read, is no PNG the decoder
/// takes, is larger than the limits, or has a Description that does not parse) writes
/// "error loading icon: PATH\n  MESSAGE\n" to standard error in one write and gives null. An icon
/// without a Description, or with one that is not UTF-8, is one frame as large as its sheet.
/// `max_sheet_bytes` bounds the decoded sheet (smaller for the fuzzer, whose inputs must run fast).
std::shared_ptr<const dmi::IconFile> load(const std::filesystem::path& path,
                                          std::uint64_t max_sheet_bytes = dmi::MAX_ICON_SHEET_BYTES);

/// An icon file as renders draw from it: its metadata, the size of its sheet, and the frames cut
/// from the sheet so far.
class Icon {
 public:
  Icon(quillet::dmi::Metadata metadata, std::uint32_t sheet_width, std::uint32_t sheet_height, std::string bytes,
       std::uint64_t max_sheet_bytes);
  Icon(const Icon&) = delete;
  Icon& operator=(const Icon&) = delete;

  const quillet::dmi::Metadata& metadata() const { return metadata_; }
  std::uint32_t sheet_width() const { return sheet_width_; }
  std::uint32_t sheet_height() const { return sheet_height_; }

  /// The frames at `rects`, in their order, cut from `sheet` when it is given (this icon's own,
  /// decoded), else from the file decoded again when any of them was not cut before; a file
  /// decoded again has the first frame of every state and direction cut. Safe from many threads
  /// at once; the images stay as long as the icon. A frame is null when its rectangle leaves the
  /// sheet, or when the file fails to decode again (memory ran out).
  std::vector<const image::Image*> frames(std::span<const quillet::dmi::Rect> rects,
                                          const image::Image* sheet = nullptr) const;

 private:
  // The first frame of each direction of every state (the whole sheet's frame without states).
  std::vector<quillet::dmi::Rect> first_frames() const;
  // The indices of `rects` with no frame in `out`, those cut before filled in.
  std::vector<std::size_t> not_cut(std::span<const quillet::dmi::Rect> rects,
                                   std::vector<const image::Image*>& out) const;
  // Cuts rects[which[k]] from the sheet, and fills `out` when given.
  void cut_from(const image::Image& sheet, std::span<const quillet::dmi::Rect> rects,
                std::span<const std::size_t> which, std::vector<const image::Image*>* out) const;

  struct RectKey {
    std::uint64_t x, y;
    std::uint32_t width, height;
    bool operator==(const RectKey&) const = default;
  };
  struct RectHash {
    std::size_t operator()(const RectKey& k) const {
      return (k.x * 0x9E3779B97F4A7C15ull) ^ (k.y * 0xC2B2AE3D27D4EB4Full) ^ (std::size_t{k.width} << 32) ^ k.height;
    }
  };

  quillet::dmi::Metadata metadata_;
  std::uint32_t sheet_width_;
  std::uint32_t sheet_height_;
  std::string bytes_;
  std::uint64_t max_sheet_bytes_;
  // Guards `cut_`; held only to look up and add frames.
  mutable std::mutex mutex_;
  mutable tsl::robin_map<RectKey, std::unique_ptr<image::Image>, RectHash> cut_;
  // Held while the file is decoded again; `cut_all_` under it.
  mutable std::mutex decode_mutex_;
  mutable bool cut_all_ = false;
};

/// The frames a render picks from an icon, by its metadata and sheet size: rectangles inside the
/// sheet.
using PickFrames = std::function<std::vector<quillet::dmi::Rect>(const Icon&)>;

/// An icon with the frames picked from it, in the order picked.
struct IconFrames {
  std::shared_ptr<const Icon> icon;
  std::vector<quillet::dmi::Rect> rects;
  std::vector<const image::Image*> frames;
};

/// The key an icon path is cached under: its components (as `quillet::paths` compares them)
/// joined by single '/', so that "a//b.dmi", "a/./b.dmi" and "a/b.dmi/" are one entry.
std::string cache_key(std::string_view icon_path);

/// Icon files by path, below one root directory.
class IconCache {
 public:
  /// A cache whose sheets may decode to `max_sheet_bytes` (smaller for the fuzzer).
  explicit IconCache(std::uint64_t max_sheet_bytes = dmi::MAX_ICON_SHEET_BYTES) : max_sheet_bytes_(max_sheet_bytes) {}

  /// Where icon paths are resolved from: the environment file's directory (empty for the current
  /// directory). Replaces any earlier root.
  void set_icons_root(std::filesystem::path root) { root_ = std::move(root); }

  /// The root, once the environment has set one.
  const std::optional<std::filesystem::path>& icons_root() const { return root_; }

  /// The icon at `icon_path` (joined to the root when one is set; an absolute path stands alone),
  /// loaded on first use; null when it failed to load, now or before.
  std::shared_ptr<const Icon> get_or_load(std::string_view icon_path);

  /// The same icon with the frames `pick` chooses cut from its sheet; no icon (and no frames) when
  /// it failed to load. The first load cuts from the sheet it has just decoded.
  IconFrames get_frames(std::string_view icon_path, const PickFrames& pick);

 private:
  // One path's icon, loaded once.
  struct Slot {
    std::once_flag loaded;
    // Null for a failed load.
    std::shared_ptr<const Icon> icon;
  };

  // The path's slot, made on first use.
  std::shared_ptr<Slot> slot_of(std::string_view icon_path, std::string& key);
  // Loads the slot's icon once; its sheet into `sheet` when this call loaded it.
  void load_once(Slot& slot, std::string_view key, image::Image* sheet);

  // Behind a pointer, so that the cache can be moved into its owner before use.
  struct Entries {
    std::shared_mutex mutex;
    // By cache key.
    tsl::robin_map<std::string, std::shared_ptr<Slot>, quillet::constants::TextHash, std::equal_to<>> map;
  };

  std::optional<std::filesystem::path> root_;
  std::uint64_t max_sheet_bytes_;
  std::unique_ptr<Entries> entries_ = std::make_unique<Entries>();
};

}  // namespace tessmap::icon_cache
