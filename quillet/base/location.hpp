#pragma once

// Source locations and the registry of source files: where every token, declaration and
// diagnostic stands.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "support/paths.hpp"

namespace support::debug {
class Writer;
}

namespace quillet::error {

/// The number of a source file: 0 is the built-in definitions, n >= 1 the n-th registered file.
using FileId = std::uint16_t;

/// The file number of the built-in definitions, shown "(builtins)".
inline constexpr FileId FILEID_BUILTINS = 0;

/// A position in a source file. Lines and columns count bytes from 1; line 0 and column 0 only
/// occur in the default location and in results of `pred`.
struct Location {
  FileId file = 0xFFFF;
  std::uint32_t line = 0;
  std::uint16_t column = 0;

  /// The location of the built-in definitions: file 0, line 1, column 1.
  static constexpr Location builtins() { return Location{FILEID_BUILTINS, 1, 1}; }

  /// True for the default location (file 65535, line 0, column 0), which stands for no position.
  constexpr bool is_default() const { return file == 0xFFFF && line == 0 && column == 0; }

  /// The location one column earlier, borrowing from the line and then the file; turns an
  /// exclusive range end into an inclusive one.
  Location pred() const;

  /// Ordered by file, then line, then column.
  friend constexpr auto operator<=>(const Location&, const Location&) = default;
};

void debug_fmt(support::debug::Writer& w, const Location& loc);

/// Registry of source paths: FileId n is the n-th path registered.
class FileList {
 public:
  /// The most files that can be registered (the 16-bit id space without 0).
  static constexpr std::size_t MAX_FILES = 65535;

  /// The id of a path, registering it when it is new. Paths equal component by component share
  /// an id, and the first spelling is kept. Registering a path beyond MAX_FILES is a fatal stop.
  FileId register_file(const std::filesystem::path& path);

  /// The id of a path already registered, or nothing.
  std::optional<FileId> find(const std::filesystem::path& path) const;

  /// The registered path of an id, or nothing for 0 and ids never given.
  std::optional<std::filesystem::path> get(FileId file) const;

  /// The number of registered paths.
  std::size_t size() const { return paths_.size(); }

 private:
  std::deque<std::filesystem::path> paths_;
  std::unordered_map<std::filesystem::path, FileId, support::paths::Hash, support::paths::Equal> ids_;
};

}  // namespace quillet::error
