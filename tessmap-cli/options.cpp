#include "tessmap-cli/options.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "support/try.hpp"
#include "support/utf8.hpp"
#include "tessmap-cli/build_info.hpp"

namespace tessmap {

namespace {

// The version text names the command itself, whatever file the program was started from.
constexpr std::string_view COMMAND_NAME = "tessmap";

// The status of a command line that cannot be run; help and version end with 0.
constexpr int USAGE_STATUS = 2;

constexpr std::string_view NOTICE =
    "tessmap renders the maps of DM games to images.\n"
    "This program comes with ABSOLUTELY NO WARRANTY; it is free software,\n"
    "and you may redistribute it under certain conditions.";

constexpr std::string_view EMPTY_NUMBER = "cannot parse integer from empty string";
constexpr std::string_view INVALID_DIGIT = "invalid digit found in string";
constexpr std::string_view NUMBER_TOO_LARGE = "number too large to fit in target type";
constexpr std::string_view COORD_COUNT = "must specify 2 or 3 coordinates";

// A coordinate is x,y or x,y,z.
constexpr std::size_t MIN_COORDS = 2;
constexpr std::size_t MAX_COORDS = 3;

std::expected<std::uint32_t, std::string> parse_u32(std::string_view text) {
  TESSMAP_ASSIGN_OR_RETURN(auto value, parse_u64(text));
  constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
  if (value > max) return std::unexpected(fmt::format("out of range (0 to {})", max));
  return static_cast<std::uint32_t>(value);
}

// The declared subcommand called `name`, or null (CLI11's own lookup throws when there is none).
const CLI::App* find_subcommand(const CLI::App& app, std::string_view name) {
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

// Words longer than this are not taken for misspelt names; it also bounds the work of comparing.
constexpr std::size_t MAX_SUGGESTED_LENGTH = 64;

// The number of single-character insertions, deletions and replacements that turn `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// ", did you mean 'name'?" for the candidate closest to `word`, when it is close enough to be what
// was meant (a third of its letters wrong at most); else nothing.
std::string suggestion(std::string_view word, const std::vector<std::string>& candidates) {
  if (word.size() > MAX_SUGGESTED_LENGTH) return {};
  const std::string* best = nullptr;
  std::size_t best_distance = 0;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = edit_distance(word, candidate);
    if (distance > std::max<std::size_t>(1, candidate.size() / 3)) continue;
    if (best == nullptr || distance < best_distance) {
      best = &candidate;
      best_distance = distance;
    }
  }
  return best == nullptr ? std::string() : fmt::format(", did you mean '{}'?", *best);
}

std::vector<std::string> subcommand_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  return names;
}

std::vector<std::string> long_option_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// Where the parser puts what it reads; the chosen subcommand's part becomes `Opt::command`.
struct Parsed {
  Opt opt;
  ListPasses list_passes;
  Minimap minimap;
  DiffMaps diff_maps;
  MapInfo map_info;
  // The subcommand named after `help`; empty for the top-level help.
  std::string help_topic;
};

// The declared subcommands, to see which one the command line chose.
struct Subcommands {
  CLI::App* list_passes = nullptr;
  CLI::App* minimap = nullptr;
  CLI::App* diff_maps = nullptr;
  CLI::App* map_info = nullptr;
  CLI::App* render_many = nullptr;
  CLI::App* help = nullptr;
};

// Declares an option taking one value, which `read` turns into a value or an error text. The error
// text becomes CLI11's invalid-value usage error; a good value is stored in `target` as it is read.
// CLI11's own number conversion is not used: it accepts spaces, other bases and negative values
// that wrap, and words its errors otherwise.
template <typename T, typename Read>
CLI::Option* add_read_option(CLI::App& app, std::string names, std::string help, T& target, Read read) {
  CLI::Option* option = app.add_option(std::move(names), CLI::callback_t{}, std::move(help));
  option->check(CLI::Validator(
      [&target, read](std::string& text) -> std::string {
        auto value = read(text);
        if (!value) return fmt::format("invalid value '{}': {}", text, value.error());
        target = *std::move(value);
        return {};
      },
      ""));
  return option;
}

// CLI11 lets an option or flag be given again (the last one counts) and a flag take a value
// (`--json=false`); ours are given at most once, and flags alone. Its own help and version flags
// keep their behaviour.
void tighten(CLI::App& app) {
  for (CLI::Option* option : app.get_options()) {
    if (option->get_positional() || option == app.get_help_ptr() || option == app.get_version_ptr()) continue;
    option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    if (option->get_expected_max() == 0) option->disable_flag_override();
  }
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) tighten(*sub);
}

void declare_minimap(CLI::App& sub, Minimap& into) {
  sub.add_option("-o,--output", into.output, "The output directory")->type_name("OUTPUT")->capture_default_str();
  add_read_option(sub, "--min", "Set the minimum x,y or x,y,z coordinate to act upon (1-indexed, inclusive)", into.min,
                  CoordArg::from_str)
      ->type_name("MIN");
  add_read_option(sub, "--max", "Set the maximum x,y or x,y,z coordinate to act upon (1-indexed, inclusive)", into.max,
                  CoordArg::from_str)
      ->type_name("MAX");
  sub.add_option("--enable", into.enable, R"(Enable render-passes, or "all" to only exclude those passed to --disable)")
      ->type_name("ENABLE");
  sub.add_option("--disable", into.disable, R"(Disable render-passes, or "all" to only use those passed to --enable)")
      ->type_name("DISABLE");
  sub.add_flag("--pngcrush", into.pngcrush, "Run output through pngcrush automatically. Requires pngcrush");
  sub.add_flag("--optipng", into.optipng, "Run output through optipng automatically. Requires optipng");
  add_read_option(sub, "--width", "Target width. Anything below 1 gets ignored", into.width, parse_u32)
      ->type_name("WIDTH")
      ->default_str("0");
  add_read_option(sub, "--height", "Target height. Anything below 1 gets ignored", into.height, parse_u32)
      ->type_name("HEIGHT")
      ->default_str("0");
  sub.add_option("FILES", into.files, "The list of maps to process")->type_name("");
}

// The top-level command with its subcommands, writing into `into`.
Subcommands declare(CLI::App& app, Parsed& into) {
  app.set_version_flag("-V,--version",
                       fmt::format("{} {}\ncommit: {}\nbuild date: {}", COMMAND_NAME, build_info::VERSION,
                                   build_info::COMMIT, build_info::DATE),
                       "Print version information and exit");
  app.add_option_function<std::string>(
         "-e,--env", [&into](const std::string& path) { into.opt.environment = path; },
         "The environment file to operate under")
      ->type_name("ENVIRONMENT");
  app.add_flag("-v,--verbose", into.opt.verbose);
  add_read_option(app, "--jobs",
                  "Set the number of threads to be used for parallel execution when possible. A value of 0 will "
                  "select automatically, and 1 will be serial",
                  into.opt.jobs, parse_u64)
      ->type_name("JOBS")
      ->default_str("1");
  app.require_subcommand(1);

  Subcommands subs;
  subs.list_passes = app.add_subcommand("list-passes", "Show information about the render-pass list");
  subs.list_passes->add_flag("-j,--json", into.list_passes.json);

  subs.minimap = app.add_subcommand("minimap", "Build minimaps of the specified maps");
  declare_minimap(*subs.minimap, into.minimap);

  subs.diff_maps = app.add_subcommand("diff-maps", "List the differing coordinates between two maps");
  subs.diff_maps->add_option("LEFT", into.diff_maps.left)->required()->type_name("");
  subs.diff_maps->add_option("RIGHT", into.diff_maps.right)->required()->type_name("");

  subs.map_info = app.add_subcommand("map-info", "Show metadata information about the map");
  subs.map_info->add_flag("-j,--json", into.map_info.json);
  subs.map_info->add_option("FILES", into.map_info.files, "The list of maps to show info on")->type_name("");

  subs.render_many = app.add_subcommand(
      "render-many", "Read a JSON RenderManyCommand from stdin, execute it, and print a RenderManyCommandResult");

  subs.help = app.add_subcommand("help", "Print this message or the help of the given subcommand");
  subs.help->add_option("SUBCOMMAND", into.help_topic, "The subcommand whose help to print")
      ->type_name("")
      ->check(CLI::Validator(
          [&app](std::string& name) -> std::string {
            if (find_subcommand(app, name) != nullptr) return {};
            return fmt::format("no subcommand '{}'{}", name, suggestion(name, subcommand_names(app)));
          },
          ""));

  tighten(app);
  return subs;
}

// CLI11's help layout with a blank line after the description, and without the spaces that pad an
// option that has no help text out to the help column.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_description(const CLI::App* app) const override {
    std::string text = CLI::Formatter::make_description(app);
    if (!text.empty()) text += '\n';
    return text;
  }

  std::string make_option(const CLI::Option* option, bool is_positional) const override {
    std::string line = CLI::Formatter::make_option(option, is_positional);
    const std::size_t end = line.find_last_not_of(" \n");
    if (end != std::string::npos) line.replace(end + 1, std::string::npos, "\n");
    return line;
  }
};

// The help page of `app`, named `name` in its usage line. The formatter is asked directly: App::help
// would show the help of the subcommand that was parsed, which for `help` is `help` itself.
std::string help_page(const CLI::Formatter& formatter, const CLI::App& app, const std::string& name) {
  return formatter.make_help(&app, name, CLI::AppFormatMode::Normal);
}

// What to say about an argument that `at` did not take. CLI11 reports a mistyped subcommand only as
// a missing one and lists its leftovers last first; it suggests no names.
std::string unexpected_argument(const CLI::App& root, const CLI::App& at, std::string_view argument) {
  const bool is_option = argument.size() > 1 && argument.front() == '-';
  if (!is_option) {
    if (&at == &root && root.get_subcommands().empty()) {
      return fmt::format("unrecognised subcommand '{}'{}", argument, suggestion(argument, subcommand_names(root)));
    }
    return fmt::format("unexpected argument '{}'", argument);
  }
  const std::string_view option = argument.substr(0, argument.find('='));
  if (&at != &root && root.get_option_no_throw(std::string(option)) != nullptr) {
    return fmt::format("unexpected argument '{}': global options go before the subcommand", argument);
  }
  return fmt::format("unexpected argument '{}'{}", argument, suggestion(option, long_option_names(at)));
}

// A usage error: the message, the usage of the (sub)command it belongs to, and where to read more.
// An argument that was not taken is what went wrong, whatever CLI11 complained about after it; the
// error belongs to the first command that left one, else to the last subcommand chosen.
std::string usage_error(const CLI::Formatter& formatter, const CLI::App& root, const std::string& message) {
  const CLI::App* at = &root;
  std::string name = root.get_name();
  while (at->remaining().empty() && !at->get_subcommands().empty()) {
    at = at->get_subcommands().front();
    name += ' ';
    name += at->get_name();
  }
  const std::vector<std::string> left = at->remaining();
  return fmt::format("error: {}\n\n{}\nFor more information, try '{} --help'.\n",
                     left.empty() ? message : unexpected_argument(root, *at, left.front()),
                     formatter.make_usage(at, name), name);
}

// The usage line names the program by the file it was started from, without the directory.
std::string program_name(std::span<const std::string> args) {
  if (args.empty()) return std::string(COMMAND_NAME);
  std::string_view path = args.front();
  if (std::size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.empty()) return std::string(COMMAND_NAME);
  return support::utf8::lossy(path);
}

Command chosen_command(const Parsed& parsed, const Subcommands& subs) {
  if (subs.minimap->parsed()) return parsed.minimap;
  if (subs.diff_maps->parsed()) return parsed.diff_maps;
  if (subs.map_info->parsed()) return parsed.map_info;
  if (subs.render_many->parsed()) return RenderMany{};
  return parsed.list_passes;
}

std::variant<Opt, ParseExit> parse_or_throw(std::span<const std::string> args) {
  Parsed parsed;
  CLI::App app(std::string(NOTICE), program_name(args));
  // Kept as its own type: the usage line of an error is asked from it.
  auto formatter = std::make_shared<HelpFormatter>();
  app.formatter(formatter);
  app.failure_message(
      [formatter](const CLI::App* root, const CLI::Error& e) { return usage_error(*formatter, *root, e.what()); });
  Subcommands subs = declare(app, parsed);

  // Nothing asked for: the help shows what can be, but as a failed run.
  if (args.size() < 2)
    return ParseExit{.status = USAGE_STATUS, .out = {}, .err = help_page(*formatter, app, app.get_name())};

  for (std::size_t i = 1; i < args.size(); ++i) {
    if (support::utf8::is_valid(args[i])) continue;
    return ParseExit{
        .status = USAGE_STATUS,
        .out = {},
        .err = usage_error(*formatter, app,
                           fmt::format("argument {} is not valid UTF-8: '{}'", i, support::utf8::lossy(args[i])))};
  }

  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);
  try {
    app.parse(std::move(reversed));
  } catch (const CLI::ParseError& e) {
    // Help, version and usage errors all arrive as exceptions; CLI11 itself knows which text goes
    // where.
    std::ostringstream out;
    std::ostringstream err;
    const int code = app.exit(e, out, err);
    return ParseExit{.status = code == 0 ? 0 : USAGE_STATUS, .out = std::move(out).str(), .err = std::move(err).str()};
  }

  if (subs.help->parsed()) {
    if (parsed.help_topic.empty())
      return ParseExit{.status = 0, .out = help_page(*formatter, app, app.get_name()), .err = {}};
    const CLI::App* topic = find_subcommand(app, parsed.help_topic);
    return ParseExit{
        .status = 0, .out = help_page(*formatter, *topic, app.get_name() + ' ' + topic->get_name()), .err = {}};
  }

  parsed.opt.command = chosen_command(parsed, subs);
  return std::move(parsed.opt);
}

}  // namespace

std::expected<std::uint64_t, std::string> parse_u64(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string(EMPTY_NUMBER));
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  // A sign alone is not a number either.
  if (digits.empty()) return std::unexpected(std::string(INVALID_DIGIT));
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::unexpected(std::string(INVALID_DIGIT));
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value * 10 + digit <= max, asked without overflowing.
    if (value > (max - digit) / 10) return std::unexpected(std::string(NUMBER_TOO_LARGE));
    value = value * 10 + digit;
  }
  return value;
}

std::expected<CoordArg, std::string> CoordArg::from_str(std::string_view text) {
  std::array<std::uint64_t, MAX_COORDS> values{};
  std::size_t count = 0;
  // Every piece is read, also past the third: a bad number is reported before a wrong count.
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    TESSMAP_ASSIGN_OR_RETURN(
        const std::uint64_t value,
        parse_u64(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (count < MAX_COORDS) values[count] = value;
    ++count;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (count < MIN_COORDS || count > MAX_COORDS) return std::unexpected(std::string(COORD_COUNT));
  return CoordArg{.x = values[0], .y = values[1], .z = values[2]};
}

std::string CoordArg::to_string() const {
  if (z == 0) return fmt::format("{},{}", x, y);
  return fmt::format("{},{},{}", x, y, z);
}

std::variant<Opt, ParseExit> parse_command_line(std::span<const std::string> args) {
  // CLI11 reports through exceptions, which parse_or_throw turns into results; anything else that
  // escapes it (memory exhausted, a declaration CLI11 refuses) must not leave this function either.
  try {
    return parse_or_throw(args);
  } catch (const std::exception& e) {
    return ParseExit{.status = USAGE_STATUS, .out = {}, .err = fmt::format("error: {}\n", e.what())};
  }
}

}  // namespace tessmap
