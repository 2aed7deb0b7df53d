#pragma once

// Reading the maps a subcommand names, and what it says of one it cannot read.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/command_thread.hpp"
#include "tessmap/dmm.hpp"
#include "tessmap/error.hpp"

namespace tessmap {

/// The map at `path`; when it cannot be read, nothing, and its failure has been printed.
std::optional<dmm::Map> load_map(std::string_view path);

/// Prints "Failed to load <path>:" and the error's text form on standard error.
void print_load_failure(std::string_view path, const Error& error);

/// Maps read ahead, while the environment loads: loading is most of a run and leaves processors
/// idle, and reading a station map takes a tenth of what rendering it does. A map read ahead is
/// taken at its turn, as if read then: its failure is printed there, so the output is the same.
/// Reading a map prints nothing.
class MapReads {
 public:
  MapReads() = default;
  MapReads(const MapReads&) = delete;
  MapReads& operator=(const MapReads&) = delete;
  /// Waits for the reads still running.
  ~MapReads() { wait(); }

  /// Starts reading the first `count` of `paths`, each on a thread of its own. A map whose thread
  /// cannot start is read at its turn.
  void start(const std::vector<std::string_view>& paths, std::size_t count);

  /// Map `i` of those `start` was given, at `path`, as `load_map` gives it: waited for when it is
  /// read ahead, else read now. Each map is taken once.
  std::optional<dmm::Map> take(std::size_t i, std::string_view path);

  /// Waits for the reads no turn took (the load failed, or the run stopped first) and drops them;
  /// a map asked for after is read at its turn.
  void wait();

 private:
  struct Read {
    std::expected<dmm::Map, Error> map;
    std::unique_ptr<support::BackgroundThread> thread;
  };
  std::vector<std::unique_ptr<Read>> reads_;
};

}  // namespace tessmap
