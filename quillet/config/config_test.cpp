#include "quillet/config/config.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "quillet/base/context.hpp"
#include "quillet/config_load/config_load.hpp"
#include "testing/diagnostics.hpp"
#include "testing/golden.hpp"
#include "testing/scratch_dir.hpp"

namespace quillet::config {
namespace {

TEST(Config, Defaults) {
  Config c;
  EXPECT_FALSE(c.environment.has_value());
  EXPECT_EQ(c.display.error_level, WarningLevel::Unset);
  EXPECT_TRUE(c.diagnostics.empty());
  EXPECT_FALSE(c.code_standards.disallow_relative_proc_definitions);
  EXPECT_FALSE(c.code_standards.disallow_relative_type_definitions);
  EXPECT_FALSE(c.palaver.lintwell);
  EXPECT_FALSE(c.folium.use_typepath_names);
  EXPECT_FALSE(c.folium.index_file.has_value());
  EXPECT_TRUE(c.folium.module_directories.empty());
  EXPECT_EQ(c.debugger.engine, DebugEngine::Extools);
  EXPECT_TRUE(c.map_renderer.render_passes.empty());
  EXPECT_TRUE(c.map_renderer.fancy_layers.empty());
  EXPECT_TRUE(c.map_renderer.hide_invisible.empty());
  // The first four levels share their values with the severities.
  EXPECT_EQ(static_cast<int>(WarningLevel::Error), static_cast<int>(error::Severity::Error));
  EXPECT_EQ(static_cast<int>(WarningLevel::Hint), static_cast<int>(error::Severity::Hint));
  EXPECT_EQ(static_cast<int>(WarningLevel::Unset), 6);
}

using test_support::InFixtureDir;

// What loading makes of one fixture: the configuration in force, the environment file's id and
// every diagnostic as it is printed without colour.
std::string load_fixture(const std::string& name) {
  error::Context ctx;
  std::filesystem::path env = std::filesystem::path(name) / "env.dme";
  load_config(ctx, env);
  error::FileId id = ctx.file_list().register_file(env);
  std::string out = canonical_text(ctx.config());
  out += "environment: FileId(" + std::to_string(id) + ")\n";
  return test_support::with_diagnostics(std::move(out), ctx);
}

TEST(ConfigFile, Fixtures) {
  const auto root = test_support::source_dir() / "quillet/config/testdata/config";
  InFixtureDir in(root);
  test_support::expect_fixture_goldens(root, 31, load_fixture);
}

TEST(ConfigFile, EnvironmentGivenAsABareName) {
  // With no directory part the configuration is looked for in the current directory.
  InFixtureDir in(test_support::source_dir() / "quillet/config/testdata/config/palaver_missing");
  error::Context ctx;
  load_config(ctx, "env.dme");
  ASSERT_EQ(ctx.errors().size(), 1u);
  EXPECT_EQ(error::format_diagnostic(ctx.errors()[0], ctx, false),
            "Vantrel.toml, line 1, column 1:\n"
            "error: Error reading configuration file\n"
            "- missing field `lintwell` for key `palaver` at line 1 column 1\n\n");
  EXPECT_EQ(ctx.file_list().register_file("env.dme"), 2);
}

TEST(ConfigFile, NoDirectoryMeansNoConfiguration) {
  for (const char* env : {"", "/"}) {
    error::Context ctx;
    load_config(ctx, env);
    EXPECT_TRUE(ctx.errors().empty()) << env;
    EXPECT_EQ(ctx.file_list().size(), 0u) << env;
  }
}

TEST(ConfigFile, ReadText) {
  auto ok = Config::read_text("[diagnostics]\nmacro_redefined = \"off\"\n");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->diagnostics.at("macro_redefined"), WarningLevel::Disabled);

  auto bad = Config::read_text("[map_renderer.fancy_layers]\n\"/obj\" = \"x\"\n");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().text(),
            "invalid type: string \"x\", expected f32 for key `map_renderer.fancy_layers./obj` at line 2 column 10");
}

// Malformed files on which the TOML reader once asserted (a control character opening a table
// header) or ran into undefined behaviour (a character its whitespace test does not classify,
// where a key or value is read): each is an error like any other syntax error.
TEST(ConfigFile, HostileTextIsAnError) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {.text = "[\x01]\n",
       .error = "Error while parsing key: expected bare key starting character or string delimiter, saw '\\u0001' "
                "at line 1 column 2"},
      {.text = "[[\x7f]]\n",
       .error = "Error while parsing key: expected bare key starting character or string delimiter, saw '\\u007F' "
                "at line 1 column 3"},
      {.text = "\u00e9 = 1\n",
       .error = "Error while parsing root table: expected keys, tables, whitespace or comments, saw '\u00e9' at line 1 "
                "column 1"},
      {.text = "a = 1\u00e9\n",
       .error = "Error while parsing decimal integer: expected digit, saw '\u00e9' at line 1 column 6"},
      {.text = "[\u3001]\n",
       .error = "Error while parsing key: expected bare key starting character or string delimiter, saw '\u3001' at "
                "line 1 column 2"},
      {.text = "x = \ufe4f\n", .error = "Error while parsing value: could not determine value type at line 1 column 5"},
  };
  for (const Case& tc : cases) {
    auto r = Config::read_text(tc.text);
    ASSERT_FALSE(r.has_value()) << tc.text;
    EXPECT_EQ(r.error().text(), tc.error) << tc.text;
  }
}

// What a configuration names must be a regular file of a bounded size: a link to a device would
// be read for ever, a FIFO would block the load.
TEST(ConfigFile, OnlyARegularFileWithinTheLimitIsRead) {
  test_support::ScratchDir dir;
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.toml");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.toml").c_str(), 0600), 0);
  dir.write("large.toml", "# " + std::string(MAX_CONFIG_FILE_BYTES, 'x') + "\n");
  dir.write("at_limit.toml", "#" + std::string(MAX_CONFIG_FILE_BYTES - 2, 'x') + "\n");
  struct Case {
    const char* file;
    const char* error;
  };
  const Case cases[] = {
      {.file = "zero.toml", .error = "not a regular file"},
      {.file = "fifo.toml", .error = "not a regular file"},
      {.file = "large.toml", .error = "file larger than the limit of 1 MiB"},
      {.file = "at_limit.toml", .error = nullptr},
  };
  for (const Case& tc : cases) {
    auto r = Config::read_file(dir.path() / tc.file);
    if (tc.error == nullptr) {
      EXPECT_TRUE(r.has_value()) << tc.file;
      continue;
    }
    ASSERT_FALSE(r.has_value()) << tc.file;
    EXPECT_EQ(r.error().text(), tc.error) << tc.file;
  }
}

}  // namespace
}  // namespace quillet::config
