#include "tessmap-cli/diff_maps.hpp"

#include <fmt/format.h>
#include <tsl/robin_map.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "support/output.hpp"
#include "tessmap-cli/map_load.hpp"
#include "tessmap/dmm.hpp"

namespace tessmap {

namespace {

// Lines are gathered and written in pieces of about this size, each piece whole lines.
constexpr std::size_t OUTPUT_CHUNK = 64 << 10;

// The map, after its path on a line of its own.
std::optional<dmm::Map> load(const std::string& path) {
  support::write_stdout(path + "\n");
  return load_map(path);
}

// One map's side of the comparison: the prefab list of each key, and whether a key its dictionary
// does not define has been reported yet.
struct Side {
  const std::string& path;
  const dmm::Map& map;
  bool reported_undefined = false;

  // The prefabs of a tile's key; null for a key that the dictionary does not define, which is
  // reported once per map and compares equal only to another such tile.
  const std::vector<dmm::Prefab>* prefabs(dmm::Key key) {
    const std::vector<dmm::Prefab>* list = map.prefabs(key);
    if (list == nullptr && !reported_undefined) {
      reported_undefined = true;
      support::write_stderr(fmt::format(
          "note: {} places the key \"{}\", which its dictionary does not define; such tiles compare as undefined\n",
          path, dmm::FormatKey{key, map.key_length}));
    }
    return list;
  }
};

std::string size_text(const dmm::MapSize& s) { return fmt::format("({}, {}, {})", s.x, s.y, s.z); }

}  // namespace

void declare_diff_maps(CLI::App& sub, DiffMapsOptions& into) {
  sub.add_option("LEFT", into.left)->required()->type_name("");
  sub.add_option("RIGHT", into.right)->required()->type_name("");
}

CommandResult diff_maps(const DiffMapsOptions& options) {
  std::optional<dmm::Map> left = load(options.left);
  if (!left) return std::unexpected(Stop{1});
  std::optional<dmm::Map> right = load(options.right);
  if (!right) return std::unexpected(Stop{1});

  dmm::MapSize ls = left->size();
  dmm::MapSize rs = right->size();
  std::string out;
  if (ls != rs) out += "    different size: " + size_text(ls) + " " + size_text(rs) + "\n";

  Side lside{options.left, *left};
  Side rside{options.right, *right};
  // Real maps use a few thousand keys over tens of thousands of tiles: compare each pair once.
  tsl::robin_map<std::uint32_t, bool> same_by_keys;
  auto same = [&](dmm::Key a, dmm::Key b) {
    std::uint32_t pair = (std::uint32_t{a} << 16) | b;
    if (auto it = same_by_keys.find(pair); it != same_by_keys.end()) return it->second;
    const std::vector<dmm::Prefab>* la = lside.prefabs(a);
    const std::vector<dmm::Prefab>* lb = rside.prefabs(b);
    bool equal = (la == nullptr || lb == nullptr) ? la == lb : *la == *lb;
    same_by_keys.emplace(pair, equal);
    return equal;
  };

  std::uint32_t cx = std::min(ls.x, rs.x);
  std::uint32_t cy = std::min(ls.y, rs.y);
  std::uint32_t cz = std::min(ls.z, rs.z);
  for (std::uint32_t z = 1; z <= cz; ++z) {
    // y counts from each map's southern edge, so maps of different heights line up there.
    for (std::uint32_t y = 1; y <= cy; ++y) {
      for (std::uint32_t x = 1; x <= cx; ++x) {
        dmm::Key a = left->key_at(z - 1, ls.y - y, x - 1);
        dmm::Key b = right->key_at(z - 1, rs.y - y, x - 1);
        if (same(a, b)) continue;
        out += fmt::format("    different tile: ({}, {}, {})\n", x, y, z);
        if (out.size() >= OUTPUT_CHUNK) {
          support::write_stdout(out);
          out.clear();
        }
      }
    }
  }
  support::write_stdout(out);
  return {};
}

}  // namespace tessmap
