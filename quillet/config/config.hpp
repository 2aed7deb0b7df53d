#pragma once

// The configuration read from "Vantrel.toml" beside the environment file, with its defaults.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "support/debug_form.hpp"
#include "support/io_error.hpp"

namespace quillet::config {

/// A level a diagnostic can be set to; the first four equal the severities of the same name.
enum class WarningLevel : std::uint8_t { Error = 1, Warning = 2, Info = 3, Hint = 4, Disabled = 5, Unset = 6 };
void debug_fmt(support::debug::Writer& w, WarningLevel level);

/// An outside debugger of the platform.
enum class DebugEngine : std::uint8_t { Extools = 0, Auxtools = 1 };
void debug_fmt(support::debug::Writer& w, DebugEngine engine);

/// Section `display`.
struct WarningDisplay {
  /// The least grave severity kept; `Unset` keeps everything, `Disabled` nothing.
  WarningLevel error_level = WarningLevel::Unset;
};

/// Section `code_standards`.
struct CodeStandards {
  bool disallow_relative_proc_definitions = false;
  bool disallow_relative_type_definitions = false;
};

/// Section `palaver` (language-server settings; carried, not acted on).
struct Palaver {
  bool lintwell = false;
};

/// Section `folium` (documentation-generator settings; carried, not acted on).
struct Folium {
  bool use_typepath_names = false;
  std::optional<std::string> index_file;
  std::vector<std::string> module_directories;
};

/// Section `debugger` (carried, not acted on).
struct Debugger {
  DebugEngine engine = DebugEngine::Extools;
};

/// Section `map_renderer`.
struct MapRenderer {
  /// Render-pass name to on or off.
  std::unordered_map<std::string, bool> render_passes;
  /// Type path to drawing layer.
  std::unordered_map<std::string, float> fancy_layers;
  /// Type paths to hide.
  std::vector<std::string> hide_invisible;
};

class Error;

/// The largest configuration file read: 1 MiB, hundreds of times a real one. It keeps a
/// configuration that names something endless (a link to a device) from taking all memory.
inline constexpr std::size_t MAX_CONFIG_FILE_BYTES = std::size_t{1} << 20;

/// The whole configuration.
struct Config {
  std::optional<std::string> environment;
  WarningDisplay display;
  /// Diagnostic id to the level it is set to.
  std::unordered_map<std::string, WarningLevel> diagnostics;
  CodeStandards code_standards;
  Palaver palaver;
  Folium folium;
  Debugger debugger;
  MapRenderer map_renderer;

  /// Reads a configuration file whole.
  [[nodiscard]] static std::expected<Config, Error> read_file(const std::filesystem::path& path);
  /// Reads configuration text (already known to be UTF-8, byte-order mark removed).
  [[nodiscard]] static std::expected<Config, Error> read_text(std::string_view text);
};

/// The canonical multi-line text of a configuration (maps sorted by key).
std::string canonical_text(const Config& config);
void debug_fmt(support::debug::Writer& w, const Config& config);

/// A zero-based position in the configuration text.
struct Position {
  std::uint32_t line;
  std::uint32_t column;
};

/// A failure of the TOML reader or of the record readers.
struct TomlError {
  std::string description;
  /// Keys from the top of the document down to the failing value; empty when there are none.
  std::vector<std::string> keys;
  std::optional<Position> position;
};

/// The failure of one configuration read: the file could not be read, or its text was refused.
class Error {
 public:
  explicit Error(support::IoError io) : failure_(std::move(io)) {}
  explicit Error(TomlError toml) : failure_(std::move(toml)) {}

  /// The reader's position, when it gave one.
  std::optional<Position> position() const;
  /// The description, then " for key `a.b`" and " at line L column C" where they apply.
  std::string text() const;

  const std::variant<support::IoError, TomlError>& failure() const { return failure_; }

 private:
  std::variant<support::IoError, TomlError> failure_;
};

}  // namespace quillet::config
