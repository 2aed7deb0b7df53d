#pragma once

// `list-passes`: the render-pass table as text or JSON on standard output.

#include "tessmap-cli/subcommand.hpp"

namespace tessmap {

/// The options of `list-passes`.
struct ListPassesOptions {
  /// `--json`: the table as one JSON array.
  bool json = false;

  friend bool operator==(const ListPassesOptions&, const ListPassesOptions&) = default;
};

/// Declares the options of `list-passes` on its subcommand, writing into `into`.
void declare_list_passes(CLI::App& sub, ListPassesOptions& into);

/// Prints the pass table: the passes on by default, then the others; or all of them as JSON.
CommandResult list_passes(const ListPassesOptions& options);

}  // namespace tessmap
