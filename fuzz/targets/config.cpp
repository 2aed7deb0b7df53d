// The config target: the bytes as the text of a configuration file.

#include "quillet/config/config.hpp"

#include <array>
#include <string_view>

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"
#include "support/debug_form.hpp"
#include "support/utf8.hpp"

namespace fuzz::targets {

namespace {

constexpr auto TOML_DICTIONARY = std::to_array<std::string_view>({"[display]\n",
                                                                  "error_level",
                                                                  "[diagnostics]\n",
                                                                  "[code_standards]\n",
                                                                  "disallow_relative_proc_definitions",
                                                                  "disallow_relative_type_definitions",
                                                                  "[map_renderer]\n",
                                                                  "render_passes",
                                                                  "fancy_layers",
                                                                  "hide_invisible",
                                                                  "[folium]\n",
                                                                  "index_file",
                                                                  "module_directories",
                                                                  "use_typepath_names",
                                                                  "[palaver]\n",
                                                                  "lintwell",
                                                                  "[debugger]\n",
                                                                  "engine",
                                                                  "environment",
                                                                  "\"error\"",
                                                                  "\"warning\"",
                                                                  "\"info\"",
                                                                  "\"hint\"",
                                                                  "\"disabled\"",
                                                                  "\"extools\"",
                                                                  "\"auxtools\"",
                                                                  "true",
                                                                  "false",
                                                                  "[[",
                                                                  "]]",
                                                                  " = ",
                                                                  "{",
                                                                  "}",
                                                                  "\"\"\"",
                                                                  "'''",
                                                                  ".",
                                                                  "1979-05-27T07:32:00Z",
                                                                  "07:32:00",
                                                                  "inf",
                                                                  "nan",
                                                                  "0x",
                                                                  "1e1000",
                                                                  "\\u0000",
                                                                  "\\U0010FFFF",
                                                                  "[a.b.c]\n",
                                                                  "\xEF\xBB\xBF"});

// Nothing is compared here: an input fails the target by crashing or tripping a check inside the
// called code. Empty input is valid UTF-8 and goes on to the reader as an empty configuration
// text.
void run_config(std::string_view data) {
  // As the file reader does: text that is not UTF-8 never reaches the TOML reader.
  if (!support::utf8::is_valid(data)) return;
  // One byte order mark is taken off, after the validity check has seen the whole input. The six
  // bytes EF BB BF 'a' '=' '1' leave three for the reader, while a second mark directly behind the
  // first would stay in the text. Input shorter than three bytes cannot match, so remove_prefix
  // never runs past the end. The view is a local copy, and the caller's bytes stay as they are.
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  auto config = quillet::config::Config::read_text(data);
  // Both outcomes are turned into text and dropped, so the printers run on whatever the reader
  // accepts and the error text on whatever it refuses. A configuration that parses but cannot be
  // printed is thus found too.
  if (config) {
    (void)quillet::config::canonical_text(*config);
    (void)support::debug::to_debug(*config);
  } else {
    (void)config.error().text();
  }
}

// Limits the seed directory to TOML files, as DM_SUFFIXES does for DM source.
constexpr std::array<std::string_view, 1> TOML_SUFFIXES{".toml"};

// The configuration reader's test files.
constexpr std::array<SeedSource, 1> SEEDS{{{SeedSource::Kind::Files, "quillet/config/testdata/config", TOML_SUFFIXES}}};

}  // namespace

// The table in fuzz/registry.cpp holds this row's address, and constinit makes the build fail if a
// field ever needs code run at start-up. The extern declaration in fuzz/registry.hpp gives the
// const object external linkage; without that include it would be local to its file and the table
// would not link.
constinit const Target CONFIG{
    .name = "config",
    .description = "Config::read_text over the bytes",
    .setup = no_setup,
    .run = run_config,
    .dictionary = TOML_DICTIONARY,
    .max_len = 4096,
    .seeds = SEEDS,
};

}  // namespace fuzz::targets
