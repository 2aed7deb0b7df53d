#pragma once

// Reading the maps a subcommand names, and what it says of one it cannot read.

#include <optional>
#include <string_view>

#include "tessmap/dmm.hpp"
#include "tessmap/error.hpp"

namespace tessmap {

/// The map at `path`; when it cannot be read, nothing, and its failure has been printed.
std::optional<dmm::Map> load_map(std::string_view path);

/// Prints "Failed to load <path>:" and the error's text form on standard error.
void print_load_failure(std::string_view path, const Error& error);

}  // namespace tessmap
