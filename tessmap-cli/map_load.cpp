#include "tessmap-cli/map_load.hpp"

#include <string>

#include "support/output.hpp"

namespace tessmap {

std::optional<dmm::Map> load_map(std::string_view path) {
  auto map = dmm::Map::from_file(path);
  if (!map) {
    print_load_failure(path, map.error());
    return std::nullopt;
  }
  return std::move(*map);
}

void print_load_failure(std::string_view path, const Error& error) {
  support::write_stderr("Failed to load " + std::string(path) + ":\n" + error.text() + "\n");
}

}  // namespace tessmap
