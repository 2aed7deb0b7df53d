#pragma once

// What several fuzz targets share: the DM dictionary, the map-value evaluation of the eval targets,
// the environment file and the fixed files beside it of the load targets, and the diagnostics'
// text.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/engine.hpp"
#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/lexer/lexer.hpp"

namespace fuzz::targets {

using quillet::error::Location;

/// Words of DM source (directives, keywords, built-in names, literals, the fixed files' names)
/// that the DM targets' mutator inserts whole, before the punctuation.
inline constexpr auto DM_WORDS = std::to_array<std::string_view>({
    // directives and predefined names
    "#define ",
    "#undef ",
    "#if ",
    "#ifdef ",
    "#ifndef ",
    "#elif ",
    "#else",
    "#endif",
    "#include ",
    "#error ",
    "#warn ",
    "#pragma multiple",
    "#pragma ",
    "defined(",
    "__FILE__",
    "__LINE__",
    "__MAIN__",
    "__VA_ARGS__",
    "...",
    "#x",
    "a##b",
    "DEBUG",
    "EXCEPTION(",
    "ASSERT(",
    "FILE_DIR",
    // the fixed files of the environment target
    "#include \"code/defines.dm\"\n",
    "#include \"code\\multiple.dm\"\n",
    "#include \"code/sub/nested.dme\"\n",
    "#include \"maps/map.dmm\"\n",
    "#include \"interface/skin.dmf\"\n",
    "#include \"env.dme\"\n",
    "#include \"missing.dm\"\n",
    "FIXED_VALUE",
    "FIXED_MACRO(",
    "/obj/fixed",
    "/obj/multiple",
    // keywords and common names
    "var/",
    "proc/",
    "verb/",
    "global/",
    "static/",
    "const/",
    "tmp/",
    "final/",
    "list/",
    "new",
    "list(",
    "null",
    "as ",
    " in ",
    " to ",
    " step ",
    "if(",
    "else",
    "for(",
    "while(",
    "do",
    "return",
    "spawn(",
    "switch(",
    "del(",
    "set ",
    "call(",
    "sleep(",
    "break",
    "continue",
    "goto",
    "try",
    "catch",
    "throw",
    "input(",
    "locate(",
    "pick(",
    "istype(",
    "nameof(",
    "CRASH(",
    "label: ",
    "var/tmp/",
    "Vantrel_private/",
    " as mob",
    "fexists(",
    "rgb(",
    "icon(",
    "sound(",
    "matrix(",
    "newlist(",
    "filter(",
    "file(",
    "generator(",
    "text(",
    "sin(",
    "cos(",
    "arcsin(",
    "arccos(",
    "parent_type",
    "type",
    "src",
    "usr",
    "world",
    "..()",
    "/obj",
    "/mob",
    "/turf",
    "/area",
    "/datum",
    "/atom",
    "/atom/movable",
    "/world",
    "/client",
    "/list",
    "/image",
    "/icon",
    "/sound",
    "/savefile",
    "/regex",
    "/matrix",
    "icon_state",
    "icon",
    "layer",
    "dir",
    "name",
    "desc",
    "tag",
    "space=",
    "a=",
    "alpha=",
    "r=",
    "g=",
    "b=",
    "h=",
    "s=",
    "v=",
    "l=",
    "y=",
    "c=",
    "COLORSPACE_HSV",
    "::",
    "?.",
    "?:",
    "?[",
    ".proc/",
    ":proc/",
    // literals and layout
    "{\"",
    "\"}",
    "@\"",
    "@{\"",
    "@(END)",
    "'a.dmi'",
    "\"[",
    "]\"",
    "/*",
    "*/",
    "//",
    "///",
    "//!",
    "/**",
    "/*!",
    "\\\n",
    "\r\n",
    "\n\t",
    "\n    ",
    "\xEF\xBB\xBF",
});

/// The dictionary of every target that reads DM source: the words above and every punctuation.
inline constexpr auto DM_DICTIONARY = [] {
  std::array<std::string_view, DM_WORDS.size() + quillet::lexer::PUNCTUATION_TABLE.size()> out{};
  std::size_t i = 0;
  for (std::string_view w : DM_WORDS) out[i++] = w;
  for (const auto& p : quillet::lexer::PUNCTUATION_TABLE) out[i++] = p.text;
  return out;
}();

/// The seeds of the targets that read map values or expressions: the texts of the evaluation's
/// and the expression parser's tests.
inline constexpr std::array<SeedSource, 2> VALUE_SEEDS{{
    {SeedSource::Kind::Lines, "quillet/folder/testdata/eval/cases.txt"},
    {SeedSource::Kind::Lines, "quillet/parser/testdata/expressions/cases.txt"},
}};

inline constexpr std::array<std::string_view, 2> DM_SUFFIXES{".dm", ".dme"};

/// The seeds of the targets that read DM source files: every code and environment file of the
/// front end's tests and of the demo game.
inline constexpr std::array<SeedSource, 2> SOURCE_SEEDS{{
    {SeedSource::Kind::Files, "quillet", DM_SUFFIXES},
    {SeedSource::Kind::Files, "demo", DM_SUFFIXES},
}};

/// The setup of a target that needs none.
void no_setup();

// Where a map value's first byte stands: the top of a file, and a place next to the largest line
// and column a location holds, where counting must saturate.
inline constexpr std::array<Location, 2> EVAL_LOCATIONS{Location{1, 1, 1}, Location{1, 0xFFFFFFFEu, 0xFFFE}};

/// The bytes folded as a map value at `location`: the value's DM text and debug text, or the error's.
std::string eval_text(Location location, std::string_view data);

/// Writes the fixed files that the load targets' environment file includes into the scratch
/// directory.
void setup_load();

/// Writes the bytes as the environment file beside the fixed files and gives its path.
std::filesystem::path write_environment(std::string_view data);

/// Every diagnostic kept, in both its forms.
std::string diagnostics_text(const quillet::error::Context& context);

/// Formats every diagnostic kept, for what formatting may reach.
void format_diagnostics(const quillet::error::Context& context);

/// Loads the bytes as the environment file; gives the tree's text, the diagnostics in order and
/// the files registered.
std::string load_bytes(std::string_view data);

/// Empties standard error when it is a file, as a campaign's child log is: targets whose inputs
/// write a line there on every failure call it first, so that the log holds the current input's
/// messages and a crash report instead of growing by a line per input. (Nothing happens when
/// standard error is a terminal or a pipe.)
void empty_log();

}  // namespace fuzz::targets
