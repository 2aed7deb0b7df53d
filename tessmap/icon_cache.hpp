#pragma once

// The icon cache shared by every render of a run: icon files are found below the environment's
// directory, decoded once per path and shared between threads.

#include <filesystem>
#include <optional>

namespace tessmap::icon_cache {

/// Icon files by path, below one root directory.
class IconCache {
 public:
  /// Where icon paths are resolved from: the environment file's directory (empty for the current
  /// directory). Replaces any earlier root.
  void set_icons_root(std::filesystem::path root) { root_ = std::move(root); }

  /// The root, once the environment has set one.
  const std::optional<std::filesystem::path>& icons_root() const { return root_; }

 private:
  std::optional<std::filesystem::path> root_;
};

}  // namespace tessmap::icon_cache
