#pragma once

// The command line of `tessmap`: three global options, then exactly one subcommand of the table
// with its own arguments; and the pieces that subcommands declare their options with. Parsing
// gives either the command line of a run or the decided end of the process (help, version or a
// usage error, with the text to print and the status).

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "support/try.hpp"
#include "tessmap-cli/subcommand.hpp"

namespace CLI {
class Option;
}  // namespace CLI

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

/// Reads an unsigned 32-bit decimal number as `parse_u64` does; beyond it: "out of range (0 to
/// 4294967295)".
std::expected<std::uint32_t, std::string> parse_u32(std::string_view text);

/// Reads an option's text into where it is kept, or gives the error text.
using ReadOption = std::function<std::expected<void, std::string>(const std::string& text)>;

/// Declares an option taking one value, which `read` takes in or refuses with an error text. The
/// error text becomes CLI11's invalid-value usage error, "invalid value 'TEXT': ERROR". CLI11's
/// own number conversion is not used: it accepts spaces, other bases and negative values that
/// wrap, and words its errors otherwise.
CLI::Option* add_read_option(CLI::App& app, std::string names, std::string help, ReadOption read);

/// `add_read_option` storing what `read` (text to `std::expected<value, error text>`) gives in
/// `target` as it is read.
template <class T, class Read>
CLI::Option* add_read_option(CLI::App& app, std::string names, std::string help, T& target, Read read) {
  return add_read_option(app, std::move(names), std::move(help),
                         [&target, read](const std::string& text) -> std::expected<void, std::string> {
                           TESSMAP_ASSIGN_OR_RETURN(target, read(text));
                           return {};
                         });
}

/// The options before the subcommand.
struct GlobalOptions {
  /// `--env`: the environment file to load.
  std::optional<std::string> environment{};
  /// `--verbose`: accepted, changes nothing.
  bool verbose = false;
  /// `--jobs`: threads for parallel work; 0 chooses, 1 is serial.
  std::uint64_t jobs = 1;

  friend bool operator==(const GlobalOptions&, const GlobalOptions&) = default;
};

/// The parsed command line of a run.
struct CommandLine {
  /// The options before the subcommand.
  GlobalOptions global;
  /// The chosen subcommand's row of the table.
  const SubcommandEntry* subcommand = nullptr;
  /// Its options, of the struct its row declares.
  CommandOptions options;
};

/// The end of the process that the command line decided: help or version (status 0, on standard
/// output) or a usage error (status 2, on standard error). No arguments at all print the help on
/// standard error with status 2.
struct ParseExit {
  int status = 0;
  std::string out;
  std::string err;
};

/// Parses the arguments against the subcommand table (`SUBCOMMANDS` of commands.hpp); `args[0]` is
/// the name the program was started by (shown in the usage).
std::variant<CommandLine, ParseExit> parse_command_line(std::span<const std::string> args,
                                                        std::span<const SubcommandEntry> subcommands);

}  // namespace tessmap

/// A coordinate shows as its text form, "x,y" or "x,y,z".
template <>
struct fmt::formatter<tessmap::CoordArg> : fmt::formatter<std::string_view> {
  auto format(const tessmap::CoordArg& c, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(c.to_string(), ctx);
  }
};
