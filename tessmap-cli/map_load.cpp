/*
 * Reads maps on the spot or ahead on background threads, one slot per map, and prints a failure
 * when the map is asked for. `take` empties a slot, or calls `load_map` where there is none;
 * `wait` finishes the rest. A slot's `map` belongs to its thread until that thread is reset.
 */
#include "tessmap-cli/map_load.hpp"

#include <algorithm>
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

void MapReads::wait() {
  for (std::unique_ptr<Read>& read : reads_) {
    // Null where the map was taken or its thread did not start.
    if (read) read->thread.reset();
  }
  reads_.clear();
}

void MapReads::start(const std::vector<std::string_view>& paths, std::size_t count) {
  reads_.resize(std::min(count, paths.size()));
  for (std::size_t i = 0; i < reads_.size(); ++i) {
    auto read = std::make_unique<Read>(Read{.map = std::unexpected(Error("not read")), .thread = nullptr});
    // The thread reads into its own slot, which stays where it is; the path is copied for it.
    auto started = support::BackgroundThread::start(
        support::COMMAND_STACK_SIZE,
        [slot = read.get(), path = std::string(paths[i])] { slot->map = dmm::Map::from_file(path); });
    // The slot stays null, which sends `take` to `load_map`.
    if (!started) continue;
    read->thread = std::move(*started);
    reads_[i] = std::move(read);
  }
}

std::optional<dmm::Map> MapReads::take(std::size_t i, std::string_view path) {
  if (i >= reads_.size() || !reads_[i]) return load_map(path);
  std::unique_ptr<Read> read = std::move(reads_[i]);
  // Waits for the thread, so it must come before `map` is looked at.
  read->thread.reset();
  if (!read->map) {
    print_load_failure(path, read->map.error());
    return std::nullopt;
  }
  return std::move(*read->map);
}

}  // namespace tessmap
