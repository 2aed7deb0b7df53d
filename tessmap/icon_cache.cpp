#include "tessmap/icon_cache.hpp"

#include <fmt/format.h>
#include <tsl/robin_set.h>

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

// The most first frames a file decoded again has cut all at once: a real icon file has at most a
// few thousand (hundreds of states, up to eight directions each).
constexpr std::size_t MAX_FIRST_FRAMES = 1 << 15;

// The first frames of `metadata`'s states, as `Icon::first_frames` lists them, at most.
std::size_t first_frame_count_of(const quillet::dmi::Metadata& metadata) {
  std::size_t count = metadata.states.empty() ? 1 : 0;
  for (const quillet::dmi::State& state : metadata.states) count += quillet::dmi::dir_count(state.dirs);
  return count;
}

// Reads and decodes the icon file at `path`; its bytes into `bytes`.
std::expected<dmi::IconFile, Error> read_icon(const std::filesystem::path& path, std::uint64_t max_sheet_bytes,
                                              std::string& bytes) {
  TESSMAP_ASSIGN_OR_RETURN(support::io::InputFile input, support::io::InputFile::open(path));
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

// The icon file at `path`, or nothing after its failure is printed.
std::optional<dmi::IconFile> load_reporting(const std::filesystem::path& path, std::uint64_t max_sheet_bytes,
                                            std::string& bytes) {
  std::expected<dmi::IconFile, Error> icon;
  try {
    icon = read_icon(path, max_sheet_bytes, bytes);
  } catch (const std::bad_alloc&) {
    // A sheet within the limits may still not fit in memory; that fails the icon, not the run.
    icon = std::unexpected(Error("out of memory"));
  }
  if (icon) return std::move(*icon);
  messages::print(messages::Kind::IconLoadFailed,
                  "error loading icon: " + support::paths::display(path) + "\n  " + icon.error().text());
  return std::nullopt;
}

// The frame at `r` (inside the sheet) copied out of it.
std::unique_ptr<image::Image> cut_frame(const image::Image& sheet, const quillet::dmi::Rect& r) {
  auto frame = std::make_unique<image::Image>(r.width, r.height);
  const std::size_t offset = static_cast<std::size_t>(r.x) * 4;
  for (std::uint32_t y = 0; y < r.height; ++y) {
    std::span<const std::uint8_t> from =
        sheet.row(static_cast<std::uint32_t>(r.y) + y).subspan(offset, frame->stride());
    std::copy(from.begin(), from.end(), frame->row(y).begin());
  }
  return frame;
}

}  // namespace

std::shared_ptr<const dmi::IconFile> load(const std::filesystem::path& path, std::uint64_t max_sheet_bytes) {
  std::string bytes;
  std::optional<dmi::IconFile> icon = load_reporting(path, max_sheet_bytes, bytes);
  if (!icon) return nullptr;
  return std::make_shared<const dmi::IconFile>(std::move(*icon));
}

Icon::Icon(quillet::dmi::Metadata metadata, std::uint32_t sheet_width, std::uint32_t sheet_height, std::string bytes,
           std::uint64_t max_sheet_bytes)
    : metadata_(std::move(metadata)),
      sheet_width_(sheet_width),
      sheet_height_(sheet_height),
      bytes_(std::move(bytes)),
      max_sheet_bytes_(max_sheet_bytes) {}

std::vector<quillet::dmi::Rect> Icon::first_frames() const {
  std::vector<quillet::dmi::Rect> rects;
  if (metadata_.states.empty()) {
    rects.push_back({0, 0, metadata_.width, metadata_.height});
    return rects;
  }
  // Every direction a sprite may face, as the renderer looks its frame up.
  static constexpr std::uint8_t DIRECTIONS[] = {1, 2, 4, 5, 6, 8, 9, 10};
  for (const quillet::dmi::State& state : metadata_.states) {
    std::uint64_t seen[std::size(DIRECTIONS)];
    std::size_t count = 0;
    for (std::uint8_t dir : DIRECTIONS) {
      const std::uint64_t index = state.index_of_dir(dir);
      if (std::find(seen, seen + count, index) != seen + count) continue;
      seen[count++] = index;
      rects.push_back(metadata_.frame_rect(index, sheet_width_));
    }
  }
  return rects;
}

std::vector<std::size_t> Icon::not_cut(std::span<const quillet::dmi::Rect> rects,
                                       std::vector<const image::Image*>& out) const {
  std::vector<std::size_t> missing;
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (out[i] != nullptr) continue;
    const quillet::dmi::Rect& r = rects[i];
    if (auto it = cut_.find(RectKey{r.x, r.y, r.width, r.height}); it != cut_.end()) {
      out[i] = it->second.get();
    } else {
      missing.push_back(i);
    }
  }
  return missing;
}

void Icon::cut_from(const image::Image& sheet, std::span<const quillet::dmi::Rect> rects,
                    std::span<const std::size_t> which, std::vector<const image::Image*>* out) const {
  // Each distinct rectangle not cut yet is cut once: many states may name one frame (a hostile
  // file, thousands of times a frame as large as the sheet), and distinct frames of a sheet do not
  // overlap, so what is cut stays within the sheet's size.
  std::vector<std::size_t> todo;
  {
    std::lock_guard lock(mutex_);
    tsl::robin_set<RectKey, RectHash> seen;
    for (std::size_t k : which) {
      const quillet::dmi::Rect& r = rects[k];
      const RectKey key{r.x, r.y, r.width, r.height};
      if (!r.inside(sheet.width, sheet.height) || cut_.contains(key) || !seen.insert(key).second) continue;
      todo.push_back(k);
    }
  }
  // Cut with no lock held; a frame two renders cut at once is kept once. Memory that runs out
  // leaves the rest uncut: those frames are not drawn.
  std::vector<std::unique_ptr<image::Image>> cut(todo.size());
  try {
    for (std::size_t t = 0; t < todo.size(); ++t) cut[t] = cut_frame(sheet, rects[todo[t]]);
  } catch (const std::bad_alloc&) {
  }
  std::lock_guard lock(mutex_);
  for (std::size_t t = 0; t < todo.size(); ++t) {
    if (!cut[t]) continue;
    const quillet::dmi::Rect& r = rects[todo[t]];
    cut_.try_emplace(RectKey{r.x, r.y, r.width, r.height}, std::move(cut[t]));
  }
  if (out == nullptr) return;
  for (std::size_t k : which) {
    const quillet::dmi::Rect& r = rects[k];
    if (auto it = cut_.find(RectKey{r.x, r.y, r.width, r.height}); it != cut_.end()) (*out)[k] = it->second.get();
  }
}

std::vector<const image::Image*> Icon::frames(std::span<const quillet::dmi::Rect> rects,
                                              const image::Image* sheet) const {
  std::vector<const image::Image*> out(rects.size(), nullptr);
  std::vector<std::size_t> missing = not_cut(rects, out);
  if (missing.empty()) return out;
  if (sheet != nullptr) {
    cut_from(*sheet, rects, missing, &out);
    return out;
  }
  // A later render that needs frames not cut before: one render at a time decodes the file again,
  // and then cuts every frame a render may ask for, so that a file is decoded at most twice in a
  // run however many maps draw from it. A render of one level keeps only what it draws; a run of
  // many keeps the first frames of the files they share, still less than their sheets.
  std::lock_guard decoding(decode_mutex_);
  missing = not_cut(rects, out);
  if (missing.empty()) return out;
  std::optional<image::Image> decoded;
  // The file decoded before and was kept as read, so it decodes again; only memory may fail.
  try {
    auto again = png::decode(bytes_, max_sheet_bytes_);
    if (!again) return out;
    decoded = std::move(again->image);
  } catch (const std::bad_alloc&) {
    return out;
  }
  cut_from(*decoded, rects, missing, &out);
  // Beyond MAX_FIRST_FRAMES the file is decoded again for each render that needs new frames
  // instead: cutting them all would make a hostile file of many tiny frames take far more memory
  // than its sheet.
  if (!cut_all_ && first_frame_count_of(metadata_) <= MAX_FIRST_FRAMES) {
    cut_all_ = true;
    const std::vector<quillet::dmi::Rect> all = first_frames();
    std::vector<std::size_t> every(all.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
    cut_from(*decoded, all, every, nullptr);
  }
  return out;
}

std::string cache_key(std::string_view icon_path) {
  std::string key;
  for (std::string_view c : support::paths::components(icon_path)) {
    if (!key.empty() && key != "/") key += '/';
    key += c;
  }
  return key;
}

std::shared_ptr<IconCache::Slot> IconCache::slot_of(std::string_view icon_path, std::string& key) {
  if (is_cache_key(icon_path)) {
    key = icon_path;
  } else {
    key = cache_key(icon_path);
  }
  {
    std::shared_lock lock(entries_->mutex);
    if (auto it = entries_->map.find(key); it != entries_->map.end()) return it->second;
  }
  std::unique_lock lock(entries_->mutex);
  return entries_->map.try_emplace(key, std::make_shared<Slot>()).first->second;
}

void IconCache::load_once(Slot& slot, std::string_view key, image::Image* sheet) {
  // Loaded by the first to ask, with no lock of the map held; the others wait for that load. The
  // file is the key's, so that every spelling of one path reads the same file.
  std::call_once(slot.loaded, [&] {
    const std::filesystem::path asked(key);
    std::string bytes;
    std::optional<dmi::IconFile> icon =
        load_reporting(root_ ? support::paths::join(*root_, asked) : asked, max_sheet_bytes_, bytes);
    if (!icon) return;
    slot.icon = std::make_shared<const Icon>(std::move(icon->metadata), icon->image.width, icon->image.height,
                                             std::move(bytes), max_sheet_bytes_);
    if (sheet != nullptr) *sheet = std::move(icon->image);
  });
}

std::shared_ptr<const Icon> IconCache::get_or_load(std::string_view icon_path) {
  std::string key;
  std::shared_ptr<Slot> slot = slot_of(icon_path, key);
  load_once(*slot, key, nullptr);
  return slot->icon;
}

IconFrames IconCache::get_frames(std::string_view icon_path, const PickFrames& pick) {
  std::string key;
  std::shared_ptr<Slot> slot = slot_of(icon_path, key);
  image::Image sheet;
  load_once(*slot, key, &sheet);
  if (!slot->icon) return {};
  IconFrames out{.icon = slot->icon, .rects = pick(*slot->icon), .frames = {}};
  // Cut from the sheet this call decoded, if it did; else from the frames cut before, or the file again.
  out.frames = slot->icon->frames(out.rects, sheet.rgba.empty() ? nullptr : &sheet);
  return out;
}

}  // namespace tessmap::icon_cache
