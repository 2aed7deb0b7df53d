// The cli target: the bytes as the tool's arguments, parsed as the tool parses its command line.

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"
#include "tessmap-cli/commands.hpp"
#include "tessmap-cli/minimap_command.hpp"
#include "tessmap-cli/options.hpp"

namespace fuzz::targets {

namespace {

constexpr auto CLI_DICTIONARY = std::to_array<std::string_view>({
    "list-passes",
    "minimap",
    "diff-maps",
    "map-info",
    "render-many",
    "help",
    "--help",
    "-h",
    "--version",
    "-V",
    "--env",
    "-e",
    "-ev.dme",
    "--env=x.dme",
    "--verbose",
    "-v",
    "-vv",
    "--jobs",
    "--jobs=",
    "--json",
    "-j",
    "--output",
    "-o",
    "--min",
    "--max",
    "--min=",
    "--enable",
    "--disable",
    "--enable=all",
    "all",
    "--pngcrush",
    "--optipng",
    "--width",
    "--height",
    "--",
    "-",
    "1,2",
    "1,2,3",
    "+3,4",
    "1,,3",
    "1,2,",
    "0",
    "1",
    "4294967295",
    "4294967296",
    "18446744073709551615",
    "18446744073709551616",
    "-1",
    "a.dmm",
    "\xff",
});

// The bytes as the arguments after the program's name: separated by line feeds, or by blanks in an
// input without any line feed (so that one-line seeds read naturally).
void run_cli(std::string_view data) {
  const char separator = data.find('\n') != std::string_view::npos ? '\n' : ' ';
  std::vector<std::string> args{"tessmap"};
  std::size_t start = 0;
  while (start <= data.size()) {
    std::size_t end = data.find(separator, start);
    if (end == std::string_view::npos) end = data.size();
    args.emplace_back(data.substr(start, end - start));
    start = end + 1;
  }
  if (data.empty()) args.pop_back();
  std::variant<tessmap::CommandLine, tessmap::ParseExit> parsed =
      tessmap::parse_command_line(args, tessmap::SUBCOMMANDS);
  if (const auto* exit = std::get_if<tessmap::ParseExit>(&parsed)) {
    // Help and version on standard output with 0; usage errors on standard error with 2.
    const bool success = exit->status == 0 && exit->err.empty() && !exit->out.empty();
    const bool usage = exit->status == 2 && exit->out.empty() && !exit->err.empty();
    if (!success && !usage) {
      fmt::print(stderr, "exit {} with out {:?} and err {:?}\n", exit->status, exit->out, exit->err);
      std::abort();
    }
    return;
  }
  const tessmap::CommandLine& command_line = std::get<tessmap::CommandLine>(parsed);
  if (const auto* m = command_line.options.get<tessmap::MinimapOptions>()) {
    if (m->min) (void)m->min->to_string();
    if (m->max) (void)m->max->to_string();
  }
}

// One command line a line.
constexpr std::array<SeedSource, 1> SEEDS{{{SeedSource::Kind::Lines, "fuzz/cli_seeds.txt"}}};

}  // namespace

constinit const Target CLI{
    .name = "cli",
    .description = "the bytes as the tool's arguments, split at line feeds (or blanks)",
    .setup = no_setup,
    .run = run_cli,
    .dictionary = CLI_DICTIONARY,
    .max_len = 1024,
    .seeds = SEEDS,
};

}  // namespace fuzz::targets
