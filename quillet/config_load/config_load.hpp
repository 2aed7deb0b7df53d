#pragma once

// Loading the configuration of an environment: "Vantrel.toml" beside the environment file, read
// by the configuration reader (config.hpp) into the front-end context before anything else.

#include <filesystem>

namespace quillet::error {
class Context;
}

namespace quillet::config {

/// Reads "Vantrel.toml" beside the environment file into the context's configuration. A missing
/// file changes nothing; a file that cannot be read or fits no schema is discarded whole and
/// becomes one diagnostic, at the position the reader gave, with the configuration file registered.
void load_config(error::Context& context, const std::filesystem::path& environment);

}  // namespace quillet::config
