#include "tessmap-cli/map_info.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "support/output.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"
#include "tessmap-cli/map_load.hpp"
#include "tessmap/dmm.hpp"

namespace tessmap {

namespace {

struct MapRecord {
  dmm::MapSize size;
  std::uint8_t key_length = 0;
  std::size_t num_keys = 0;
};

}  // namespace

void declare_map_info(CLI::App& sub, MapInfoOptions& into) {
  sub.add_flag("-j,--json", into.json);
  sub.add_option("FILES", into.files, "The list of maps to show info on")->type_name("");
}

CommandResult map_info(const MapInfoOptions& options) {
  if (!options.json) support::write_stderr("non-JSON output is not yet supported\n");
  // Paths that are the same component by component are one entry: the first spelling names it and
  // the last reading fills it. Entries keep the order of the command line.
  std::vector<std::pair<std::string, MapRecord>> table;
  for (const std::string& path : options.files) {
    std::optional<dmm::Map> map = load_map(path);
    if (!map) return std::unexpected(Stop{1});
    MapRecord record{map->size(), map->key_length, map->dictionary.size()};
    auto same = [&](const auto& entry) { return support::paths::equal(entry.first, path); };
    if (auto it = std::find_if(table.begin(), table.end(), same); it != table.end()) {
      it->second = record;
    } else {
      table.emplace_back(path, record);
    }
  }
  // Checked before anything is written, so that no partial answer appears.
  for (const auto& [path, record] : table) {
    if (!support::utf8::is_valid(path)) {
      support::write_stderr("path contains invalid UTF-8 characters\n");
      return std::unexpected(Stop{1});
    }
  }
  nlohmann::ordered_json answer = nlohmann::ordered_json::object();
  for (const auto& [path, record] : table) {
    answer[path] = {
        {"size", nlohmann::ordered_json::array({record.size.x, record.size.y, record.size.z})},
        {"key_length", record.key_length},
        {"num_keys", record.num_keys},
    };
  }
  support::write_stdout(answer.dump() + "\n");
  return {};
}

}  // namespace tessmap
