#include "tessmap/icon_cache.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

#include "quillet/dmi/dmi.hpp"
#include "support/input_file.hpp"
#include "support/paths.hpp"
#include "support/try.hpp"
#include "support/utf8.hpp"
#include "tessmap/messages.hpp"
#include "tessmap/png.hpp"

namespace tessmap::icon_cache {

namespace {

std::expected<dmi::IconFile, Error> read_icon(const std::filesystem::path& path, std::uint64_t max_sheet_bytes) {
  TESSMAP_ASSIGN_OR_RETURN(support::io::InputFile input, support::io::InputFile::open(path));
  std::string bytes;
  TESSMAP_RETURN_IF_ERROR(input.read_all(bytes, MAX_ICON_FILE_BYTES));
  if (bytes.size() > MAX_ICON_FILE_BYTES) {
    return std::unexpected(Error(support::io::file_too_large(MAX_ICON_FILE_BYTES)));
  }
  TESSMAP_ASSIGN_OR_RETURN(png::Decoded png, png::decode(bytes, max_sheet_bytes));

  dmi::IconFile icon;
  icon.image = std::move(png.image);
  auto description =
      std::find_if(png.texts.begin(), png.texts.end(), [](const png::Text& t) { return t.keyword == "Description"; });
  // The chunk's bytes are taken as UTF-8 as they stand (not decoded from Latin-1, as the format
  // would have it): icon editors write UTF-8 there. Bytes that are not UTF-8 leave the icon without
  // metadata rather than failing it.
  if (description != png.texts.end() && support::utf8::is_valid(description->text)) {
    TESSMAP_ASSIGN_OR_RETURN(icon.metadata, quillet::dmi::parse_metadata(description->text));
  } else {
    icon.metadata.width = icon.image.width;
    icon.metadata.height = icon.image.height;
  }
  return icon;
}

// True when the path already is its cache key, which saves building one on every hit.
bool is_cache_key(std::string_view path) {
  if (path.find("//") != std::string_view::npos) return false;
  if (path.size() > 1 && path.back() == '/') return false;
  // A "." component counts only at the start of a relative path.
  for (std::size_t at = path.find("/."); at != std::string_view::npos; at = path.find("/.", at + 1)) {
    if (at + 2 == path.size() || path[at + 2] == '/') return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<const dmi::IconFile> load(const std::filesystem::path& path, std::uint64_t max_sheet_bytes) {
  std::expected<std::shared_ptr<const dmi::IconFile>, Error> icon;
  try {
    if (auto read = read_icon(path, max_sheet_bytes)) {
      icon = std::make_shared<const dmi::IconFile>(std::move(*read));
    } else {
      icon = std::unexpected(std::move(read.error()));
    }
  } catch (const std::bad_alloc&) {
    // A sheet within the limits may still not fit in memory; that fails the icon, not the run.
    icon = std::unexpected(Error("out of memory"));
  }
  if (icon) return std::move(*icon);
  messages::print(messages::Kind::IconLoadFailed,
                  "error loading icon: " + support::paths::display(path) + "\n  " + icon.error().text());
  return nullptr;
}

std::string cache_key(std::string_view icon_path) {
  std::string key;
  for (std::string_view c : support::paths::components(icon_path)) {
    if (!key.empty() && key != "/") key += '/';
    key += c;
  }
  return key;
}

std::shared_ptr<const dmi::IconFile> IconCache::get_or_load(std::string_view icon_path) {
  const bool is_key = is_cache_key(icon_path);
  std::string key;
  if (!is_key) key = cache_key(icon_path);
  std::string_view lookup = is_key ? icon_path : std::string_view(key);
  std::shared_ptr<Slot> slot;
  {
    std::shared_lock lock(entries_->mutex);
    if (auto it = entries_->map.find(lookup); it != entries_->map.end()) slot = it->second;
  }
  if (!slot) {
    std::unique_lock lock(entries_->mutex);
    slot = entries_->map.try_emplace(std::string(lookup), std::make_shared<Slot>()).first->second;
  }
  // Loaded by the first to ask, with no lock of the map held; the others wait for that load. The
  // file is the key's, so that every spelling of one path reads the same file.
  std::call_once(slot->loaded, [&] {
    const std::filesystem::path asked(lookup);
    slot->icon = load(root_ ? support::paths::join(*root_, asked) : asked);
  });
  return slot->icon;
}

}  // namespace tessmap::icon_cache
