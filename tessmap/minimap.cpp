#include "tessmap/minimap.hpp"

#include <fmt/format.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <sys/mman.h>
#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <utility>

#include "support/debug_form.hpp"
#include "support/parallel.hpp"
#include "support/try.hpp"
#include "tessmap/blend.hpp"
#include "tessmap/png.hpp"

namespace tessmap::minimap {

using atom::Atom;
using atom::SpriteVars;
using messages::Kind;
using render_passes::RenderPass;
using sprite::Dir;
using sprite::OPAQUE_WHITE;
using sprite::Sprite;
using sprite::TILE_SIZE;

namespace {

// Every parallel loop of a render runs in a context of its own, isolated from the work around it:
// a caller that cancels its other jobs (render-many, when a file fails) must not leave keys
// without their sprites, bands undrawn or the image unallocated in a render that goes on and
// uses them whole.

// Pixel rows drawn as one piece of work: a band walks the sorted list and draws only what falls
// inside it, so that bands can be drawn in parallel with the same result as one pass.
constexpr std::uint32_t BAND_ROWS = 32;

// The bands a render streamed to a file holds at once, per thread of the pool: enough to keep
// every thread busy while the bands before are written, few enough that a level in flight holds
// some megabytes of image, never the whole of it.
constexpr std::uint32_t BANDS_IN_FLIGHT_PER_THREAD = 2;

// The rows of tiles one piece of the tile phase builds: a level's rows are many more than a pool's
// threads, and a row of tiles is a few hundred tiles' work.
constexpr std::uint32_t TILE_ROWS_PER_CHUNK = 4;

// The render's arena, shared by the tile phase's pieces: each takes blocks of it under a lock and
// hands the passes strings from its own blocks alone; the blocks stay the render's arena's, so
// the strings live as long as it does.
class LockedArena final : public std::pmr::memory_resource {
 public:
  explicit LockedArena(std::pmr::memory_resource& arena) : arena_(arena) {}

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    std::lock_guard lock(mutex_);
    return arena_.allocate(bytes, alignment);
  }
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
    std::lock_guard lock(mutex_);
    arena_.deallocate(p, bytes, alignment);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::pmr::memory_resource& arena_;
  std::mutex mutex_;
};

// The most sprites one render may draw: a busy real level has about a million. A small map whose
// tiles each stack thousands of prefabs would otherwise ask for gigabytes of render list.
constexpr std::size_t MAX_RENDER_SPRITES = std::size_t{1} << 24;

using Clock = std::chrono::steady_clock;

// Where the frame of a state (null for an icon without states) and a direction lies in the icon's
// sheet; nothing when the metadata does not fit the sheet, so that no frame is read outside it.
std::optional<quillet::dmi::Rect> rect_in_sheet(const icon_cache::Icon& icon, const quillet::dmi::State* state,
                                                Dir dir) {
  const quillet::dmi::Metadata& meta = icon.metadata();
  quillet::dmi::Rect rect{0, 0, meta.width, meta.height};
  if (state != nullptr) rect = meta.frame_rect(state->index_of_dir(static_cast<std::uint8_t>(dir)), icon.sheet_width());
  if (!rect.inside(icon.sheet_width(), icon.sheet_height())) return std::nullopt;
  return rect;
}

// The time since `since`, which moves on to now: one phase's share, the next phase timed from here.
Clock::duration lap(Clock::time_point& since) {
  Clock::time_point now = Clock::now();
  Clock::duration d = now - since;
  since = now;
  return d;
}

// The sprite of an atom's vars, built the first time a tile needs it: it depends on the atom
// alone. An atom whose build reports its plane or layer is built again on every tile, so that the
// reports come as often as before.
struct VarSprite {
  bool known = false;
  bool reports = false;
  Sprite sprite;
};

// The atoms of one dictionary key, and their sprites once built.
struct KeyAtoms {
  std::vector<Atom> atoms;
  std::vector<VarSprite> sprites;
};

// A dense index from key to its atoms: null for a key the dictionary does not define.
using AtomIndex = std::vector<KeyAtoms*>;

class Renderer {
 public:
  Renderer(const RenderContext& ctx, icon_cache::IconCache* icons) : ctx_(ctx), icons_(icons) {}

  std::expected<void, Error> check() const;
  void build_atoms();
  // The atoms of one key's prefabs, through the passes' filters and expansions.
  void build_key(const std::vector<dmm::Prefab>& prefabs, KeyAtoms& key_atoms);
  void build_var_sprites();
  std::expected<void, Error> build_sprites();
  // The sprites of the tiles of rows [first, last] into `out`, counting them in `count`.
  std::expected<void, Error> build_rows(std::uint32_t first, std::uint32_t last, render_passes::Arena& arena,
                                        std::atomic<std::size_t>& count, std::vector<PlacedSprite>& out);
  void filter_and_sort();
  std::vector<PlacedSprite> sorted() const;
  std::size_t sprite_count() const { return order_.size(); }
  /// The icon files of the sorted list loaded, and every sprite's frame placed and clipped.
  void find_frames(RenderTimes& times);
  /// Draws every frame into the whole image.
  void draw(image::Image& image, RenderTimes& times);
  /// Draws the image band by band into a PNG file of `width` pixels a row.
  std::expected<void, Error> stream(png::BandWriter& writer, std::uint32_t width, RenderTimes& times);

 private:
  // What one row of a frame holds: pixels [begin, end) hold all that are not transparent, and
  // `opaque` says that every one of them is opaque.
  struct RowSpan {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool opaque = false;
  };

  // One frame placed and clipped: its first drawn pixel in the sheet, where it goes and how much
  // of it, its tint, and the spans of its drawn rows (`skip` is the columns clipped off its west).
  struct Draw {
    const std::uint8_t* src;
    std::size_t src_stride;
    std::uint32_t x, y, w, h;
    std::uint32_t color;
    std::uint32_t spans;
    std::uint32_t skip;
  };

  KeyAtoms& atoms_at(std::uint32_t row, std::uint32_t col);
  atom::Neighborhood neighborhood_of(std::uint32_t row, std::uint32_t col);
  static void know_var_sprite(KeyAtoms& key, std::size_t i);
  static Sprite var_sprite(KeyAtoms& key, std::size_t i);
  void note_undefined(dmm::Key key);
  // A sprite's frame: its image, cut from its icon's sheet, and where its row spans start; no
  // image when the sprite is not drawn (its icon did not load, its state is missing, or the
  // metadata does not fit the sheet).
  struct Frame {
    const image::Image* image = nullptr;
    std::uint32_t spans = 0;
  };

  // Most sprites' texts are views of the same few constants, so a frame is found again by where
  // its texts lie, without reading them; texts elsewhere are only looked up by their letters. A
  // render's texts do not move or change while it lasts, and the frame of a text is always the
  // same (a report is made the first time only, as it would be anyway).
  struct TextsKey {
    const char* icon;
    std::size_t icon_size;
    const char* state;
    std::size_t state_size;
    Dir dir;
    bool operator==(const TextsKey&) const = default;
    static TextsKey of(const Sprite& s) {
      return {s.icon.data(), s.icon.size(), s.icon_state.data(), s.icon_state.size(), s.dir};
    }
  };
  struct TextsHash {
    std::size_t operator()(const TextsKey& k) const {
      std::size_t h = std::hash<const void*>{}(k.icon) ^ (std::hash<const void*>{}(k.state) * 0x9E3779B97F4A7C15ull);
      return h ^ ((k.icon_size * 31 + k.state_size) * 0xC2B2AE3D27D4EB4Full) ^ static_cast<std::size_t>(k.dir);
    }
  };

  // The draws of each band of rows, in sorted order: band b's are entries[start[b] .. start[b + 1]).
  struct Bands {
    std::uint32_t rows = 0;
    std::uint32_t height = 0;
    std::vector<std::size_t> start;
    std::vector<std::uint32_t> entries;
    std::size_t count() const { return start.size() - 1; }
  };

  void load_icons();
  std::vector<Draw> resolve();
  Frame frame_of(const Sprite& s);
  Bands bands_of(std::uint32_t height, std::uint32_t rows_per_band) const;
  // Draws band b into `rows`, its first row, rows `stride` bytes apart.
  void draw_band(const Bands& bands, std::uint32_t b, std::uint8_t* rows, std::size_t stride) const;
  std::uint32_t row_spans(const image::Image& frame);
  // The state of a sprite's icon, null when the icon has none by that name.
  const quillet::dmi::State* state_of(const icon_cache::Icon& icon, std::string_view state);

  const RenderContext& ctx_;
  icon_cache::IconCache* icons_;
  std::vector<KeyAtoms> lists_;
  AtomIndex index_;
  // Set by the first tile of an undefined key, which the tile phase's chunks may meet at once.
  std::atomic<bool> noted_undefined_{false};
  std::vector<PlacedSprite> sprites_;
  std::vector<std::uint32_t> order_;
  std::vector<Draw> draws_;
  std::vector<std::shared_ptr<const icon_cache::Icon>> held_;
  // The row spans of every frame drawn, each frame's rows together; by frame, where they start.
  std::vector<RowSpan> spans_;
  tsl::robin_map<const image::Image*, std::uint32_t> frames_;
  // Lookups that one render repeats thousands of times stay local: the shared cache's lock would
  // bounce between the threads of parallel renders.
  tsl::robin_map<std::string_view, const icon_cache::Icon*> files_;
  // The frames cut for this render, by icon and place in its sheet.
  struct CutKey {
    const icon_cache::Icon* icon;
    std::uint64_t x, y;
    bool operator==(const CutKey&) const = default;
  };
  struct CutHash {
    std::size_t operator()(const CutKey& k) const {
      return std::hash<const void*>{}(k.icon) ^ (k.x * 0x9E3779B97F4A7C15ull) ^ (k.y * 0xC2B2AE3D27D4EB4Full);
    }
  };
  tsl::robin_map<CutKey, const image::Image*, CutHash> cut_;
  struct StateKey {
    const icon_cache::Icon* file;
    std::string_view state;
    bool operator==(const StateKey&) const = default;
  };
  struct StateHash {
    std::size_t operator()(const StateKey& k) const {
      return std::hash<const void*>{}(k.file) ^ (std::hash<std::string_view>{}(k.state) * 31);
    }
  };
  tsl::robin_map<StateKey, const quillet::dmi::State*, StateHash> states_;
};

std::expected<void, Error> Renderer::check() const {
  const dmm::LevelView& level = ctx_.level;
  if (ctx_.min.x > ctx_.max.x || ctx_.min.y > ctx_.max.y || ctx_.max.x >= level.cols() || ctx_.max.y >= level.rows()) {
    return std::unexpected(
        Error(fmt::format("the rectangle ({}, {}) to ({}, {}) does not lie in a level of {} x {} tiles", ctx_.min.x,
                          ctx_.min.y, ctx_.max.x, ctx_.max.y, level.cols(), level.rows())));
  }
  return {};
}

void Renderer::build_atoms() {
  // The keys' atoms are built side by side: each key's list depends on its prefabs alone.
  std::vector<std::pair<dmm::Key, const std::vector<dmm::Prefab>*>> keys;
  keys.reserve(ctx_.map.dictionary.size());
  for (const auto& [key, prefabs] : ctx_.map.dictionary) keys.emplace_back(key, &prefabs);
  lists_.resize(keys.size());
  auto build = [&](std::size_t k) { build_key(*keys[k].second, lists_[k]); };
  if (support::pool_is_parallel()) {
    tbb::task_group_context whole(tbb::task_group_context::isolated);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, keys.size(), 64),
        [&](const tbb::blocked_range<std::size_t>& r) {
          for (std::size_t k = r.begin(); k != r.end(); ++k) build(k);
        },
        tbb::auto_partitioner(), whole);
  } else {
    for (std::size_t k = 0; k < keys.size(); ++k) build(k);
  }
  index_.assign(std::size_t{std::numeric_limits<dmm::Key>::max()} + 1, nullptr);
  for (std::size_t k = 0; k < keys.size(); ++k) index_[keys[k].first] = &lists_[k];
}

void Renderer::build_key(const std::vector<dmm::Prefab>& prefabs, KeyAtoms& key_atoms) {
  const auto& passes = ctx_.render_passes;
  std::vector<Atom>& list = key_atoms.atoms;
  for (const dmm::Prefab& prefab : prefabs) {
    if (!std::all_of(passes.begin(), passes.end(), [&](const auto& p) { return p->path_filter(prefab.path); }))
      continue;
    std::optional<quillet::objtree::TypeRef> type = ctx_.objtree.find_type(prefab.path);
    if (!type) {
      ctx_.messages.report(Kind::BadPath, "bad path: " + prefab.path);
      continue;
    }
    Atom atom(&prefab.vars, *type);
    if (!std::all_of(passes.begin(), passes.end(), [&](const auto& p) { return p->early_filter(atom, ctx_.objtree); }))
      continue;
    // What a pass appends stays even when a later pass drops the atom itself.
    if (!std::all_of(passes.begin(), passes.end(), [&](const auto& p) { return p->expand(atom, ctx_.objtree, list); }))
      continue;
    list.push_back(atom);
  }
  key_atoms.sprites.resize(list.size());
}

void Renderer::note_undefined(dmm::Key key) {
  if (noted_undefined_.exchange(true)) return;
  ctx_.messages.report(Kind::UndefinedKey, fmt::format("undefined key\n{}", ctx_.map_name),
                       fmt::format("note: {} places the key \"{}\", which its dictionary does not define; such "
                                   "tiles are drawn empty",
                                   ctx_.map_name, dmm::FormatKey{key, ctx_.map.key_length}));
}

KeyAtoms& Renderer::atoms_at(std::uint32_t row, std::uint32_t col) {
  dmm::Key key = ctx_.level.at(row, col);
  if (KeyAtoms* atoms = index_[key]) return *atoms;
  note_undefined(key);
  // Nothing is ever added to it: an undefined key has no atoms to build sprites of.
  static KeyAtoms undefined;
  return undefined;
}

atom::Neighborhood Renderer::neighborhood_of(std::uint32_t row, std::uint32_t col) {
  const std::uint32_t rows = ctx_.level.rows();
  const std::uint32_t cols = ctx_.level.cols();
  atom::Neighborhood neighborhood;
  for (int dy = 1; dy >= -1; --dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // dy counts northward, and rows count southward.
      const std::int64_t r = std::int64_t{row} - dy;
      const std::int64_t c = std::int64_t{col} + dx;
      if (r < 0 || c < 0 || r >= rows || c >= cols) continue;
      neighborhood.cells[static_cast<std::size_t>(1 - dy)][static_cast<std::size_t>(dx + 1)] =
          &atoms_at(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)).atoms;
    }
  }
  return neighborhood;
}

void Renderer::know_var_sprite(KeyAtoms& key, std::size_t i) {
  VarSprite& memo = key.sprites[i];
  if (memo.known) return;
  memo.known = true;
  std::optional<Sprite> quiet = atom::quiet_sprite_from_vars(key.atoms[i]);
  memo.reports = !quiet;
  if (quiet) memo.sprite = *quiet;
}

Sprite Renderer::var_sprite(KeyAtoms& key, std::size_t i) {
  know_var_sprite(key, i);
  const VarSprite& memo = key.sprites[i];
  return memo.reports ? atom::sprite_from_vars(key.atoms[i]) : memo.sprite;
}

void Renderer::build_var_sprites() {
  // The sprites of the atoms of every key the rectangle uses are built beforehand on the pool:
  // the build reads only the tree and the map and reports nothing, and the tile phase, which must
  // keep its order, is left the rest.
  const std::uint32_t rows = ctx_.level.rows();
  std::vector<bool> used(index_.size(), false);
  std::vector<KeyAtoms*> keys;
  for (std::uint32_t row = rows - 1 - ctx_.max.y; row <= rows - 1 - ctx_.min.y; ++row) {
    for (std::uint32_t col = ctx_.min.x; col <= ctx_.max.x; ++col) {
      const dmm::Key key = ctx_.level.at(row, col);
      if (used[key] || index_[key] == nullptr) continue;
      used[key] = true;
      keys.push_back(index_[key]);
    }
  }
  // The values of each type's chain, found once for all the atoms of that type; an atom's own
  // are its prefab's in their place.
  const quillet::objtree::ObjectTree& tree = ctx_.objtree;
  std::vector<std::optional<SpriteVars>> type_vars(tree.node_count());
  auto slot_of = [&](const Atom& atom) -> std::optional<SpriteVars>* {
    const auto index = static_cast<std::size_t>(atom.type.index());
    return &atom.type.tree() == &tree && index < type_vars.size() ? &type_vars[index] : nullptr;
  };
  for (KeyAtoms* key : keys) {
    for (const Atom& atom : key->atoms) {
      std::optional<SpriteVars>* slot = slot_of(atom);
      if (slot != nullptr && !*slot) *slot = SpriteVars::of(atom.type);
    }
  }
  tbb::task_group_context whole(tbb::task_group_context::isolated);
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, keys.size(), 16),
      [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t k = r.begin(); k != r.end(); ++k) {
          KeyAtoms& key = *keys[k];
          for (std::size_t i = 0; i < key.atoms.size(); ++i) {
            std::optional<SpriteVars>* slot = slot_of(key.atoms[i]);
            if (slot == nullptr) {
              know_var_sprite(key, i);
              continue;
            }
            VarSprite& memo = key.sprites[i];
            std::optional<Sprite> quiet = (*slot)->with(key.atoms[i].prefab).quiet_sprite();
            memo.known = true;
            memo.reports = !quiet;
            if (quiet) memo.sprite = *quiet;
          }
        }
      },
      tbb::auto_partitioner(), whole);
}

std::expected<void, Error> Renderer::build_sprites() {
  const std::uint32_t rows = ctx_.level.rows();
  // Rows from north to south: the row of y (from the south) is rows - 1 - y.
  const std::uint32_t north = rows - 1 - ctx_.max.y;
  const std::uint32_t south = rows - 1 - ctx_.min.y;
  const std::uint32_t chunks = (south - north) / TILE_ROWS_PER_CHUNK + 1;
  if (!support::pool_is_parallel() || chunks == 1) {
    std::atomic<std::size_t> count{0};
    return build_rows(north, south, ctx_.arena, count, sprites_);
  }
  // Chunks of rows side by side, each with its own list and its own arena (taking blocks of the
  // render's arena under a lock); the lists are then joined in row order, the serial order.
  LockedArena shared(ctx_.arena);
  std::vector<std::vector<PlacedSprite>> lists(chunks);
  std::vector<std::optional<Error>> errors(chunks);
  std::atomic<std::size_t> count{0};
  tbb::task_group_context whole(tbb::task_group_context::isolated);
  tbb::parallel_for(
      std::uint32_t{0}, chunks,
      [&](std::uint32_t c) {
        const std::uint32_t first = north + c * TILE_ROWS_PER_CHUNK;
        const std::uint32_t last = std::min(south, first + TILE_ROWS_PER_CHUNK - 1);
        render_passes::Arena arena(&shared);
        if (auto built = build_rows(first, last, arena, count, lists[c]); !built) errors[c] = std::move(built).error();
      },
      whole);
  for (std::optional<Error>& e : errors) {
    if (e) return std::unexpected(std::move(*e));
  }
  sprites_.reserve(count.load());
  for (std::vector<PlacedSprite>& list : lists) sprites_.insert(sprites_.end(), list.begin(), list.end());
  return {};
}

std::expected<void, Error> Renderer::build_rows(std::uint32_t first, std::uint32_t last, render_passes::Arena& arena,
                                                std::atomic<std::size_t>& count, std::vector<PlacedSprite>& out) {
  const auto& passes = ctx_.render_passes;
  const quillet::objtree::ObjectTree& tree = ctx_.objtree;
  std::vector<Sprite> underlays;
  std::vector<Sprite> overlays;
  for (std::uint32_t row = first; row <= last; ++row) {
    for (std::uint32_t col = ctx_.min.x; col <= ctx_.max.x; ++col) {
      KeyAtoms& here = atoms_at(row, col);
      // The same for every atom of the tile, so looked up once, when the first atom needs it: an
      // undefined neighbour is then noted at the same moment as when each atom looked it up.
      std::optional<atom::Neighborhood> neighborhood;
      for (std::size_t i = 0; i < here.atoms.size(); ++i) {
        const Atom& atom = here.atoms[i];
        if (!std::all_of(passes.begin(), passes.end(), [&](const auto& p) { return p->late_filter(atom, tree); }))
          continue;
        Sprite sprite = var_sprite(here, i);
        for (const auto& pass : passes) pass->adjust_sprite(atom, sprite, tree, arena);
        if (sprite.icon.empty()) {
          messages::print(Kind::NoIcon, "no icon: " + atom.type->path);
          continue;
        }
        Atom placed = atom;
        placed.sprite = sprite;
        underlays.clear();
        overlays.clear();
        for (const auto& pass : passes) pass->overlays(placed, tree, underlays, overlays, arena);

        if (!neighborhood) neighborhood = neighborhood_of(row, col);
        // Every pass is asked, without stopping at the first that drops the atom's own sprite.
        bool keep = true;
        for (const auto& pass : passes) {
          keep = pass->neighborhood_appearance(placed, tree, *neighborhood, underlays, arena) && keep;
        }
        if (keep) underlays.push_back(placed.sprite);
        const std::size_t added = underlays.size() + overlays.size();
        if (count.fetch_add(added, std::memory_order_relaxed) + added > MAX_RENDER_SPRITES)
          return std::unexpected(Error(fmt::format("the level has more than {} sprites to draw", MAX_RENDER_SPRITES)));
        for (const Sprite& s : underlays) out.push_back(PlacedSprite{col, row, s});
        for (const Sprite& s : overlays) out.push_back(PlacedSprite{col, row, s});
      }
    }
  }
  return {};
}

// The sort key of a sprite: plane, then layer, as one unsigned number in the same order.
std::uint64_t sort_key(const Sprite& s) {
  const std::int32_t layer = std::int32_t{s.layer.whole} * 65536 + s.layer.fraction;
  const std::uint64_t plane_bits = static_cast<std::uint32_t>(s.plane) ^ 0x80000000u;
  const std::uint64_t layer_bits = static_cast<std::uint32_t>(layer) ^ 0x80000000u;
  return plane_bits << 32 | layer_bits;
}

void Renderer::filter_and_sort() {
  const auto& passes = ctx_.render_passes;
  if (!passes.empty()) {
    std::erase_if(sprites_, [&](const PlacedSprite& p) {
      return !std::all_of(passes.begin(), passes.end(),
                          [&](const auto& pass) { return pass->sprite_filter(p.sprite); });
    });
  }
  // A level has few distinct planes and layers: the list is counted into one bucket for each,
  // the buckets sorted, and the list positions dealt out in list order, which is a stable sort in
  // linear time that moves 4 bytes a sprite.
  tsl::robin_map<std::uint64_t, std::uint32_t> bucket_of_key;
  std::vector<std::uint32_t> bucket(sprites_.size());
  std::vector<std::pair<std::uint64_t, std::uint32_t>> buckets;  // key and count, by first appearance
  for (std::size_t i = 0; i < sprites_.size(); ++i) {
    const std::uint64_t key = sort_key(sprites_[i].sprite);
    auto [it, added] = bucket_of_key.emplace(key, static_cast<std::uint32_t>(buckets.size()));
    if (added) buckets.emplace_back(key, 0);
    bucket[i] = it->second;
    ++buckets[it->second].second;
  }
  std::vector<std::uint32_t> by_key(buckets.size());
  for (std::uint32_t b = 0; b < by_key.size(); ++b) by_key[b] = b;
  std::sort(by_key.begin(), by_key.end(),
            [&](std::uint32_t a, std::uint32_t b) { return buckets[a].first < buckets[b].first; });
  std::vector<std::uint32_t> next(buckets.size());
  std::uint32_t at = 0;
  for (std::uint32_t b : by_key) {
    next[b] = at;
    at += buckets[b].second;
  }
  order_.resize(sprites_.size());
  for (std::size_t i = 0; i < sprites_.size(); ++i) order_[next[bucket[i]]++] = static_cast<std::uint32_t>(i);
}

std::vector<PlacedSprite> Renderer::sorted() const {
  std::vector<PlacedSprite> out;
  out.reserve(order_.size());
  for (std::uint32_t i : order_) out.push_back(sprites_[i]);
  return out;
}

std::uint32_t Renderer::row_spans(const image::Image& frame) {
  if (auto it = frames_.find(&frame); it != frames_.end()) return it->second;
  const auto at = static_cast<std::uint32_t>(spans_.size());
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    const std::uint8_t* row = frame.row(y).data();
    RowSpan span;
    std::uint32_t x = 0;
    while (x < frame.width && row[x * 4 + 3] == 0) ++x;
    span.begin = x;
    span.end = x;
    for (; x < frame.width; ++x) {
      if (row[x * 4 + 3] != 0) span.end = x + 1;
    }
    // Copied whole only when no pixel between its ends is translucent or transparent.
    span.opaque = true;
    for (x = span.begin; x < span.end && span.opaque; ++x) span.opaque = row[x * 4 + 3] == 255;
    spans_.push_back(span);
  }
  frames_.emplace(&frame, at);
  return at;
}

const quillet::dmi::State* Renderer::state_of(const icon_cache::Icon& icon, std::string_view name) {
  if (auto it = states_.find(StateKey{&icon, name}); it != states_.end()) return it->second;
  const quillet::dmi::State* state = icon.metadata().state_by_name(name);
  states_.emplace(StateKey{&icon, name}, state);
  return state;
}

Renderer::Frame Renderer::frame_of(const Sprite& s) {
  auto loaded = files_.find(s.icon);
  if (loaded == files_.end() || loaded->second == nullptr) return {};
  const icon_cache::Icon& icon = *loaded->second;
  const quillet::dmi::State* state = nullptr;
  if (!icon.metadata().states.empty()) {
    state = state_of(icon, s.icon_state);
    if (state == nullptr) {
      std::string message = "bad icon: ";
      support::debug::write_quoted(message, s.icon);
      message += ", state: ";
      support::debug::write_quoted(message, s.icon_state);
      ctx_.messages.report(Kind::BadIconState, message);
      return {};
    }
  }
  std::optional<quillet::dmi::Rect> rect = rect_in_sheet(icon, state, s.dir);
  if (!rect) return {};
  auto cut = cut_.find(CutKey{&icon, rect->x, rect->y});
  if (cut == cut_.end() || cut->second == nullptr) return {};
  return Frame{.image = cut->second, .spans = row_spans(*cut->second)};
}

std::vector<Renderer::Draw> Renderer::resolve() {
  std::vector<Draw> draws;
  draws.reserve(order_.size());
  tsl::robin_map<TextsKey, Frame, TextsHash> by_texts;

  const std::int64_t rows = ctx_.level.rows();
  const std::int64_t width = std::int64_t{ctx_.max.x - ctx_.min.x + 1} * TILE_SIZE;
  const std::int64_t height = std::int64_t{ctx_.max.y - ctx_.min.y + 1} * TILE_SIZE;
  for (std::uint32_t i : order_) {
    const PlacedSprite& p = sprites_[i];
    const Sprite& s = p.sprite;
    const TextsKey key = TextsKey::of(s);
    auto found = by_texts.find(key);
    if (found == by_texts.end()) found = by_texts.emplace(key, frame_of(s)).first;
    const Frame& frame = found->second;
    if (frame.image == nullptr) continue;
    const image::Image& image = *frame.image;

    // A frame stands on the bottom edge of its tile; a taller one reaches into the tiles north.
    const std::int64_t y = rows - 1 - p.row;
    std::int64_t x0 = (std::int64_t{p.col} - ctx_.min.x) * TILE_SIZE + s.ofs_x;
    std::int64_t y0 = (std::int64_t{ctx_.max.y} - y) * TILE_SIZE + TILE_SIZE - (std::int64_t{s.ofs_y} + image.height);
    std::int64_t sx = 0;
    std::int64_t sy = 0;
    std::int64_t w = image.width;
    std::int64_t h = image.height;
    if (x0 < 0) {
      sx -= x0;
      w += x0;
      x0 = 0;
    }
    if (y0 < 0) {
      sy -= y0;
      h += y0;
      y0 = 0;
    }
    w = std::min(w, width - x0);
    h = std::min(h, height - y0);
    if (w <= 0 || h <= 0) continue;
    draws.push_back(Draw{
        .src = image.rgba.data() + static_cast<std::size_t>(sy) * image.stride() + static_cast<std::size_t>(sx) * 4,
        .src_stride = image.stride(),
        .x = static_cast<std::uint32_t>(x0),
        .y = static_cast<std::uint32_t>(y0),
        .w = static_cast<std::uint32_t>(w),
        .h = static_cast<std::uint32_t>(h),
        .color = s.color,
        .spans = frame.spans + static_cast<std::uint32_t>(sy),
        .skip = static_cast<std::uint32_t>(sx),
    });
  }
  return draws;
}

void Renderer::find_frames(RenderTimes& times) {
  Clock::time_point begin = Clock::now();
  load_icons();
  times.icons += lap(begin);
  draws_ = resolve();
  times.frames += lap(begin);
  // The draws hold all that drawing needs: the lists they came from go before the bands are
  // made, a level's tens of megabytes.
  lists_ = {};
  index_ = {};
  sprites_ = {};
  order_ = {};
  states_ = {};
  cut_ = {};
}

void Renderer::load_icons() {
  if (icons_ == nullptr) return;
  // The distinct icon files of the sorted list, in the order they are first drawn, each with the
  // states and directions drawn from it (a pair may come twice, spelled by two texts alike).
  struct FileUse {
    std::string_view path;
    std::vector<std::pair<std::string_view, Dir>> uses;
  };
  std::vector<FileUse> files;
  tsl::robin_map<std::string_view, std::size_t> index;
  tsl::robin_set<TextsKey, TextsHash> seen;
  for (std::uint32_t i : order_) {
    const Sprite& s = sprites_[i].sprite;
    if (s.icon.empty() || !seen.insert(TextsKey::of(s)).second) continue;
    auto [at, added] = index.try_emplace(s.icon, files.size());
    if (added) files.push_back(FileUse{.path = s.icon, .uses = {}});
    files[at->second].uses.emplace_back(s.icon_state, s.dir);
  }
  // Loaded on the pool: a real level needs hundreds of files, and decoding them is most of what
  // a render does before it draws. The cache reads each file once, also for levels side by side,
  // and this render's frames are cut from the sheets as they are decoded.
  std::vector<icon_cache::IconFrames> loaded(files.size());
  auto load = [&](std::size_t i) {
    loaded[i] = icons_->get_frames(files[i].path, [&](const icon_cache::Icon& icon) {
      std::vector<quillet::dmi::Rect> rects;
      const bool has_states = !icon.metadata().states.empty();
      for (const auto& [name, dir] : files[i].uses) {
        const quillet::dmi::State* state = has_states ? icon.metadata().state_by_name(name) : nullptr;
        if (has_states && state == nullptr) continue;
        if (std::optional<quillet::dmi::Rect> rect = rect_in_sheet(icon, state, dir)) rects.push_back(*rect);
      }
      return rects;
    });
  };
  if (support::pool_is_parallel()) {
    // Levels rendering side by side need mostly the same files: each starts at another place in
    // its list, so that they load different files at first instead of waiting on one another.
    static std::atomic<std::size_t> renders{0};
    const std::size_t start = files.empty() ? 0 : renders.fetch_add(1) * (files.size() / 8 + 1) % files.size();
    tbb::task_group_context whole(tbb::task_group_context::isolated);
    tbb::parallel_for(
        std::size_t{0}, files.size(), [&](std::size_t k) { load((k + start) % files.size()); }, whole);
  } else {
    for (std::size_t i = 0; i < files.size(); ++i) load(i);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    icon_cache::IconFrames& got = loaded[i];
    files_.emplace(files[i].path, got.icon.get());
    if (!got.icon) continue;
    for (std::size_t f = 0; f < got.rects.size(); ++f) {
      cut_.emplace(CutKey{got.icon.get(), got.rects[f].x, got.rects[f].y}, got.frames[f]);
    }
    // Held until the image is drawn, its frames with it.
    held_.push_back(std::move(got.icon));
  }
}

Renderer::Bands Renderer::bands_of(std::uint32_t height, std::uint32_t rows_per_band) const {
  // Each band's draws, in sorted order: a draw goes to every band its rows touch.
  Bands out;
  out.rows = rows_per_band;
  out.height = height;
  const std::uint32_t bands = (height + rows_per_band - 1) / rows_per_band;
  out.start.assign(std::size_t{bands} + 1, 0);
  for (const Draw& d : draws_) {
    for (std::uint32_t b = d.y / rows_per_band; b <= (d.y + d.h - 1) / rows_per_band; ++b) ++out.start[b + 1];
  }
  for (std::uint32_t b = 0; b < bands; ++b) out.start[b + 1] += out.start[b];
  out.entries.resize(out.start[bands]);
  std::vector<std::size_t> next(out.start.begin(), out.start.end() - 1);
  for (std::size_t i = 0; i < draws_.size(); ++i) {
    const Draw& d = draws_[i];
    for (std::uint32_t b = d.y / rows_per_band; b <= (d.y + d.h - 1) / rows_per_band; ++b)
      out.entries[next[b]++] = static_cast<std::uint32_t>(i);
  }
  return out;
}

void Renderer::draw_band(const Bands& bands, std::uint32_t b, std::uint8_t* rows, std::size_t stride) const {
  const std::uint32_t top = b * bands.rows;
  const std::uint32_t bottom = std::min(bands.height, top + bands.rows);
  for (std::size_t e = bands.start[b]; e < bands.start[b + 1]; ++e) {
    const Draw& d = draws_[bands.entries[e]];
    const std::uint32_t from = std::max(d.y, top);
    const std::uint32_t to = std::min(d.y + d.h, bottom);
    for (std::uint32_t y = from; y < to; ++y) {
      // Only the part of the row that is not transparent, which is often a small part or none.
      const RowSpan& span = spans_[d.spans + (y - d.y)];
      const std::uint32_t lo = std::max(span.begin, d.skip);
      const std::uint32_t hi = std::min(span.end, d.skip + d.w);
      if (lo >= hi) continue;
      std::uint8_t* out = rows + std::size_t{y - top} * stride + (std::size_t{d.x} + (lo - d.skip)) * 4;
      const std::uint8_t* in = d.src + std::size_t{y - d.y} * d.src_stride + std::size_t{lo - d.skip} * 4;
      if (span.opaque && d.color == OPAQUE_WHITE) {
        std::memcpy(out, in, std::size_t{hi - lo} * 4);
      } else {
        blend::blend_row(out, in, hi - lo, d.color);
      }
    }
  }
}

void Renderer::draw(image::Image& image, RenderTimes& times) {
  Clock::time_point begin = Clock::now();
  const Bands bands = bands_of(image.height, BAND_ROWS);
  tbb::task_group_context whole(tbb::task_group_context::isolated);
  tbb::parallel_for(
      std::size_t{0}, bands.count(),
      [&](std::size_t b) {
        const auto band = static_cast<std::uint32_t>(b);
        draw_band(bands, band, image.row(band * BAND_ROWS).data(), image.stride());
      },
      whole);
  times.draw += lap(begin);
}

std::expected<void, Error> Renderer::stream(png::BandWriter& writer, std::uint32_t width, RenderTimes& times) {
  // The rows of the writer's bands are the bands of the draw; a few of them are in flight at
  // once, their buffers reused from group to group.
  const std::size_t count = writer.band_count();
  const std::uint32_t rows_per_band = writer.band_end(0) - writer.band_begin(0);
  const Bands bands = bands_of(writer.band_end(count - 1), rows_per_band);
  const std::size_t stride = std::size_t{width} * 4;
  const std::size_t in_flight =
      std::min(count, std::size_t{BANDS_IN_FLIGHT_PER_THREAD} *
                          static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency())));
  std::vector<std::vector<std::uint8_t>> buffers(in_flight);
  std::vector<std::optional<std::expected<png::CompressedBand, Error>>> done(in_flight);
  // The last row of the group before, which the row filters of the next group's first band read.
  std::vector<std::uint8_t> above;
  for (std::size_t first = 0; first < count; first += in_flight) {
    const std::size_t n = std::min(in_flight, count - first);
    Clock::time_point begin = Clock::now();
    // Every band of the group drawn, then every band compressed: a band's filters read the last
    // row of the band above it.
    tbb::task_group_context drawing(tbb::task_group_context::isolated);
    tbb::parallel_for(
        std::size_t{0}, n,
        [&](std::size_t k) {
          const std::size_t b = first + k;
          // Cleared by the worker that draws it: transparent, as an image starts.
          buffers[k].assign(std::size_t{writer.band_end(b) - writer.band_begin(b)} * stride, 0);
          draw_band(bands, static_cast<std::uint32_t>(b), buffers[k].data(), stride);
        },
        drawing);
    times.draw += lap(begin);
    tbb::task_group_context compressing(tbb::task_group_context::isolated);
    tbb::parallel_for(
        std::size_t{0}, n,
        [&](std::size_t k) {
          const std::uint8_t* row_above = k > 0       ? buffers[k - 1].data() + (buffers[k - 1].size() - stride)
                                          : first > 0 ? above.data()
                                                      : nullptr;
          done[k] = writer.compress(first + k, buffers[k].data(), row_above);
        },
        compressing);
    above.assign(buffers[n - 1].end() - static_cast<std::ptrdiff_t>(stride), buffers[n - 1].end());
    for (std::size_t k = 0; k < n; ++k) {
      std::expected<png::CompressedBand, Error>& band = *done[k];
      if (!band) return std::unexpected(std::move(band).error());
      TESSMAP_RETURN_IF_ERROR(writer.write(std::move(*band)));
    }
    times.png += lap(begin);
  }
  return {};
}

// The size of the huge pages the kernel may back large buffers with.
constexpr std::uintptr_t HUGE_PAGE_BYTES = std::uintptr_t{2} << 20;

// A transparent image whose pages the kernel may back with huge pages: a level's 266 MB are
// otherwise 65,000 page faults, which renders running side by side take in turn, and as many
// entries to look up when drawing.
image::Image blank_image(std::uint32_t width, std::uint32_t height) {
  image::Image image;
  const auto bytes = static_cast<std::size_t>(image::Image::byte_size(width, height));
  // Reserved first, so that the pages can be advised before they are touched.
  image.rgba.reserve(bytes);
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(image.rgba.data());
  const std::uintptr_t begin = (start + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
  const std::uintptr_t end = (start + bytes) & ~(HUGE_PAGE_BYTES - 1);
  // Only advice: without it the image is the same, in small pages.
  if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
  image.rgba.resize(bytes);
  image.width = width;
  image.height = height;
  return image;
}

// Everything up to the sorted list; the error result is the render's.
std::expected<void, Error> prepare(Renderer& r, RenderTimes& times) {
  TESSMAP_RETURN_IF_ERROR(r.check());
  Clock::time_point begin = Clock::now();
  r.build_atoms();
  r.build_var_sprites();
  times.atoms += lap(begin);
  TESSMAP_RETURN_IF_ERROR(r.build_sprites());
  times.tiles += lap(begin);
  r.filter_and_sort();
  times.sort += lap(begin);
  times.sprites = r.sprite_count();
  return {};
}

}  // namespace

std::expected<std::vector<PlacedSprite>, Error> render_list(const RenderContext& ctx) {
  Renderer r(ctx, nullptr);
  RenderTimes times;
  TESSMAP_RETURN_IF_ERROR(prepare(r, times));
  return r.sorted();
}

std::expected<image::Image, Error> generate(const RenderContext& ctx, icon_cache::IconCache& icons) {
  RenderTimes times;
  return generate(ctx, icons, times);
}

std::expected<image::Image, Error> generate(const RenderContext& ctx, icon_cache::IconCache& icons,
                                            RenderTimes& times) {
  Renderer r(ctx, &icons);
  TESSMAP_RETURN_IF_ERROR(r.check());
  // Checked before anything is allocated: the limit stands for what the machine can hold.
  const std::uint64_t width = std::uint64_t{ctx.max.x - ctx.min.x + 1} * TILE_SIZE;
  const std::uint64_t height = std::uint64_t{ctx.max.y - ctx.min.y + 1} * TILE_SIZE;
  if (width > std::numeric_limits<std::uint32_t>::max() || height > std::numeric_limits<std::uint32_t>::max() ||
      image::Image::byte_size(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)) >
          image::MAX_IMAGE_BYTES) {
    return std::unexpected(Error(fmt::format("an image of {} x {} pixels is larger than the limit of {} bytes", width,
                                             height, image::MAX_IMAGE_BYTES)));
  }
  // A worker zeroes the image's pages while the list is made: a level's 266 MB take a tenth of a
  // second, and the list is made on one thread.
  image::Image image;
  tbb::task_group_context whole(tbb::task_group_context::isolated);
  tbb::task_group allocation(whole);
  allocation.run([&] { image = blank_image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)); });
  auto prepared = prepare(r, times);
  Clock::time_point waited = Clock::now();
  allocation.wait();
  times.draw += lap(waited);
  if (!prepared) return std::unexpected(prepared.error());
  r.find_frames(times);
  r.draw(image, times);
  return image;
}

struct PreparedRender::State {
  State(const RenderContext& ctx, icon_cache::IconCache& icons) : renderer(ctx, &icons) {}
  Renderer renderer;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

PreparedRender::PreparedRender(std::unique_ptr<State> state) : state_(std::move(state)) {}
PreparedRender::PreparedRender(PreparedRender&&) noexcept = default;
PreparedRender& PreparedRender::operator=(PreparedRender&&) noexcept = default;
PreparedRender::~PreparedRender() = default;

std::expected<PreparedRender, Error> PreparedRender::prepare(const RenderContext& ctx, icon_cache::IconCache& icons,
                                                             RenderTimes& times) {
  auto state = std::make_unique<State>(ctx, icons);
  Renderer& r = state->renderer;
  TESSMAP_RETURN_IF_ERROR(r.check());
  const std::uint64_t width = std::uint64_t{ctx.max.x - ctx.min.x + 1} * TILE_SIZE;
  const std::uint64_t height = std::uint64_t{ctx.max.y - ctx.min.y + 1} * TILE_SIZE;
  // The writer refuses what a PNG file cannot hold; nothing of the whole image's size is made.
  if (width > std::numeric_limits<std::uint32_t>::max() || height > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(Error(fmt::format("an image of {} x {} pixels cannot be written", width, height)));
  }
  state->width = static_cast<std::uint32_t>(width);
  state->height = static_cast<std::uint32_t>(height);
  TESSMAP_RETURN_IF_ERROR(minimap::prepare(r, times));
  r.find_frames(times);
  return PreparedRender(std::move(state));
}

std::uint32_t PreparedRender::width() const { return state_->width; }
std::uint32_t PreparedRender::height() const { return state_->height; }

std::uint64_t PreparedRender::stream_bytes(const png::EncodeOptions& options) const {
  const std::uint64_t stride = std::uint64_t{state_->width} * 4;
  const std::uint64_t rows_per_band = std::max<std::uint64_t>(1, options.band_bytes / (stride + 1));
  const std::uint64_t bands = (state_->height + rows_per_band - 1) / rows_per_band;
  const std::uint64_t in_flight = std::min<std::uint64_t>(
      bands, std::uint64_t{BANDS_IN_FLIGHT_PER_THREAD} *
                 static_cast<std::uint64_t>(std::max(1, tbb::this_task_arena::max_concurrency())));
  // Each band's rows, and its compressed piece and filtered rows beside them, at most as large.
  return 3 * in_flight * rows_per_band * stride;
}

std::expected<void, Error> PreparedRender::write_png(support::io::AtomicFile& file, RenderTimes& times,
                                                     const png::EncodeOptions& options) {
  Clock::time_point begin = Clock::now();
  TESSMAP_ASSIGN_OR_RETURN(png::BandWriter writer,
                           png::BandWriter::start(file, state_->width, state_->height, {}, options));
  times.png += lap(begin);
  return state_->renderer.stream(writer, state_->width, times);
}

std::expected<void, Error> render_png(const RenderContext& ctx, icon_cache::IconCache& icons,
                                      support::io::AtomicFile& file, RenderTimes& times,
                                      const png::EncodeOptions& options) {
  TESSMAP_ASSIGN_OR_RETURN(PreparedRender render, PreparedRender::prepare(ctx, icons, times));
  return render.write_png(file, times, options);
}

}  // namespace tessmap::minimap
