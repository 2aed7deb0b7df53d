/*
 * Steps a location back by one position, writes it in debug form, and numbers source paths.
 * Registration searches the map first and appends to the deque only on a miss, so the two stay in
 * step and an id is its path's place in the deque, counted from 1.
 */
#include "quillet/base/location.hpp"

#include <string>

#include "support/debug_form.hpp"
#include "support/fatal.hpp"

namespace quillet::error {

Location Location::pred() const {
  if (column > 0) return Location{file, line, static_cast<std::uint16_t>(column - 1)};
  if (line > 0) return Location{file, line - 1, 0xFFFF};
  // Tested before the file borrow, so the default location stays as it is.
  if (file == 0xFFFF) return *this;
  if (file > 0) return Location{static_cast<FileId>(file - 1), 0xFFFFFFFFu, 0xFFFF};
  support::fatal("cannot take pred() of lowest possible Location");
}

void debug_fmt(support::debug::Writer& w, const Location& loc) {
  std::string file = "FileId(" + std::to_string(loc.file) + ")";
  w.record("Location")
      .field("file", support::debug::Raw{file})
      .field("line", loc.line)
      .field("column", loc.column)
      .finish();
}

FileId FileList::register_file(const std::filesystem::path& path) {
  if (auto it = ids_.find(path); it != ids_.end()) return it->second;
  if (paths_.size() >= MAX_FILES) support::fatal("file limit of 65534 exceeded");
  paths_.push_back(path);
  // Taken after the push, so the first path gets 1 and 0 stays free for the built-ins.
  auto id = static_cast<FileId>(paths_.size());
  ids_.emplace(path, id);
  return id;
}

std::optional<FileId> FileList::find(const std::filesystem::path& path) const {
  if (auto it = ids_.find(path); it != ids_.end()) return it->second;
  return std::nullopt;
}

std::optional<std::filesystem::path> FileList::get(FileId file) const {
  if (file == 0 || static_cast<std::size_t>(file) > paths_.size()) return std::nullopt;
  return paths_[file - 1];
}

}  // namespace quillet::error
