#pragma once

// The command line of `tessmap`: three global options, then exactly one subcommand with its own
// arguments. Parsing gives either the options of a run or the decided end of the process (help,
// version or a usage error, with the text to print and the status).

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessmap {

/// A map coordinate from the command line, 1-based; `z` is 0 when only x,y was given.
struct CoordArg {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::uint64_t z = 0;

  /// Reads "x,y" or "x,y,z". The text is split at every ','; the first piece that is not a number
  /// gives its error text, else a count other than 2 or 3 gives "must specify 2 or 3 coordinates".
  static std::expected<CoordArg, std::string> from_str(std::string_view text);

  /// "x,y", or "x,y,z" when z is not 0.
  std::string to_string() const;

  friend bool operator==(const CoordArg&, const CoordArg&) = default;
};

/// Reads an unsigned 64-bit decimal number: an optional '+', then digits only. Errors: "cannot
/// parse integer from empty string", "invalid digit found in string", "number too large to fit in
/// target type".
std::expected<std::uint64_t, std::string> parse_u64(std::string_view text);

/// `list-passes`.
struct ListPasses {
  bool json = false;

  friend bool operator==(const ListPasses&, const ListPasses&) = default;
};

/// `minimap`.
struct Minimap {
  std::string output = "data/minimaps";
  std::optional<CoordArg> min{};
  std::optional<CoordArg> max{};
  /// Comma-separated pass names, or "all"; split by the command.
  std::string enable{};
  std::string disable{};
  bool pngcrush = false;
  bool optipng = false;
  /// Target size; 0 keeps the image's own.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::string> files{};

  friend bool operator==(const Minimap&, const Minimap&) = default;
};

/// `diff-maps`.
struct DiffMaps {
  std::string left{};
  std::string right{};

  friend bool operator==(const DiffMaps&, const DiffMaps&) = default;
};

/// `map-info`.
struct MapInfo {
  bool json = false;
  std::vector<std::string> files{};

  friend bool operator==(const MapInfo&, const MapInfo&) = default;
};

/// `render-many`: everything comes in its request on standard input.
struct RenderMany {
  friend bool operator==(const RenderMany&, const RenderMany&) = default;
};

/// The subcommand with its arguments.
using Command = std::variant<ListPasses, Minimap, DiffMaps, MapInfo, RenderMany>;

/// The parsed command line.
struct Opt {
  /// `--env`: the environment file to load.
  std::optional<std::string> environment{};
  /// `--verbose`: accepted, changes nothing.
  bool verbose = false;
  /// `--jobs`: threads for parallel work; 0 chooses, 1 is serial.
  std::uint64_t jobs = 1;
  Command command{};

  friend bool operator==(const Opt&, const Opt&) = default;
};

/// The end of the process that the command line decided: help or version (status 0, on standard
/// output) or a usage error (status 2, on standard error). No arguments at all print the help on
/// standard error with status 2.
struct ParseExit {
  int status = 0;
  std::string out;
  std::string err;
};

/// Parses the arguments; `args[0]` is the name the program was started by (shown in the usage).
std::variant<Opt, ParseExit> parse_command_line(std::span<const std::string> args);

}  // namespace tessmap

/// A coordinate shows as its text form, "x,y" or "x,y,z".
template <>
struct fmt::formatter<tessmap::CoordArg> : fmt::formatter<std::string_view> {
  auto format(const tessmap::CoordArg& c, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(c.to_string(), ctx);
  }
};
