#include "tessmap/render_passes/random.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "quillet/ast/ast.hpp"
#include "quillet/constants/constants.hpp"
#include "support/numeric.hpp"

namespace tessmap::render_passes {

using quillet::constants::Constant;
using quillet::objtree::NodeIndex;
using quillet::objtree::ObjectTree;
using quillet::objtree::Type;

namespace {

bool under(const Atom& atom, std::string_view parent) { return subpath(atom.type->path, parent); }

// A number as a whole number: cut toward zero, saturating, NaN 0.
std::int32_t whole(float value) { return support::saturating_cast<std::int32_t>(value); }

// Every render thread draws from a generator of its own, so that no draw waits for another.
std::mt19937_64& generator() {
  thread_local std::mt19937_64 engine = [] {
    try {
      std::random_device device;
      std::seed_seq seed{device(), device(), device(), device()};
      return std::mt19937_64(seed);
    } catch (const std::exception&) {
      // No entropy source: the clock and the thread still make the threads' sequences differ.
      auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      return std::mt19937_64(now ^ std::hash<std::thread::id>{}(std::this_thread::get_id()));
    }
  }();
  return engine;
}

// A whole number from `low` to `high`, both included; `low` must not exceed `high`.
std::int64_t uniform(std::int64_t low, std::int64_t high) {
  return std::uniform_int_distribution<std::int64_t>(low, high)(generator());
}

template <class T, std::size_t N>
const T& choose(const std::array<T, N>& items) {
  return items[static_cast<std::size_t>(uniform(0, std::int64_t{N} - 1))];
}

// A copy of `text` in the render's arena, where sprites may refer to it until the render ends.
std::string_view in_arena(Arena& arena, std::string_view text) {
  auto* bytes = static_cast<char*>(arena.allocate(text.size(), alignof(char)));
  std::memcpy(bytes, text.data(), text.size());
  return {bytes, text.size()};
}

// A formatted text in the arena. The texts made here are short: a poster or plant state.
template <class... Args>
std::string_view format_in_arena(Arena& arena, fmt::format_string<Args...> format, Args&&... args) {
  std::array<char, 32> buffer;
  auto written = fmt::format_to_n(buffer.data(), buffer.size(), format, std::forward<Args>(args)...);
  return in_arena(arena, std::string_view(buffer.data(), std::min(written.size, buffer.size())));
}

// A uniform choice among the children of `parent` that `accept` takes, in child-name order, with
// `parent` itself as the first candidate when `with_parent` is set. Two walks (one counts, one
// finds the chosen one) instead of a list of candidates, as bar signs choose on every tile.
template <class Accept>
std::optional<NodeIndex> choose_child(const ObjectTree& tree, NodeIndex parent, bool with_parent, Accept accept) {
  const Type& type = tree[parent];
  std::int64_t count = with_parent ? 1 : 0;
  for (const auto& [name, child] : type.children) count += accept(name, tree[child]) ? 1 : 0;
  if (count == 0) return std::nullopt;
  std::int64_t pick = uniform(0, count - 1);
  if (with_parent && pick-- == 0) return parent;
  for (const auto& [name, child] : type.children) {
    if (accept(name, tree[child]) && pick-- == 0) return child;
  }
  return std::nullopt;
}

// A random machine or sheet: an atom of one of the base type's children other than "random" (or
// of the base type itself, when it counts). False when the base or every candidate is missing.
bool append_random_kind(const ObjectTree& tree, std::string_view base, bool with_base, std::vector<Atom>& output) {
  auto type = tree.expect(base);
  if (!type) return false;
  auto chosen =
      choose_child(tree, type->index(), with_base, [](std::string_view name, const Type&) { return name != "random"; });
  if (!chosen) return false;
  output.emplace_back(tree.type_ref(*chosen));
  return true;
}

// One entry of a loot list, while it can still be drawn.
struct Loot {
  const Constant* key;
  std::int64_t weight;
};

// A loot spawner's drawn loot. Nothing is kept of the spawner itself.
void append_loot(const Atom& atom, const ObjectTree& tree, std::vector<Atom>& output) {
  const auto* loot = atom.get_var("loot").get_if<Constant::List>();
  if (loot == nullptr) return;
  std::optional<float> count_var = atom.get_var("lootcount").to_float();
  const std::int32_t count = std::min(count_var ? whole(*count_var) : 0, MAX_LOOT_DRAWS);
  if (count <= 0) return;
  const bool doubles = atom.get_var("lootdoubles").is_truthy();

  std::vector<Loot> candidates;
  candidates.reserve(loot->elements.size());
  for (const quillet::constants::Element& element : loot->elements) {
    std::optional<float> weight = element.value ? element.value->to_float() : std::nullopt;
    candidates.push_back(Loot{&element.key, weight ? whole(*weight) : 1});
  }

  for (std::int32_t draw = 0; draw < count && !candidates.empty(); ++draw) {
    // 64 bits: 32-bit weights add up past the 32-bit range.
    std::int64_t total = 0;
    for (const Loot& c : candidates) total += c.weight;
    // Nothing can be drawn from weights that add up to nothing.
    if (total <= 0) break;
    std::int64_t r = uniform(1, total);
    auto chosen =
        std::find_if(candidates.begin(), candidates.end(), [&](const Loot& c) { return (r -= c.weight) <= 0; });
    // The weights add up to `total` >= r, so the walk always ends on an entry.
    if (chosen == candidates.end()) break;
    const Constant& key = *chosen->key;
    if (!doubles) std::erase_if(candidates, [&](const Loot& c) { return *c.key == key; });
    // A text or another kind of key names nothing to append, but the draw is used up.
    if (const quillet::constants::Pop* pop = key.as_prefab()) {
      if (auto type = tree.find_by_segments(pop->path)) output.emplace_back(*type);
    }
  }
}

constexpr auto RELIC_STATES = std::to_array<std::string_view>({
    "shock_kit",
    "armor-igniter-analyzer",
    "infra-igniter0",
    "infra-igniter1",
    "radio-multitool",
    "prox-radio1",
    "radio-radio",
    "timer-multitool0",
    "radio-igniter-tank",
});

constexpr auto TAPE_STATES =
    std::to_array<std::string_view>({"tape_white", "tape_blue", "tape_red", "tape_yellow", "tape_purple"});

constexpr std::int64_t CONTRABAND_POSTERS = 44;
constexpr std::int64_t OFFICIAL_POSTERS = 35;
constexpr std::int64_t PLANTS = 25;

std::string_view contraband_poster(Arena& arena, std::int64_t n) { return format_in_arena(arena, "poster{}", n); }
std::string_view official_poster(Arena& arena, std::int64_t n) { return format_in_arena(arena, "poster{}_legit", n); }

// A bar sign's look: the own icon text of a child of /datum/barsign that is not hidden. A child
// that sets `hidden` on itself to a false value is left out; one that sets nothing is a candidate.
std::optional<std::string_view> bar_sign_state(const ObjectTree& tree) {
  auto signs = tree.expect("/datum/barsign");
  if (!signs) return std::nullopt;
  auto own_icon = [](const Type& child) -> std::optional<std::string_view> {
    auto icon = child.vars.find("icon");
    if (icon == child.vars.end() || !icon->second.value.constant) return std::nullopt;
    return icon->second.value.constant->as_str();
  };
  auto candidate = [&](std::string_view, const Type& child) {
    if (auto hidden = child.vars.find("hidden"); hidden != child.vars.end()) {
      const std::optional<Constant>& value = hidden->second.value.constant;
      if (!value || !value->is_truthy()) return false;
    }
    return own_icon(child).has_value();
  };
  auto chosen = choose_child(tree, signs->index(), false, candidate);
  if (!chosen) return std::nullopt;
  return own_icon(tree[*chosen]);
}

}  // namespace

bool Random::expand(const Atom& atom, const ObjectTree& objtree, std::vector<Atom>& output) const {
  if (under(atom, "/obj/machinery/vending/snack/random/"))
    return !append_random_kind(objtree, "/obj/machinery/vending/snack", false, output);
  if (under(atom, "/obj/machinery/vending/cola/random/"))
    return !append_random_kind(objtree, "/obj/machinery/vending/cola", false, output);
  if (under(atom, "/obj/item/bedsheet/random/"))
    return !append_random_kind(objtree, "/obj/item/bedsheet", true, output);
  if (under(atom, "/obj/effect/spawner/lootdrop/")) {
    append_loot(atom, objtree, output);
    return false;
  }
  return true;
}

void Random::adjust_sprite(const Atom& atom, Sprite& sprite, const ObjectTree& objtree, Arena& arena) const {
  if (under(atom, "/obj/structure/sign/poster/contraband/random/")) {
    sprite.icon_state = contraband_poster(arena, uniform(1, CONTRABAND_POSTERS));
  } else if (under(atom, "/obj/structure/sign/poster/official/random/")) {
    sprite.icon_state = official_poster(arena, uniform(1, OFFICIAL_POSTERS));
  } else if (under(atom, "/obj/structure/sign/poster/random/")) {
    // One draw over both sets, so that every poster is equally likely.
    std::int64_t n = uniform(1, CONTRABAND_POSTERS + OFFICIAL_POSTERS);
    sprite.icon_state =
        n <= CONTRABAND_POSTERS ? contraband_poster(arena, n) : official_poster(arena, n - CONTRABAND_POSTERS);
  } else if (under(atom, "/obj/item/kirbyplants/random/") ||
             under(atom, "/obj/item/twohanded/required/kirbyplants/random/")) {
    sprite.icon = "icons/obj/flora/plants.dmi";
    std::int64_t n = uniform(0, PLANTS);
    sprite.icon_state = n == 0 ? std::string_view("applebush") : format_in_arena(arena, "plant-{:02}", n);
  } else if (under(atom, "/obj/structure/sign/barsign/")) {
    if (auto state = bar_sign_state(objtree)) sprite.icon_state = *state;
  } else if (under(atom, "/obj/item/relic/")) {
    sprite.icon_state = choose(RELIC_STATES);
  }

  if (under(atom, "/obj/item/lipstick/random/")) {
    sprite.icon_state = "lipstick";
  } else if (under(atom, "/obj/item/tape/random/")) {
    sprite.icon_state = choose(TAPE_STATES);
  }
}

bool Spawners::expand(const Atom& atom, const ObjectTree& objtree, std::vector<Atom>& output) const {
  if (!under(atom, "/obj/effect/spawner/structure/")) return true;
  const auto* spawn_list = atom.get_var("spawn_list").get_if<Constant::List>();
  if (spawn_list == nullptr) return true;
  for (const quillet::constants::Element& element : spawn_list->elements) {
    std::optional<quillet::objtree::TypeRef> type;
    if (std::optional<std::string_view> path = element.key.as_str()) {
      // A type the game does not define is left out, like any other piece it lacks.
      if (auto found = objtree.expect(*path)) type = *found;
    } else if (const quillet::constants::Pop* pop = element.key.as_prefab()) {
      // Only the path counts: the prefab's var overrides are not carried to the spawned atom.
      if (auto found = objtree.expect(fmt::format("{}", quillet::ast::FormatTreePath{pop->path}))) type = *found;
    }
    if (type) output.emplace_back(*type);
  }
  return false;
}

}  // namespace tessmap::render_passes
