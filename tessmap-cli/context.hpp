#pragma once

// The tool's shared state, and the loading of the code environment into it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/objtree/objtree.hpp"
#include "tessmap-cli/map_load.hpp"
#include "tessmap/icon_cache.hpp"

namespace tessmap {

/// What every subcommand shares: the front-end context of the code environment, the object tree
/// once loaded, the icon cache of every render and the failure counter. The object tree is
/// written once, before any job starts, and only read afterwards. Whether work may go parallel is
/// not kept here: the pool the work runs in answers it (`support::pool_is_parallel`).
struct Context {
  /// Prints errors as they are registered and keeps the rest.
  quillet::error::Context dm_context;
  quillet::objtree::ObjectTree object_tree;
  icon_cache::IconCache icon_cache;
  /// The maps read while the environment loads.
  MapReads map_reads;
  /// One for every failure a subcommand counts; added to from any thread.
  std::atomic<std::uint64_t> failures{0};

  Context();

  /// Counts one failure.
  void add_failure() { failures.fetch_add(1, std::memory_order_relaxed); }

  /// Loads the environment that `--env` names (or the current directory holds, see
  /// `choose_environment`): prints "parsing " and its path, points the icon cache at its
  /// directory, reads its configuration and the whole code into the object tree. Problems in the
  /// code become diagnostics on `dm_context`. False when the environment file cannot be read; its
  /// error has been printed then.
  [[nodiscard]] bool load_environment(const std::optional<std::string>& env_option);
};

/// The environment file a run uses: `--env` as given; else the current directory's "marrowick.dme"
/// when it has one, else the last entry ending in ".dme" in listing order, else "marrowick.dme".
std::filesystem::path choose_environment(const std::optional<std::string>& env_option);

}  // namespace tessmap
