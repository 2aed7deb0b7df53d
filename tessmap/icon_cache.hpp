#pragma once

// The icon cache shared by every render of a run: icon files are found below the environment's
// directory, decoded once per path and shared between threads.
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
#include <string>
#include <string_view>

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

/// The key an icon path is cached under: its components (as `quillet::paths` compares them)
/// joined by single '/', so that "a//b.dmi", "a/./b.dmi" and "a/b.dmi/" are one entry.
std::string cache_key(std::string_view icon_path);

/// Icon files by path, below one root directory.
class IconCache {
 public:
  /// Where icon paths are resolved from: the environment file's directory (empty for the current
  /// directory). Replaces any earlier root.
  void set_icons_root(std::filesystem::path root) { root_ = std::move(root); }

  /// The root, once the environment has set one.
  const std::optional<std::filesystem::path>& icons_root() const { return root_; }

  /// The icon at `icon_path` (joined to the root when one is set; an absolute path stands alone),
  /// loaded on first use; null when it failed to load, now or before.
  std::shared_ptr<const dmi::IconFile> get_or_load(std::string_view icon_path);

 private:
  // One path's icon, loaded once.
  struct Slot {
    std::once_flag loaded;
    // Null for a failed load.
    std::shared_ptr<const dmi::IconFile> icon;
  };

  // Behind a pointer, so that the cache can be moved into its owner before use.
  struct Entries {
    std::shared_mutex mutex;
    // By cache key.
    tsl::robin_map<std::string, std::shared_ptr<Slot>, quillet::constants::TextHash, std::equal_to<>> map;
  };

  std::optional<std::filesystem::path> root_;
  std::unique_ptr<Entries> entries_ = std::make_unique<Entries>();
};

}  // namespace tessmap::icon_cache
