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

#include "support/fatal.hpp"
#include "support/try.hpp"
#include "support/utf8.hpp"
#include "tessmap-cli/build_info.hpp"

namespace tessmap {

namespace {

// The version text names the command itself, whatever file the program was started from.
constexpr std::string_view COMMAND_NAME = "tessmap";

// The subcommand that prints the help of the others, declared after the table's.
constexpr std::string_view HELP = "help";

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

// Whether CLI11 reads a value after `option`; a flag takes none.
bool takes_value(const CLI::Option& option) { return option.get_items_expected_max() > 0; }

// The option of `app` itself (not of its subcommands) called `name`, a long name or a one-letter
// short one as CLI11 matches it; null when there is none.
const CLI::Option* find_option(const CLI::App& app, const std::string& name, bool is_long) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_positional()) continue;
    if (is_long ? option->check_lname(name) : option->check_sname(name)) return option;
  }
  return nullptr;
}

// Whether an argument may be an option's value. CLI11 takes whatever follows the option, another
// option or `--` too, so that a forgotten value silently swallows the next option or a map path
// turns into the value. '-' alone is a value: it names standard input or output by custom.
bool can_be_value(std::string_view argument) { return argument.size() < 2 || argument.front() != '-'; }

// How CLI11 reads an argument in a (sub)command, mirrored from its own classification.
enum class ArgumentKind {
  // "--": the end of the options.
  Mark,
  // "++" in a subcommand: back to the top-level command.
  Terminator,
  // "--name" or "--name=value".
  Long,
  // "-n", "-nVALUE" or a cluster of one-letter flags "-nm".
  Short,
  Positional,
};

ArgumentKind kind_of(const CLI::App& at, const CLI::App& root, const std::string& argument) {
  std::string name;
  std::string value;
  if (argument == "--") return ArgumentKind::Mark;
  if (CLI::detail::split_long(argument, name, value)) return ArgumentKind::Long;
  if (CLI::detail::split_short(argument, name, value)) {
    // A negative number is a positional unless a short option is named by its digit.
    if (name[0] >= '0' && name[0] <= '9' && find_option(at, name, false) == nullptr) return ArgumentKind::Positional;
    return ArgumentKind::Short;
  }
  if (argument == "++" && &at != &root) return ArgumentKind::Terminator;
  return ArgumentKind::Positional;
}

bool has_positionals(const CLI::App& app) {
  const std::vector<const CLI::Option*> options = app.get_options();
  return std::any_of(options.begin(), options.end(), [](const CLI::Option* o) { return o->get_positional(); });
}

// The arguments (after the program's name) rewritten where CLI11's reading of them is not ours, so
// that CLI11 then reads them as we mean them:
// - `--name=` gives the option the empty value: CLI11 would take it for no value at all and read
//   the next argument as the value;
// - an option's value is never an argument that looks like an option, nor `--`: the arguments end
//   after an option that lacks its value, so that CLI11 reports the value missing, in its words, at
//   the command the option belongs to (and anything it complained of before that first);
// - `--` ends a subcommand's options even after some of its positionals (CLI11 hands everything
//   after it back to the top-level command once a positional is filled): the positionals before it
//   move after it, their order kept.
// Clusters of one-letter flags come apart into one argument a flag, as CLI11 reads them.
std::vector<std::string> prepare_arguments(const CLI::App& root, std::span<const std::string> args) {
  // Read as CLI11 reads them, from the back, the rest of a cluster pushed back.
  std::vector<std::string> pending(args.rbegin(), args.rend());
  std::vector<std::string> prepared;
  const CLI::App* at = &root;
  bool chosen = false;
  // The current command's arguments since it began: its options with their values, and its
  // positionals, each in order; `order` says which comes next, so that without a `--` they stay
  // as they were given.
  std::vector<std::string> options;
  std::vector<std::string> positionals;
  std::vector<bool> order;
  auto take = [&](std::string argument, bool is_positional) {
    (is_positional ? positionals : options).push_back(std::move(argument));
    order.push_back(is_positional);
  };
  auto flush = [&] {
    auto option = options.begin();
    auto positional = positionals.begin();
    for (bool is_positional : order) prepared.push_back(std::move(is_positional ? *positional++ : *option++));
    options.clear();
    positionals.clear();
    order.clear();
  };
  // The next argument as the value of the option just taken; false when it cannot be one.
  auto take_value = [&] {
    if (pending.empty() || !can_be_value(pending.back())) return false;
    take(std::move(pending.back()), false);
    pending.pop_back();
    return true;
  };
  // The arguments up to an option that lacks its value: CLI11 reports it when they run out.
  auto up_to_here = [&] {
    flush();
    return std::move(prepared);
  };
  auto with_the_rest = [&] {
    flush();
    prepared.insert(prepared.end(), std::make_move_iterator(pending.rbegin()), std::make_move_iterator(pending.rend()));
    return std::move(prepared);
  };

  while (!pending.empty()) {
    std::string argument = std::move(pending.back());
    pending.pop_back();
    switch (kind_of(*at, root, argument)) {
      case ArgumentKind::Mark:
        // Before the subcommand, and in one that takes no positionals, CLI11's own reading stands.
        if (at != &root && has_positionals(*at)) {
          // The command's options, the mark, then its positionals.
          order.assign(options.size(), false);
          order.push_back(false);
          order.insert(order.end(), positionals.size(), true);
          options.push_back(std::move(argument));
        } else {
          pending.push_back(std::move(argument));
        }
        return with_the_rest();
      case ArgumentKind::Terminator:
        flush();
        prepared.push_back(std::move(argument));
        at = &root;
        break;
      case ArgumentKind::Positional:
        if (at == &root && !chosen) {
          if (const CLI::App* sub = find_subcommand(root, argument)) {
            flush();
            prepared.push_back(std::move(argument));
            at = sub;
            chosen = true;
            break;
          }
        }
        take(std::move(argument), true);
        break;
      case ArgumentKind::Long: {
        std::string name;
        std::string value;
        CLI::detail::split_long(argument, name, value);
        const CLI::Option* option = find_option(*at, name, true);
        if (option == nullptr || !takes_value(*option) || !value.empty()) {
          take(std::move(argument), false);
        } else if (argument.find('=') != std::string::npos) {
          take("--" + name, false);
          take(std::string(), false);
        } else {
          take(std::move(argument), false);
          if (!take_value()) return up_to_here();
        }
        break;
      }
      case ArgumentKind::Short: {
        const CLI::Option* option = find_option(*at, argument.substr(1, 1), false);
        std::string rest = argument.substr(2);
        if (option == nullptr) {
          take(std::move(argument), false);
        } else if (takes_value(*option)) {
          take(std::move(argument), false);
          if (rest.empty() && !take_value()) return up_to_here();
        } else {
          // A flag: what follows its letter is read as an argument of its own.
          take(argument.substr(0, 2), false);
          if (!rest.empty()) pending.push_back('-' + rest);
        }
        break;
      }
    }
  }
  flush();
  return prepared;
}

// What the parser reads into: the global options, and the options of every subcommand, one
// receiver a row, of which the chosen subcommand's become the command line's.
struct Receivers {
  GlobalOptions global;
  std::vector<CommandOptions> subcommands;
  // The subcommand named after `help`; empty for the top-level help.
  std::string help_topic;
};

// The top-level command with the subcommands of the table and `help`, writing into `into`. Gives
// the declared subcommands, in table order, and then `help`.
std::vector<CLI::App*> declare(CLI::App& app, std::span<const SubcommandEntry> subcommands, Receivers& into) {
  app.set_version_flag("-V,--version",
                       fmt::format("{} {}\ncommit: {}\nbuild date: {}", COMMAND_NAME, build_info::VERSION,
                                   build_info::COMMIT, build_info::DATE),
                       "Print version information and exit");
  app.add_option_function<std::string>(
         "-e,--env", [&into](const std::string& path) { into.global.environment = path; },
         "The environment file to operate under")
      ->type_name("ENVIRONMENT");
  app.add_flag("-v,--verbose", into.global.verbose);
  add_read_option(app, "--jobs",
                  "Set the number of threads to be used for parallel execution when possible. A value of 0 will "
                  "select automatically, and 1 will be serial",
                  into.global.jobs, parse_u64)
      ->type_name("JOBS")
      ->default_str("1");
  app.require_subcommand(1);

  std::vector<CLI::App*> declared;
  for (const SubcommandEntry& row : subcommands) {
    CLI::App* sub = app.add_subcommand(std::string(row.name), std::string(row.summary));
    into.subcommands.push_back(row.declare(*sub));
    declared.push_back(sub);
  }

  CLI::App* help = app.add_subcommand(std::string(HELP), "Print this message or the help of the given subcommand");
  help->add_option("SUBCOMMAND", into.help_topic, "The subcommand whose help to print")
      ->type_name("")
      ->check(CLI::Validator(
          [&app](std::string& name) -> std::string {
            if (find_subcommand(app, name) != nullptr) return {};
            return fmt::format("no subcommand '{}'{}", name, suggestion(name, subcommand_names(app)));
          },
          ""));
  declared.push_back(help);

  tighten(app);
  return declared;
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

// The option of `app` itself that a CLI11 message is about, or null: CLI11 begins such a message
// with the option's name and a colon.
const CLI::Option* option_named_in(const CLI::App& app, std::string_view message) {
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    if (message.starts_with(name) && message.substr(name.size()).starts_with(": ")) return option;
  }
  return nullptr;
}

// A usage error: the message, the usage of the (sub)command it belongs to, and where to read more.
// An argument that was not taken is what went wrong, whatever CLI11 complained about after it; the
// error belongs to the first command that left one, else to the top-level command when it is about
// a global option (whose usage shows where those go), else to the last subcommand chosen.
std::string usage_error(const CLI::Formatter& formatter, const CLI::App& root, const std::string& message) {
  const CLI::App* at = &root;
  std::string name = root.get_name();
  while (at->remaining().empty() && !at->get_subcommands().empty()) {
    at = at->get_subcommands().front();
    name += ' ';
    name += at->get_name();
  }
  std::vector<std::string> left = at->remaining();
  // A subcommand keeps the `--` that ended its options among its leftovers; the first "--" there is
  // that mark (one after it is a positional), not an argument it failed to take.
  if (at != &root) {
    if (auto mark = std::find(left.begin(), left.end(), "--"); mark != left.end()) left.erase(mark);
  }
  if (left.empty() && at != &root && option_named_in(root, message) != nullptr) {
    at = &root;
    name = root.get_name();
  }
  return fmt::format("error: {}\n\n{}\nFor more information, try '{} --help'.\n",
                     left.empty() ? message : unexpected_argument(root, *at, left.front()),
                     formatter.make_usage(at, name), name);
}

// CLI11's message for a usage error, in our words where its own say less: an option given twice is
// refused by the policy `tighten` sets with "At Most 1 required but received 2", which reads as a
// count of values.
std::string usage_message(const CLI::App& root, const CLI::Error& e) {
  std::string message = e.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) == nullptr) return message;
  for (const CLI::App* at = &root;; at = at->get_subcommands().front()) {
    const CLI::Option* option = option_named_in(*at, message);
    if (option != nullptr && option->count() > 1) return fmt::format("{}: given more than once", option->get_name());
    if (at->get_subcommands().empty()) return message;
  }
}

// The usage line names the program by the file it was started from, without the directory.
std::string program_name(std::span<const std::string> args) {
  if (args.empty()) return std::string(COMMAND_NAME);
  std::string_view path = args.front();
  if (std::size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.empty()) return std::string(COMMAND_NAME);
  return support::utf8::lossy(path);
}

std::variant<CommandLine, ParseExit> parse_or_throw(std::span<const std::string> args,
                                                    std::span<const SubcommandEntry> subcommands) {
  Receivers receivers;
  CLI::App app(std::string(NOTICE), program_name(args));
  // Kept as its own type: the usage line of an error is asked from it.
  auto formatter = std::make_shared<HelpFormatter>();
  app.formatter(formatter);
  app.failure_message([formatter](const CLI::App* root, const CLI::Error& e) {
    return usage_error(*formatter, *root, usage_message(*root, e));
  });
  const std::vector<CLI::App*> declared = declare(app, subcommands, receivers);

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

  std::vector<std::string> prepared = prepare_arguments(app, args.subspan(1));
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(prepared.rbegin(), prepared.rend());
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

  if (declared.back()->parsed()) {
    if (receivers.help_topic.empty())
      return ParseExit{.status = 0, .out = help_page(*formatter, app, app.get_name()), .err = {}};
    const CLI::App* topic = find_subcommand(app, receivers.help_topic);
    return ParseExit{
        .status = 0, .out = help_page(*formatter, *topic, app.get_name() + ' ' + topic->get_name()), .err = {}};
  }

  for (std::size_t i = 0; i < subcommands.size(); ++i) {
    if (!declared[i]->parsed()) continue;
    return CommandLine{
        .global = std::move(receivers.global),
        .subcommand = &subcommands[i],
        .options = std::move(receivers.subcommands[i]),
    };
  }
  // CLI11 requires one subcommand, and `help` was handled above.
  support::fatal("a command line parsed without a subcommand");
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

std::expected<std::uint32_t, std::string> parse_u32(std::string_view text) {
  TESSMAP_ASSIGN_OR_RETURN(auto value, parse_u64(text));
  constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
  if (value > max) return std::unexpected(fmt::format("out of range (0 to {})", max));
  return static_cast<std::uint32_t>(value);
}

CLI::Option* add_read_option(CLI::App& app, std::string names, std::string help, ReadOption read) {
  CLI::Option* option = app.add_option(std::move(names), CLI::callback_t{}, std::move(help));
  option->check(CLI::Validator(
      [read = std::move(read)](std::string& text) -> std::string {
        auto taken = read(text);
        return taken ? std::string() : fmt::format("invalid value '{}': {}", text, taken.error());
      },
      ""));
  return option;
}

std::variant<CommandLine, ParseExit> parse_command_line(std::span<const std::string> args,
                                                        std::span<const SubcommandEntry> subcommands) {
  // CLI11 reports through exceptions, which parse_or_throw turns into results; anything else that
  // escapes it (memory exhausted, a declaration CLI11 refuses) must not leave this function either.
  try {
    return parse_or_throw(args, subcommands);
  } catch (const std::exception& e) {
    return ParseExit{.status = USAGE_STATUS, .out = {}, .err = fmt::format("error: {}\n", e.what())};
  }
}

}  // namespace tessmap
