// The command line: numbers and coordinates, what each command line parses into, and the help,
// version and usage-error exits with their streams and statuses.

#include "tessmap-cli/options.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tessmap-cli/commands.hpp"
#include "tessmap/messages.hpp"

namespace tessmap {

// Failures show the whole record.
void PrintTo(const GlobalOptions& global, std::ostream* os) {
  *os << fmt::format("GlobalOptions {{ environment: {:?}, verbose: {}, jobs: {} }}",
                     global.environment.value_or("none"), global.verbose, global.jobs);
}
// The printers stand in namespace tessmap, outside the unnamed namespace below, because googletest
// finds PrintTo by argument-dependent lookup in the namespace of the printed type. That lookup
// does not reach into a nested unnamed namespace, so a printer moved there would no longer be used
// and failures would fall back to googletest's default output.
void PrintTo(const ListPassesOptions& options, std::ostream* os) {
  *os << fmt::format("ListPassesOptions {{ json: {} }}", options.json);
}
// Texts go through `{:?}`, which quotes and escapes them, so an empty output or a list given as
// `--disable=` shows as "" instead of leaving a gap in the message.
void PrintTo(const MinimapOptions& c, std::ostream* os) {
  // An unset bound prints as none. A set one prints its text form, which leaves out a zero z, so a
  // bound read from "3,4,0" shows as 3,4.
  auto coord = [](const std::optional<CoordArg>& xyz) { return xyz ? xyz->to_string() : std::string("none"); };
  *os << fmt::format(
      "MinimapOptions {{ output: {:?}, min: {}, max: {}, enable: {:?}, disable: {:?}, pngcrush: {}, optipng: {}, "
      "width: {}, height: {}, files: {} }}",
      c.output, coord(c.min), coord(c.max), c.enable, c.disable, c.pngcrush, c.optipng, c.width, c.height, c.files);
}
// Both paths are quoted, so a leading '-' or an empty path can be told from the punctuation around
// it.
void PrintTo(const DiffMapsOptions& options, std::ostream* os) {
  *os << fmt::format("DiffMapsOptions {{ {:?}, {:?} }}", options.left, options.right);
}
// The file list is formatted as a range, which fmt/ranges.h provides; it prints as a bracketed
// list of quoted paths, in order.
void PrintTo(const MapInfoOptions& options, std::ostream* os) {
  *os << fmt::format("MapInfoOptions {{ json: {}, files: {} }}", options.json, options.files);
}
// Only whether a request is held is shown, not what it contains.
void PrintTo(const RenderManyOptions& options, std::ostream* os) {
  *os << (options.request ? "RenderManyOptions { request }" : "RenderManyOptions {}");
}

namespace {

// These texts are compared in two ways: the reader tests want them as the whole error, and the
// exit tests look for them inside the larger usage error on standard error. Rewording a reader's
// message means changing it here once.
constexpr std::string_view EMPTY = "cannot parse integer from empty string";
// This covers a sign with no digits after it as well: "+" is refused with this text and not as an
// empty string.
constexpr std::string_view DIGIT = "invalid digit found in string";
// The limit is that of 64 bits. A width of 4294967296 fits in 64 bits but not in 32, and its row
// below expects "out of range (0 to 4294967295)" instead.
constexpr std::string_view LARGE = "number too large to fit in target type";
// Only a text whose pieces all read as numbers gets this far: "5" and "1,2,3,4" do, while
// "1,x,3,4" fails on its second piece first.
constexpr std::string_view COUNT = "must specify 2 or 3 coordinates";

using messages::Stream;

// Parses a command line given without the program name; it is started as "tessmap".
std::variant<CommandLine, ParseExit> parse(std::vector<std::string> args) {
  // The vector is taken by value, so the name goes into a private copy and the caller's list stays
  // as written for failure messages. With the name at index 0, the user's arguments count from 1,
  // which is why a bad byte in the second of them is reported as "argument 2".
  args.insert(args.begin(), "tessmap");
  // The parser gets a span over this local copy, which does not outlive the call. The returned
  // options and exit texts therefore have to own their strings and must not view into the
  // arguments.
  return parse_command_line(args, SUBCOMMANDS);
}

// Formats the arguments as a range of quoted, escaped strings, so {"minimap", ""} shows as
// ["minimap", ""] and an invalid byte shows as an escape instead of going raw to the terminal.
std::string shown(const std::vector<std::string>& args) { return fmt::format("{}", args); }

// The exit a command line must end in; the other stream must stay empty.
ParseExit exit_of(const std::vector<std::string>& args) {
  std::variant<CommandLine, ParseExit> r = parse(args);
  // The exit is copied out because the variant ends with this function.
  if (const ParseExit* e = std::get_if<ParseExit>(&r)) return *e;
  // A fatal ASSERT cannot be used here, since it returns from a void function only. The failure is
  // recorded and the caller goes on.
  ADD_FAILURE() << "parsed, but an exit was expected: " << shown(args);
  return {};
}

// Serves help and version alike, as both end with status 0 and print on standard output. The
// checks are non-fatal, so the text is returned even when one of them fails, and a comparison made
// with it still runs.
std::string help_of(const std::vector<std::string>& args) {
  ParseExit e = exit_of(args);
  EXPECT_EQ(e.status, 0) << shown(args);
  EXPECT_EQ(e.err, "") << shown(args);
  return e.out;
}

// The rows around 2^64 fix the boundary: 18446744073709551615 is the largest value taken and one
// more is too large. Leading zeros are allowed, so "0012" is 12, and "0x10" is refused at the 'x'
// rather than read as hexadecimal.
TEST(ParseU64, DigitsWithAnOptionalPlus) {
  struct Case {
    std::string_view text;
    // Holding the wanted result as an expected lets one comparison check both the outcome and its
    // content: a value never equals an error, and two errors are equal only when their texts are.
    std::expected<std::uint64_t, std::string> want;
  };
  // The error constants are wrapped in std::string because a string_view converts to a string only
  // explicitly, and the rows initialise `want` implicitly.
  const Case cases[] = {
      {.text = "0", .want = 0},
      {.text = "+7", .want = 7},
      {.text = "0012", .want = 12},
      {.text = "18446744073709551615", .want = 18446744073709551615u},
      {.text = "18446744073709551616", .want = std::unexpected(std::string(LARGE))},
      {.text = "99999999999999999999", .want = std::unexpected(std::string(LARGE))},
      {.text = "", .want = std::unexpected(std::string(EMPTY))},
      {.text = "+", .want = std::unexpected(std::string(DIGIT))},
      {.text = "-", .want = std::unexpected(std::string(DIGIT))},
      {.text = "-1", .want = std::unexpected(std::string(DIGIT))},
      {.text = "++1", .want = std::unexpected(std::string(DIGIT))},
      {.text = " 1", .want = std::unexpected(std::string(DIGIT))},
      {.text = "1 ", .want = std::unexpected(std::string(DIGIT))},
      {.text = "0x10", .want = std::unexpected(std::string(DIGIT))},
  };
  // The text is printed between quotes so that rows such as " 1" and "1 " can be told apart in a
  // failure.
  for (const Case& tc : cases) EXPECT_EQ(parse_u64(tc.text), tc.want) << '"' << tc.text << '"';
}

// The rows with two faults fix the order of the checks. "1,2,3,4,x" has five pieces yet fails on
// the digit, so every piece is read before the pieces are counted. "1,18446744073709551616,x"
// fails as too large, because the second piece comes before the third. The empty text is one empty
// piece, so it gives the empty-string error and not the count error.
TEST(CoordArg, ReadsTwoOrThreeNumbersAndTheFirstBadPieceWins) {
  struct Case {
    std::string_view text;
    // Coordinates are compared field by field through the defaulted operator==, so "1,2" and
    // "1,2,0" give equal values: both have z at 0.
    std::expected<CoordArg, std::string> want;
    // The text form of a good value.
    std::string_view text_form = "";
  };
  const Case cases[] = {
      {.text = "1,2", .want = CoordArg{.x = 1, .y = 2, .z = 0}, .text_form = "1,2"},
      {.text = "1,2,0", .want = CoordArg{.x = 1, .y = 2, .z = 0}, .text_form = "1,2"},
      {.text = "+3,4", .want = CoordArg{.x = 3, .y = 4, .z = 0}, .text_form = "3,4"},
      {.text = "0,0,18446744073709551615",
       .want = CoordArg{.x = 0, .y = 0, .z = 18446744073709551615u},
       .text_form = "0,0,18446744073709551615"},
      {.text = "5", .want = std::unexpected(std::string(COUNT))},
      {.text = "1,2,3,4", .want = std::unexpected(std::string(COUNT))},
      {.text = "1,,3", .want = std::unexpected(std::string(EMPTY))},
      {.text = "1,2,", .want = std::unexpected(std::string(EMPTY))},
      {.text = ",1,2", .want = std::unexpected(std::string(EMPTY))},
      {.text = "", .want = std::unexpected(std::string(EMPTY))},
      {.text = "1, 2", .want = std::unexpected(std::string(DIGIT))},
      {.text = "1,x,3,4", .want = std::unexpected(std::string(DIGIT))},
      {.text = "1,2,3,4,x", .want = std::unexpected(std::string(DIGIT))},
      {.text = "+", .want = std::unexpected(std::string(DIGIT))},
      {.text = "-1,2", .want = std::unexpected(std::string(DIGIT))},
      {.text = "18446744073709551616,1", .want = std::unexpected(std::string(LARGE))},
      {.text = "1,18446744073709551616,x", .want = std::unexpected(std::string(LARGE))},
  };
  for (const Case& tc : cases) {
    std::expected<CoordArg, std::string> got = CoordArg::from_str(tc.text);
    EXPECT_EQ(got, tc.want) << '"' << tc.text << '"';
    // Error rows leave `text_form` empty, so the text is compared only when a value was both
    // wanted and given. Without this test, dereferencing a result that holds an error would be
    // undefined behaviour.
    if (got && tc.want) {
      // The text form need not repeat the input: "+3,4" comes back as "3,4", and "1,2,0" as "1,2".
      EXPECT_EQ(got->to_string(), tc.text_form) << tc.text;
      // This goes through the fmt::formatter specialisation, which has to agree with to_string.
      EXPECT_EQ(fmt::format("{}", *got), tc.text_form) << tc.text;
    }
  }
}

// The type held in a row's `want` also says which subcommand must have been chosen, so rows do not
// name it separately.
TEST(ParseCommandLine, CommandLinesAndTheirOptions) {
  // The options of every subcommand, in the order of the table's rows.
  using AnyOptions =
      std::variant<ListPassesOptions, MinimapOptions, DiffMapsOptions, MapInfoOptions, RenderManyOptions>;
  // The check below turns the variant's index into a row of the table, so the alternatives must
  // match the rows in number and order. This line catches a wrong number while compiling; a wrong
  // order only shows when the test runs, as a mismatch of the subcommand pointer.
  static_assert(std::variant_size_v<AnyOptions> == SUBCOMMANDS.size());
  struct Case {
    std::vector<std::string> args;
    // The global options; no environment when null.
    const char* environment = nullptr;
    // This default and the one for `jobs` repeat those of GlobalOptions, so a row names only the
    // global options that its arguments change.
    bool verbose = false;
    std::uint64_t jobs = 1;
    // A row that left this out would silently expect list-passes, since a variant starts out
    // holding its first alternative.
    AnyOptions want;
  };
  // Fields a row leaves out take the defaults of the options struct, so the expected side follows
  // a changed default. The defaults users see for the output directory, width and height are fixed
  // by the help texts further down. In the row with "-v", "--jobs=+8" and "-e" before list-passes,
  // those three set the global options, while the "-j" after the name belongs to the subcommand
  // and sets `json`.
  const Case cases[] = {
      // The defaults, and no maps at all.
      {.args = {"minimap"}, .want = MinimapOptions{}},
      {.args = {"list-passes"}, .want = ListPassesOptions{}},
      {.args = {"render-many"}, .want = RenderManyOptions{}},
      {.args = {"map-info"}, .want = MapInfoOptions{}},
      {.args = {"--jobs", "0", "minimap"}, .jobs = 0, .want = MinimapOptions{}},
      {.args = {"-v", "--jobs=+8", "-e", "env.dme", "list-passes", "-j"},
       .environment = "env.dme",
       .verbose = true,
       .jobs = 8,
       .want = ListPassesOptions{.json = true}},
      // A short option with its value attached, and a long one with '='.
      {.args = {"-ev.dme", "map-info"}, .environment = "v.dme", .want = MapInfoOptions{}},
      {.args = {"--env=x.dme", "map-info", "--json", "a.dmm", "b.dmm"},
       .environment = "x.dme",
       .want = MapInfoOptions{.json = true, .files = {"a.dmm", "b.dmm"}}},
      {.args = {"minimap", "--min", "1,2", "--max", "+3,4,0"},
       .want = MinimapOptions{.min = CoordArg{.x = 1, .y = 2}, .max = CoordArg{.x = 3, .y = 4}}},
      {.args = {"minimap", "--min=1,2,3"}, .want = MinimapOptions{.min = CoordArg{.x = 1, .y = 2, .z = 3}}},
      {.args = {"minimap", "--width", "4294967295", "--height", "0"},
       .want = MinimapOptions{.width = 4294967295u, .height = 0}},
      // The pass lists stay single texts: the command splits them.
      {.args = {"minimap", "--enable", "a,b", "--disable=all"},
       .want = MinimapOptions{.enable = "a,b", .disable = "all"}},
      // Maps between options, all collected in order.
      {.args = {"minimap", "a.dmm", "--pngcrush", "b.dmm", "-o", "out", "--optipng", "c.dmm"},
       .want =
           MinimapOptions{.output = "out", .pngcrush = true, .optipng = true, .files = {"a.dmm", "b.dmm", "c.dmm"}}},
      {.args = {"minimap", "--", "-x.dmm", "--min"}, .want = MinimapOptions{.files = {"-x.dmm", "--min"}}},
      // Subcommand names are map paths once the subcommand is chosen.
      {.args = {"minimap", "a.dmm", "minimap", "help"}, .want = MinimapOptions{.files = {"a.dmm", "minimap", "help"}}},
      // Paths as given, an empty one too.
      {.args = {"minimap", ""}, .want = MinimapOptions{.files = {""}}},
      {.args = {"map-info", "{}"}, .want = MapInfoOptions{.files = {"{}"}}},
      {.args = {"diff-maps", "left.dmm", "right.dmm"},
       .want = DiffMapsOptions{.left = "left.dmm", .right = "right.dmm"}},
      {.args = {"diff-maps", "--", "-l.dmm", "-r.dmm"}, .want = DiffMapsOptions{.left = "-l.dmm", .right = "-r.dmm"}},
      {.args = {"-e", "\xC3\xA9t\xC3\xA9.dme", "list-passes"},
       .environment = "\xC3\xA9t\xC3\xA9.dme",
       .want = ListPassesOptions{}},
      // `--name=` is the empty value, and what follows it is read on its own.
      {.args = {"--env=", "list-passes"}, .environment = "", .want = ListPassesOptions{}},
      {.args = {"minimap", "--disable=", "c.dmm"}, .want = MinimapOptions{.disable = "", .files = {"c.dmm"}}},
      {.args = {"minimap", "--output=", "--enable=", "a.dmm"},
       .want = MinimapOptions{.output = "", .enable = "", .files = {"a.dmm"}}},
      // '-' alone is a value; a value may hold '=' and start with it.
      {.args = {"minimap", "-o", "-", "--enable", "-", "--disable==a"},
       .want = MinimapOptions{.output = "-", .enable = "-", .disable = "=a"}},
      // A cluster of flags, the last letter an option with its value attached or after it.
      {.args = {"-vev.dme", "list-passes"}, .environment = "v.dme", .verbose = true, .want = ListPassesOptions{}},
      {.args = {"-ve", "v.dme", "list-passes"}, .environment = "v.dme", .verbose = true, .want = ListPassesOptions{}},
      // `--` ends the options after maps too; the maps keep their order.
      {.args = {"map-info", "a.dmm", "--", "--b.dmm", "-j"},
       .want = MapInfoOptions{.files = {"a.dmm", "--b.dmm", "-j"}}},
      {.args = {"minimap", "a.dmm", "-o", "out", "b.dmm", "--pngcrush", "--", "--", "-o"},
       .want = MinimapOptions{.output = "out", .pngcrush = true, .files = {"a.dmm", "b.dmm", "--", "-o"}}},
      {.args = {"diff-maps", "left.dmm", "--", "-r.dmm"},
       .want = DiffMapsOptions{.left = "left.dmm", .right = "-r.dmm"}},
  };
  for (const Case& tc : cases) {
    std::variant<CommandLine, ParseExit> r = parse(tc.args);
    // An unexpected exit is reported with both of its streams, and the loop moves on to the next
    // row; going further would make std::get throw, as the variant holds no command line.
    if (const ParseExit* e = std::get_if<ParseExit>(&r)) {
      ADD_FAILURE() << shown(tc.args) << " exited with " << e->status << ":\n" << e->err << e->out;
      continue;
    }
    const CommandLine& got = std::get<CommandLine>(r);
    // A null pointer and an empty text stay distinct here: a row without `environment` wants no
    // value, while the "--env=" row wants a value that is the empty string.
    const GlobalOptions global{
        .environment = tc.environment == nullptr ? std::nullopt : std::optional<std::string>(tc.environment),
        .verbose = tc.verbose,
        .jobs = tc.jobs,
    };
    EXPECT_EQ(got.global, global) << shown(tc.args);
    // Addresses are compared, so the result must point at the table's own row and not at a copy.
    // For example, MinimapOptions is alternative 1, so `minimap` must give &SUBCOMMANDS[1].
    EXPECT_EQ(got.subcommand, &SUBCOMMANDS[tc.want.index()]) << shown(tc.args);
    // The visit recovers the static type of the wanted options, so that one body can compare any
    // of the five structs.
    std::visit(
        [&](const auto& want) {
          // `want` is deduced as a reference to const, and decay_t strips it down to the plain
          // struct type that the options are asked for.
          const auto* options = got.options.get<std::decay_t<decltype(want)>>();
          // The pointer has to be checked before it is dereferenced below. A failing ASSERT
          // returns from this lambda only, so the remaining rows still run.
          ASSERT_NE(options, nullptr) << shown(tc.args) << " gave the options of another subcommand";
          EXPECT_EQ(*options, want) << shown(tc.args);
        },
        tc.want);
  }
}

// How much a row fixes depends on its text. One that starts with "error: " and runs on past the
// blank line to "Usage: tessmap minimap" fixes the message, that nothing stands between it and the
// usage, and whose usage is shown. One holding only an option name just requires that the name
// appears.
TEST(ParseCommandLine, ExitsWithTheirStreamAndStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    // The expected stream is named in each row, and the loop requires the other one to be empty.
    Stream stream;
    // A text the stream must contain.
    std::string_view text;
  };
  // A newline right after a quoted name is part of the check: "unrecognised subcommand
  // 'frobnicate'\n" passes only when no suggestion follows, whereas 'minimp' is close enough to
  // get ", did you mean 'minimap'?".
  const Case cases[] = {
      {.args = {"--help"}, .status = 0, .stream = Stream::Stdout, .text = "Usage: tessmap [OPTIONS] SUBCOMMAND\n"},
      {.args = {"-h"}, .status = 0, .stream = Stream::Stdout, .text = "Usage: tessmap [OPTIONS] SUBCOMMAND\n"},
      {.args = {"help"}, .status = 0, .stream = Stream::Stdout, .text = "Usage: tessmap [OPTIONS] SUBCOMMAND\n"},
      {.args = {"help", "minimap"}, .status = 0, .stream = Stream::Stdout, .text = "Usage: tessmap minimap [OPTIONS]"},
      {.args = {"minimap", "--help"},
       .status = 0,
       .stream = Stream::Stdout,
       .text = "Usage: tessmap minimap [OPTIONS]"},
      {.args = {"diff-maps", "-h"},
       .status = 0,
       .stream = Stream::Stdout,
       .text = "Usage: tessmap diff-maps [OPTIONS] LEFT RIGHT"},
      // Help wins over a missing argument.
      {.args = {"diff-maps", "a.dmm", "--help"}, .status = 0, .stream = Stream::Stdout, .text = "LEFT RIGHT"},
      {.args = {"--jobs", "4"}, .status = 2, .stream = Stream::Stderr, .text = "A subcommand is required"},
      {.args = {"diff-maps", "a.dmm"}, .status = 2, .stream = Stream::Stderr, .text = "RIGHT is required"},
      {.args = {"minimap", "-o"}, .status = 2, .stream = Stream::Stderr, .text = "--output"},
      // The readers' own messages inside the invalid-value error.
      {.args = {"minimap", "--min", "5"}, .status = 2, .stream = Stream::Stderr, .text = COUNT},
      {.args = {"minimap", "--max", "1,,3"}, .status = 2, .stream = Stream::Stderr, .text = EMPTY},
      {.args = {"minimap", "--min", ""}, .status = 2, .stream = Stream::Stderr, .text = EMPTY},
      {.args = {"minimap", "--max=1,x,3,4"}, .status = 2, .stream = Stream::Stderr, .text = DIGIT},
      {.args = {"minimap", "--min", "18446744073709551616,1"}, .status = 2, .stream = Stream::Stderr, .text = LARGE},
      {.args = {"--jobs=-1", "minimap"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "--jobs: invalid value '-1': invalid digit"},
      // `--name=` gives the empty text to the number and coordinate readers.
      {.args = {"--jobs=", "minimap"}, .status = 2, .stream = Stream::Stderr, .text = "--jobs: invalid value '': "},
      {.args = {"minimap", "--min=", "a.dmm"}, .status = 2, .stream = Stream::Stderr, .text = "invalid value '': "},
      {.args = {"minimap", "--height="}, .status = 2, .stream = Stream::Stderr, .text = EMPTY},
      // A value is never an argument that starts with '-', nor `--`: the value is missing.
      {.args = {"--jobs", "-1", "minimap"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "error: --jobs: 1 required JOBS missing\n"},
      {.args = {"-e", "--jobs", "2", "list-passes"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "error: --env: 1 required ENVIRONMENT missing\n"},
      {.args = {"-ve", "--", "list-passes"}, .status = 2, .stream = Stream::Stderr, .text = "--env: 1 required"},
      {.args = {"minimap", "-o", "--min", "1,1", "a.dmm"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "error: --output: 1 required OUTPUT missing\n\nUsage: tessmap minimap"},
      {.args = {"minimap", "a.dmm", "--enable", "--pngcrush"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "error: --enable: 1 required ENABLE missing\n"},
      {.args = {"minimap", "--disable", "--", "a.dmm"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "error: --disable: 1 required DISABLE missing\n"},
      {.args = {"minimap", "--width", "-h"}, .status = 2, .stream = Stream::Stderr, .text = "--width: 1 required"},
      // Past `--`, positionals are counted as before it.
      {.args = {"diff-maps", "a.dmm", "--", "b.dmm", "c.dmm"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "error: unexpected argument 'c.dmm'\n"},
      {.args = {"--jobs", "99999999999999999999", "minimap"}, .status = 2, .stream = Stream::Stderr, .text = LARGE},
      {.args = {"minimap", "--width", "4294967296"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "out of range (0 to 4294967295)"},
      {.args = {"minimap", "--height", " 1"}, .status = 2, .stream = Stream::Stderr, .text = DIGIT},
      // Every option at most once, flags included; and flags take no value.
      {.args = {"-v", "-v", "list-passes"}, .status = 2, .stream = Stream::Stderr, .text = "--verbose"},
      {.args = {"-vv", "list-passes"}, .status = 2, .stream = Stream::Stderr, .text = "--verbose"},
      {.args = {"list-passes", "--json", "-j"}, .status = 2, .stream = Stream::Stderr, .text = "--json"},
      {.args = {"minimap", "--min", "1,2", "--min", "3,4"}, .status = 2, .stream = Stream::Stderr, .text = "--min"},
      {.args = {"minimap", "--output=a", "-o", "b"}, .status = 2, .stream = Stream::Stderr, .text = "--output"},
      {.args = {"-e", "a.dme", "--env", "b.dme", "list-passes"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "--env"},
      {.args = {"--jobs", "2", "--jobs=2", "list-passes"}, .status = 2, .stream = Stream::Stderr, .text = "--jobs"},
      {.args = {"map-info", "--json=false"}, .status = 2, .stream = Stream::Stderr, .text = "json"},
      {.args = {"minimap", "--output=a", "a.dmm", "-ob"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "error: --output: given more than once\n\nUsage: tessmap minimap [OPTIONS] [FILES...]\n"},
      {.args = {"--jobs=2", "--jobs", "2", "list-passes", "-j"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "error: --jobs: given more than once\n\nUsage: tessmap [OPTIONS] SUBCOMMAND\n"},
      // Global options only before the subcommand; version only at the top.
      {.args = {"minimap", "--jobs", "4"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "unexpected argument '--jobs': global options go before the subcommand"},
      {.args = {"map-info", "-e", "x.dme"}, .status = 2, .stream = Stream::Stderr, .text = "'-e': global options"},
      {.args = {"minimap", "--version"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "unexpected argument '--version'"},
      // Unknown names, with the nearest known one when it is close.
      {.args = {"minimp"},
       .status = 2,
       .stream = Stream::Stderr,
       .text =
           "error: unrecognised subcommand 'minimp', did you mean 'minimap'?\n\nUsage: tessmap [OPTIONS] SUBCOMMAND\n"},
      {.args = {"frobnicate"}, .status = 2, .stream = Stream::Stderr, .text = "unrecognised subcommand 'frobnicate'\n"},
      {.args = {"minimap", "--pngcrsh"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "unexpected argument '--pngcrsh', did you mean '--pngcrush'?\n\nUsage: tessmap minimap"},
      {.args = {"--bogus", "list-passes"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "unexpected argument '--bogus'\n\nUsage: tessmap [OPTIONS]"},
      // The first leftover is named, not the last.
      {.args = {"list-passes", "x", "y"}, .status = 2, .stream = Stream::Stderr, .text = "unexpected argument 'x'"},
      {.args = {"render-many", "request.json"}, .status = 2, .stream = Stream::Stderr, .text = "'request.json'"},
      {.args = {"help", "minimp"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "no subcommand 'minimp', did you mean 'minimap'?"},
      {.args = {"help", "minimap", "map-info"}, .status = 2, .stream = Stream::Stderr, .text = "'map-info'"},
      // Every argument is UTF-8 text.
      {.args = {"minimap", "a\xFF.dmm"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "argument 2 is not valid UTF-8"},
      {.args = {"-e", "\xC3", "minimap"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "argument 2 is not valid UTF-8"},
      // A usage error says where to read more.
      {.args = {"minimap", "--min", "5"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "\nFor more information, try 'tessmap minimap --help'.\n"},
      // An error in a global option shows the top-level usage, wherever CLI11 noticed it; an
      // argument not taken still comes first.
      {.args = {"--jobs=x", "minimap", "-o", "out"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "\n\nUsage: tessmap [OPTIONS] SUBCOMMAND\n\nFor more information, try 'tessmap --help'.\n"},
      {.args = {"-e", "a.dme", "-e", "b.dme", "map-info", "a.dmm"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "\n\nUsage: tessmap [OPTIONS] SUBCOMMAND\n"},
      {.args = {"minimap", "++", "--jobs"}, .status = 2, .stream = Stream::Stderr, .text = "try 'tessmap --help'"},
      {.args = {"--jobs=x", "list-passes", "extra"},
       .status = 2,
       .stream = Stream::Stderr,
       .text = "error: unexpected argument 'extra'\n\nUsage: tessmap list-passes [OPTIONS]\n"},
  };
  for (const Case& tc : cases) {
    ParseExit e = exit_of(tc.args);
    EXPECT_EQ(e.status, tc.status) << shown(tc.args);
    // Both references point into `e`, which lives until the end of this pass of the loop.
    const std::string& stream = tc.stream == Stream::Stdout ? e.out : e.err;
    const std::string& other = tc.stream == Stream::Stdout ? e.err : e.out;
    // The whole stream goes into the failure message, since a text that was not found says nothing
    // about what was printed instead.
    EXPECT_NE(stream.find(tc.text), std::string::npos) << shown(tc.args) << " printed:\n" << stream;
    EXPECT_EQ(other, "") << shown(tc.args);
  }
}

TEST(ParseCommandLine, NoArgumentsPrintTheHelpAsAnError) {
  // The helper still puts the program name first, so the parser sees one argument here; the case
  // of none at all is tested with the program's file name below.
  ParseExit e = exit_of({});
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.out, "");
  // The entire page is compared, so the help has to be the same text on either stream. help_of
  // also checks that the explicit request ends with status 0.
  EXPECT_EQ(e.err, help_of({"--help"}));
}

TEST(ParseCommandLine, VersionNamesTheBuild) {
  // regex_match needs the pattern to cover the whole text, so an extra line or a lost final
  // newline fails. The version number is written out and has to change with the program's own. The
  // commit and the build date are checked by shape only: 40 lower-case hexadecimal digits, and
  // digits grouped 4-2-2.
  const std::regex version("tessmap 1\\.11\\.0\ncommit: [0-9a-f]{40}\nbuild date: [0-9]{4}-[0-9]{2}-[0-9]{2}\n");
  for (std::string_view flag : {"--version", "-V"}) {
    std::string out = help_of({std::string(flag)});
    EXPECT_TRUE(std::regex_match(out, version)) << flag << ":\n" << out;
  }
}

// The parser is called directly here because the `parse` helper would put "tessmap" in front of
// the arguments.
TEST(ParseCommandLine, UsageNamesTheProgramByItsFileName) {
  const std::string args[] = {"/opt/tessmap/bin/tessmap-nightly"};
  std::variant<CommandLine, ParseExit> r = parse_command_line(args, SUBCOMMANDS);
  // This must be fatal, since std::get below throws when the variant holds a command line.
  ASSERT_TRUE(std::holds_alternative<ParseExit>(r));
  // Only the last part of the path may appear: /opt/tessmap/bin/tessmap-nightly is shown as
  // tessmap-nightly. The text is looked for on standard error because a command line without
  // arguments prints its help there.
  EXPECT_NE(std::get<ParseExit>(r).err.find("Usage: tessmap-nightly [OPTIONS] SUBCOMMAND\n"), std::string::npos)
      << std::get<ParseExit>(r).err;
  // Not even a program name: still the help, as for no arguments.
  std::variant<CommandLine, ParseExit> none = parse_command_line({}, SUBCOMMANDS);
  ASSERT_TRUE(std::holds_alternative<ParseExit>(none));
  // With an empty span there is no `args[0]`, so the parser has to settle this case without
  // reading the program name.
  EXPECT_EQ(std::get<ParseExit>(none).status, 2);
}

TEST(Help, EveryWayToAskGivesTheSamePage) {
  const std::string top = help_of({"--help"});
  EXPECT_EQ(help_of({"help"}), top);
  EXPECT_EQ(help_of({"-h"}), top);
  std::vector<std::string> subs;
  // The names come from the table, so a new subcommand is covered without a change here.
  for (const SubcommandEntry& row : SUBCOMMANDS) subs.emplace_back(row.name);
  // `help` is not a row of the table but has a page of its own, so it is added by hand; the loop
  // then compares `help help` with `help --help`.
  subs.emplace_back("help");
  for (const std::string& sub : subs) EXPECT_EQ(help_of({"help", sub}), help_of({sub, "--help"})) << sub;
}

// These fragments hold the wording and, where they begin at the option's name, the column layout
// too. A fragment that starts with a single space leaves the column open. The --jobs text is
// several literals joined without a newline, so a help page that wrapped long descriptions would
// fail.
TEST(Help, FixedTextsStandAsWritten) {
  struct Case {
    // The arguments that ask for the page, in either the `--help` or the `help NAME` form.
    std::vector<std::string> page;
    std::string_view text;
  };
  const Case cases[] = {
      {.page = {"--help"},
       .text = "tessmap renders the maps of DM games to images.\n"
               "This program comes with ABSOLUTELY NO WARRANTY; it is free software,\n"
               "and you may redistribute it under certain conditions.\n"},
      {.page = {"--help"}, .text = "  -e,--env ENVIRONMENT        The environment file to operate under\n"},
      {.page = {"--help"}, .text = "  -v,--verbose\n"},
      {.page = {"--help"},
       .text = " Set the number of threads to be used for parallel execution when possible. A value of 0 will "
               "select automatically, and 1 will be serial\n"},
      {.page = {"--help"}, .text = " Show information about the render-pass list\n"},
      {.page = {"--help"}, .text = " Build minimaps of the specified maps\n"},
      {.page = {"--help"}, .text = " List the differing coordinates between two maps\n"},
      {.page = {"--help"}, .text = " Show metadata information about the map\n"},
      {.page = {"--help"},
       .text = " Read a JSON RenderManyCommand from stdin, execute it, and print a RenderManyCommandResult\n"},
      {.page = {"help", "minimap"}, .text = "  -o,--output OUTPUT=data/minimaps\n"},
      {.page = {"help", "minimap"}, .text = " The output directory\n"},
      {.page = {"help", "minimap"},
       .text = "  --min MIN                   Set the minimum x,y or x,y,z coordinate to act upon (1-indexed, "
               "inclusive)\n"},
      {.page = {"help", "minimap"},
       .text = "  --max MAX                   Set the maximum x,y or x,y,z coordinate to act upon (1-indexed, "
               "inclusive)\n"},
      {.page = {"help", "minimap"},
       .text = "  --enable ENABLE             Enable render-passes, or \"all\" to only exclude those passed to "
               "--disable\n"},
      {.page = {"help", "minimap"},
       .text =
           "  --disable DISABLE           Disable render-passes, or \"all\" to only use those passed to --enable\n"},
      {.page = {"help", "minimap"}, .text = " Run output through pngcrush automatically. Requires pngcrush\n"},
      {.page = {"help", "minimap"}, .text = " Run output through optipng automatically. Requires optipng\n"},
      {.page = {"help", "minimap"},
       .text = "  --width WIDTH=0             Target width. Anything below 1 gets ignored\n"},
      {.page = {"help", "minimap"},
       .text = "  --height HEIGHT=0           Target height. Anything below 1 gets ignored\n"},
      {.page = {"help", "minimap"}, .text = " The list of maps to process\n"},
      {.page = {"help", "map-info"}, .text = " The list of maps to show info on\n"},
  };
  for (const Case& tc : cases) {
    // Asking through help_of also checks, for every row, that the page came with status 0 and
    // nothing on standard error.
    std::string page = help_of(tc.page);
    EXPECT_NE(page.find(tc.text), std::string::npos) << shown(tc.page) << " lacks \"" << tc.text << "\":\n" << page;
  }
}

// Random command lines from the declared names and awkward values: whatever comes, an options record
// or one exit with text on exactly the stream its status calls for (the sanitizer build checks the
// rest).
TEST(ParseCommandLine, AnyCommandLineEndsInAnOptionsRecordOrOneExit) {
  // The size has to match the list: extra words would not compile, and too few would leave empty
  // strings at the end, making the empty argument more frequent. Several words are chosen to
  // combine badly: "-ev" is `-e` with "v" attached, "-vj" joins a global flag to a letter that
  // subcommands use, "--max=" has an empty value, and the last word is a UTF-8 character cut off
  // after two of its three bytes.
  const std::array<std::string, 34> words = {
      "minimap",   "list-passes", "diff-maps", "map-info",   "render-many", "help", "-e",      "--env", "-v",
      "--verbose", "--jobs",      "-V",        "-h",         "--help",      "-j",   "--json",  "-o",    "--min",
      "--max=",    "--enable",    "--width",   "--pngcrush", "--",          "-",    "",        "=",     "1,2",
      "-1",        "a.dmm",       "-ev",       "--min=1,x",  "--=",         "-vj",  "\xE2\x82"};
  // A fixed seed makes a failure repeatable. The standard fixes the generator's sequence but not
  // how the distributions map it, so another standard library may build different command lines
  // from the same seed.
  std::mt19937 random(20251230);
  constexpr int COMMAND_LINES = 3000;
  constexpr int MAX_ARGUMENTS = 7;
  for (int i = 0; i < COMMAND_LINES; ++i) {
    // Both bounds are inclusive, so a command line has 0 to 7 arguments, and the case without
    // arguments comes up as well. The strings start out empty and are filled by the loop below.
    std::vector<std::string> args(std::uniform_int_distribution<int>(0, MAX_ARGUMENTS)(random));
    // The upper bound is inclusive too, hence size() - 1; with size() the index could run one past
    // the last word.
    for (std::string& arg : args) arg = words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random)];
    std::variant<CommandLine, ParseExit> r = parse(args);
    const ParseExit* e = std::get_if<ParseExit>(&r);
    // A command line that parses is accepted as it is, because there is no expected record to
    // compare it with.
    if (e == nullptr) continue;
    // Help and version end here. The help printed for no arguments does not: it has status 2 and
    // goes through the other branch, where its page counts as the text on standard error.
    if (e->status == 0) {
      EXPECT_TRUE(!e->out.empty() && e->err.empty()) << shown(args);
    } else {
      // Any status other than 0 and 2 fails here.
      EXPECT_EQ(e->status, 2) << shown(args);
      EXPECT_TRUE(e->out.empty() && !e->err.empty()) << shown(args);
    }
  }
}

}  // namespace
}  // namespace tessmap
