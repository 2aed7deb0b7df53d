// The subcommand table and its dispatch: a table of one's own is parsed, helped and run like the
// real one, a subcommand's input is read before the environment, and only rows that need the
// environment load it.

#include "tessmap-cli/commands.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>

#include "tessmap-cli/context.hpp"
#include "tessmap/test_helpers.hpp"
#include "testing/golden.hpp"

namespace tessmap {
namespace {

// What the test rows saw, in order.
std::vector<std::string> events;

struct GreetOptions {
  std::string name = "world";
};

void declare_greet(CLI::App& sub, GreetOptions& into) { sub.add_option("--name", into.name, "Whom to greet"); }

CommandResult read_greet(GreetOptions& options) {
  events.push_back("read " + options.name);
  if (options.name == "nobody") return std::unexpected(Stop{3});
  options.name += "!";
  return {};
}

CommandResult greet(const GreetOptions& options, Context& ctx) {
  events.push_back("greet " + options.name + (ctx.object_tree.find_type("/obj/here").has_value() ? " loaded" : ""));
  return {};
}

constexpr auto TABLE = std::to_array<SubcommandEntry>({
    {
        .name = "greet",
        .summary = "Say hello",
        .declare = declare_as<GreetOptions, declare_greet>,
        .read_input = read_input_as<GreetOptions, read_greet>,
        .run = run_as<GreetOptions, greet>,
        .needs_environment = false,
    },
    {
        .name = "greet-here",
        .summary = "Say hello in the environment",
        .declare = declare_as<GreetOptions, declare_greet>,
        .read_input = nullptr,
        .run = run_as<GreetOptions, greet>,
        .needs_environment = true,
    },
});

CommandLine parsed(std::vector<std::string> args, std::span<const SubcommandEntry> table) {
  args.insert(args.begin(), "tessmap");
  std::variant<CommandLine, ParseExit> r = parse_command_line(args, table);
  if (auto* e = std::get_if<ParseExit>(&r)) ADD_FAILURE() << e->err << e->out;
  return std::get<CommandLine>(std::move(r));
}

TEST(Subcommands, ATableOfOnesOwnIsParsedHelpedAndRun) {
  events.clear();
  const std::string args[] = {"tessmap", "help", "greet"};
  std::variant<CommandLine, ParseExit> help = parse_command_line(args, TABLE);
  ASSERT_TRUE(std::holds_alternative<ParseExit>(help));
  EXPECT_NE(std::get<ParseExit>(help).out.find("Say hello\n"), std::string::npos) << std::get<ParseExit>(help).out;
  EXPECT_NE(std::get<ParseExit>(help).out.find("--name"), std::string::npos) << std::get<ParseExit>(help).out;

  CommandLine command_line = parsed({"greet", "--name", "you"}, TABLE);
  EXPECT_EQ(command_line.subcommand, &TABLE[0]);
  ASSERT_NE(command_line.options.get<GreetOptions>(), nullptr);
  EXPECT_EQ(command_line.options.get<GreetOptions>()->name, "you");
  EXPECT_EQ(command_line.options.get<MinimapOptions>(), nullptr);
  Context ctx;
  EXPECT_TRUE(run(command_line, ctx).has_value());
  EXPECT_EQ(events, (std::vector<std::string>{"read you", "greet you!"}));

  // An input that stops the run stops it before the environment and the run.
  events.clear();
  CommandLine nobody = parsed({"greet", "--name", "nobody"}, TABLE);
  CommandResult stopped = run(nobody, ctx);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().status, 3);
  EXPECT_EQ(events, (std::vector<std::string>{"read nobody"}));

  // A row that needs the environment runs with it loaded; one that cannot be read stops the run.
  events.clear();
  test::ScratchDir dir;
  dir.write("here.dme", "/obj/here\n");
  test_support::InFixtureDir in(dir.path());
  CommandLine here = parsed({"--env", "here.dme", "greet-here"}, TABLE);
  EXPECT_TRUE(run(here, ctx).has_value());
  CommandLine missing = parsed({"--env", "missing.dme", "greet-here"}, TABLE);
  CommandResult not_loaded = run(missing, ctx);
  ASSERT_FALSE(not_loaded.has_value());
  EXPECT_EQ(not_loaded.error().status, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"greet world loaded"}));
}

TEST(Subcommands, TheTableNamesEachSubcommandOnce) {
  std::set<std::string_view> names;
  for (const SubcommandEntry& row : SUBCOMMANDS) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_NE(row.name, "help") << "help is declared beside the table";
    EXPECT_NE(row.declare, nullptr) << row.name;
    EXPECT_NE(row.run, nullptr) << row.name;
  }
  // Only the subcommands that render load the environment and read maps while it loads, and only
  // render-many reads a request before it.
  for (const SubcommandEntry& row : SUBCOMMANDS) {
    const bool renders = row.name == "minimap" || row.name == "render-many";
    EXPECT_EQ(row.needs_environment, renders) << row.name;
    EXPECT_EQ(row.maps_to_read != nullptr, renders) << row.name;
    EXPECT_EQ(row.read_input != nullptr, row.name == "render-many") << row.name;
  }
}

}  // namespace
}  // namespace tessmap
