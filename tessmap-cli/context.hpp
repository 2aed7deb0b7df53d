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
#include "tessmap-cli/options.hpp"
#include "tessmap/icon_cache.hpp"

namespace tessmap {

/// What every subcommand shares: the front-end context of the code environment, the object tree
/// once loaded, the icon cache of every render, the failure counter and the parallel flag. The
/// object tree is written once, before any job starts, and only read afterwards.
struct Context {
  /// Prints errors as they are registered and keeps the rest.
  quillet::error::Context dm_context;
  quillet::objtree::ObjectTree object_tree;
  icon_cache::IconCache icon_cache;
  /// One for every failure a subcommand counts; added to from any thread.
  std::atomic<std::uint64_t> exit_status{0};
  /// Set when the run may spread its work over the thread pool (`--jobs` other than 1).
  bool parallel = false;

  Context();

  /// Counts one failure.
  void add_failure() { exit_status.fetch_add(1, std::memory_order_relaxed); }

  /// Loads the environment that the options name (or the current directory holds): prints
  /// "parsing " and its path, points the icon cache at its directory, reads its configuration and
  /// the whole code into the object tree. Problems in the code become diagnostics on `dm_context`.
  /// False when the environment file cannot be read; its error has been printed then.
  [[nodiscard]] bool objtree(const Opt& opt);
};

/// The environment file a run uses: `--env` as given; else the current directory's "marrowick.dme"
/// when it has one, else the last entry ending in ".dme" in listing order, else "marrowick.dme".
std::filesystem::path choose_environment(const std::optional<std::string>& env_option);

}  // namespace tessmap
