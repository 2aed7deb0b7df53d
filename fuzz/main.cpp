// tessmap-fuzz: the fuzz targets of the front end and the map reader, and the command that runs them.
//
//   tessmap-fuzz TARGET campaign OUT_DIR [--seconds N] [--seeds PATH]... [--seed-lines FILE]...
//                                [--max-len N] [--timeout-ms N] [--stack-kib N] [--rng-seed N]
//   tessmap-fuzz TARGET reduce INPUT [OUTPUT] [--timeout-ms N] [--stack-kib N]
//   tessmap-fuzz TARGET run FILE... [--stack-kib N]

#include <fmt/format.h>
#include <oneapi/tbb/task_arena.h>
#include <pthread.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/engine.hpp"
#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/config/config.hpp"
#include "quillet/dump/modes.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/folder/constants_fold.hpp"
#include "quillet/lexer/lexer.hpp"
#include "support/debug_form.hpp"
#include "support/utf8.hpp"
#include "tessmap-cli/options.hpp"
#include "tessmap-cli/render_many_request.hpp"
#include "tessmap/deflate.hpp"
#include "tessmap/dmm.hpp"
// --- Icon targets (dmi, png): includes ---
#include <unistd.h>

#include "quillet/dmi/dmi.hpp"
#include "tessmap/icon_cache.hpp"
// --- end of icon targets: includes ---

namespace fuzz {

namespace {

using quillet::error::Location;

// --- Dictionaries ---

constexpr auto DM_WORDS = std::to_array<std::string_view>({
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

constexpr auto DM_DICTIONARY = [] {
  std::array<std::string_view, DM_WORDS.size() + quillet::lexer::PUNCTUATION_TABLE.size()> out{};
  std::size_t i = 0;
  for (std::string_view w : DM_WORDS) out[i++] = w;
  for (const auto& p : quillet::lexer::PUNCTUATION_TABLE) out[i++] = p.text;
  return out;
}();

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

// --- Map values: evaluate_str ---

// Where a map value's first byte stands: the top of a file, and a place next to the largest line
// and column a location holds, where counting must saturate.
constexpr std::array<Location, 2> EVAL_LOCATIONS{Location{1, 1, 1}, Location{1, 0xFFFFFFFEu, 0xFFFE}};

std::string eval_text(Location location, std::string_view data) {
  quillet::constants::FoldResult r = quillet::constants::evaluate_str(location, data);
  if (!r) return r.error().to_string();
  return fmt::format("{}\n{}", *r, support::debug::to_debug(*r));
}

void no_setup() {}

void run_eval(std::string_view data) {
  for (Location l : EVAL_LOCATIONS) (void)eval_text(l, data);
}

// The same text folded on several threads at once must give the same result on each: map values
// are evaluated in parallel, so shared mutable state would show as a race or a mismatch here.
constexpr int EVAL_THREADS = 8;

struct ThreadedEval {
  std::barrier<> start{EVAL_THREADS + 1};
  std::barrier<> done{EVAL_THREADS + 1};
  std::string_view data;
  std::array<std::string, EVAL_THREADS> results;
};

std::unique_ptr<ThreadedEval> threaded;

void setup_threads() {
  threaded = std::make_unique<ThreadedEval>();
  for (int i = 0; i < EVAL_THREADS; ++i) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, input_stack_size());
    pthread_t thread;
    auto worker = [](void* arg) -> void* {
      auto slot = reinterpret_cast<std::intptr_t>(arg);
      for (;;) {
        threaded->start.arrive_and_wait();
        threaded->results[static_cast<std::size_t>(slot)] = eval_text(EVAL_LOCATIONS[0], threaded->data);
        threaded->done.arrive_and_wait();
      }
      return nullptr;
    };
    pthread_create(&thread, &attr, worker, reinterpret_cast<void*>(static_cast<std::intptr_t>(i)));
    pthread_detach(thread);
    pthread_attr_destroy(&attr);
  }
}

void run_eval_threads(std::string_view data) {
  threaded->data = data;
  threaded->start.arrive_and_wait();
  threaded->done.arrive_and_wait();
  for (const std::string& r : threaded->results) {
    if (r != threaded->results[0]) {
      fmt::print(stderr, "threads disagree on one text:\n{}\n---\n{}\n", threaded->results[0], r);
      std::abort();
    }
  }
}

// --- A whole environment load ---

// Files that sit beside the fuzzed environment file, so that includes find something of every
// kind: code with macros, a file that may be included many times, a nested environment, a map
// and an interface file.
struct FixedFile {
  std::string_view path;
  std::string_view text;
};

constexpr std::array<FixedFile, 5> FIXED_FILES{{
    {"code/defines.dm",
     "#define FIXED_VALUE 7\n#define FIXED_MACRO(x, rest...) list(x, rest)\n/obj/fixed\n\tvar/value = FIXED_VALUE\n"
     "\tvar/list/items = FIXED_MACRO(1, 2, 3)\n\tvar/const/c = 3 << 2\n"},
    {"code/multiple.dm", "#pragma multiple\n/obj/multiple\n\tname = \"m[FIXED_VALUE]\"\n"},
    {"code/sub/nested.dme", "#include \"..\\defines.dm\"\n/datum/nested\n\tparent_type = /obj/fixed\n"},
    {"maps/map.dmm", "\"a\" = (/turf)\n(1,1,1) = {\"\na\n\"}\n"},
    {"interface/skin.dmf", "macro \"default\"\n"},
}};

void setup_load() {
  for (const FixedFile& f : FIXED_FILES) {
    std::filesystem::path p = scratch_dir() / f.path;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream(p, std::ios::binary) << f.text;
  }
}

// The bytes as the environment file beside the fixed files.
std::filesystem::path write_environment(std::string_view data) {
  std::filesystem::path env = scratch_dir() / "env.dme";
  std::ofstream(env, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
  return env;
}

// Every diagnostic kept, in both its forms.
std::string diagnostics_text(const quillet::error::Context& context) {
  std::string out;
  for (const quillet::error::DMError& e : context.errors()) {
    out += quillet::error::format_diagnostic(e, context, true);
    out += e.to_string();
  }
  return out;
}

void format_diagnostics(const quillet::error::Context& context) { (void)diagnostics_text(context); }

// Loads the bytes as the environment file; gives the tree's text, the diagnostics in order and the
// files registered.
std::string load_bytes(std::string_view data) {
  std::filesystem::path env = write_environment(data);
  quillet::error::Context context;
  auto tree = quillet::load_environment(context, env);
  std::string out = tree ? quillet::dump::load_text(context, *tree, true, true) : tree.error().to_string();
  out += diagnostics_text(context);
  for (std::size_t id = 1; id <= context.file_list().size(); ++id)
    out += context.file_path(static_cast<quillet::error::FileId>(id)).string() + "\n";
  return out;
}

void run_load(std::string_view data) { (void)load_bytes(data); }

// The same load with the stages reading in the parser's thread (a pool of one) and on a thread of
// their own (a larger pool): what they make must not differ in a byte.
void run_load_stages(std::string_view data) {
  std::string alone;
  std::string beside;
  tbb::task_arena(1).execute([&] { alone = load_bytes(data); });
  tbb::task_arena(4).execute([&] { beside = load_bytes(data); });
  if (alone != beside) {
    fmt::print(stderr, "the stages on their own thread load otherwise:\n{}\n---\n{}\n", alone, beside);
    std::abort();
  }
}

// --- The same environment preprocessed and parsed with an annotation tree ---

// Every hook of the preprocessor and the parser records, and every annotation is printed.
void run_annotate(std::string_view data) {
  std::filesystem::path env = write_environment(data);
  quillet::error::Context context;
  (void)quillet::dump::annotate_text(context, env);
  format_diagnostics(context);
}

// --- A whole environment parsed in proc-body mode ---

// The same files as the load target, parsed with every proc body read into statements and the
// result printed as `quillet-dump parse --proc-bodies` prints it.
void run_bodies(std::string_view data) {
  // A failed body adds a line to standard error, the child's log in a campaign: it is emptied
  // before each input, as for the icon targets.
  if (::ftruncate(STDERR_FILENO, 0) == 0) ::lseek(STDERR_FILENO, 0, SEEK_SET);
  std::filesystem::path env = write_environment(data);
  quillet::error::Context context;
  (void)quillet::dump::parse_text(context, env, {.parse_proc_bodies = true});
  format_diagnostics(context);
}

// --- The configuration reader ---

void run_config(std::string_view data) {
  // As the file reader does: text that is not UTF-8 never reaches the TOML reader.
  if (!support::utf8::is_valid(data)) return;
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  auto config = quillet::config::Config::read_text(data);
  if (config) {
    (void)quillet::config::canonical_text(*config);
    (void)support::debug::to_debug(*config);
  } else {
    (void)config.error().text();
  }
}

// --- The lexer, and one expression parsed ---

void run_lex(std::string_view data) {
  quillet::error::Context context;
  quillet::lexer::Lexer lexer(context, 1, std::string(data));
  std::string out;
  while (std::optional<quillet::lexer::LocatedToken> t = lexer.next()) {
    out += support::debug::to_debug(t->token);
    quillet::lexer::write_text(out, t->token);
    if (out.size() > 4096) out.clear();
  }
}

void run_expr(std::string_view data) { (void)quillet::dump::expr_text(data); }

// --- The map reader ---

constexpr auto DMM_DICTIONARY = std::to_array<std::string_view>({
    "\"aa\" = (",
    "\"a\" = (",
    "\"aaa\" = (",
    "\"\" = (",
    "\"ymo\"",
    "\"ymp\"",
    "aymq",
    "/turf",
    "/turf/floor",
    "/obj",
    "/obj/item",
    "/area",
    "{",
    "}",
    "(",
    ")",
    ",",
    "=",
    " = ",
    ";",
    "; ",
    "(1,1,1) = {\"",
    "(1,1,2) = {\"",
    "(2,1,1) = {\"",
    "(0,0,0)",
    "(1,1)",
    "\n\"}",
    "\"}",
    "\n",
    "\r\n",
    "\t",
    "//",
    "/\t/",
    "dir = 4; ",
    "pixel_x = -8; ",
    "name = \"a \\\"b\\\"\"",
    "\"\\\\\"",
    "\"http://x\"",
    "list(",
    "list(\"a\",\"b\")",
    "list(\"a\" = 1)",
    "icon = 'a.dmi'",
    "null",
    "new /obj()",
    "rgb(",
    "0",
    "1",
    "9",
    "255",
    "4096",
    "65535",
    "65536",
    "99999999999999999999",
    "\xA0",
    "\x85",
    "\xEF\xBB\xBF",
});

void run_dmm(std::string_view data) {
  auto map = tessmap::dmm::read::parse_map(data);
  if (!map) {
    (void)map.error().text();
    return;
  }
  const tessmap::dmm::MapSize size = map->size();
  if (map->grid.data().size() != std::size_t{size.x} * size.y * size.z) std::abort();
  std::string out;
  for (const auto& [key, prefabs] : map->dictionary) {
    out += tessmap::dmm::key_text(tessmap::dmm::FormatKey{key, map->key_length});
    for (const tessmap::dmm::Prefab& p : prefabs) {
      out += p.path;
      for (const auto& [name, value] : p.vars) {
        out += name;
        out += quillet::constants::dm_text(value);
      }
    }
    if (out.size() > 4096) out.clear();
  }
  // Every grid key was read as key_length letters, so each has a text of that width.
  for (std::uint32_t z = 0; z < size.z; ++z) {
    const tessmap::dmm::LevelView level = map->level(z);
    for (std::uint32_t y = 0; y < level.rows(); ++y) {
      for (std::uint32_t x = 0; x < level.cols(); ++x) {
        out += tessmap::dmm::key_text(tessmap::dmm::FormatKey{level.at(y, x), map->key_length});
        if (out.size() > 4096) out.clear();
      }
    }
  }
}

// --- The command line ---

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
  std::variant<tessmap::Opt, tessmap::ParseExit> parsed = tessmap::parse_command_line(args);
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
  const tessmap::Opt& opt = std::get<tessmap::Opt>(parsed);
  if (const auto* m = std::get_if<tessmap::Minimap>(&opt.command)) {
    if (m->min) (void)m->min->to_string();
    if (m->max) (void)m->max->to_string();
  }
}

// --- Icon targets (dmi, png) ---

constexpr auto DMI_DICTIONARY = std::to_array<std::string_view>({
    "# BEGIN DMI\n",
    "version = 4.0\n",
    "# END DMI\n",
    "\r\n",
    "\n",
    "\t",
    " = ",
    "width = ",
    "height = ",
    "state = \"",
    "\"\n",
    "dirs = ",
    "frames = ",
    "delay = ",
    "loop = ",
    "rewind = ",
    "movement = ",
    "hotspot = ",
    "1,1,1",
    "0.5,2",
    "1e39",
    "nan",
    "inf",
    "+",
    "4294967295",
    "4294967296",
    "18446744073709551615",
    "255",
    "256",
    "\xE3\x80\x80",
    "\xC2\xA0",
    "\xC3\xA9",
    "\\",
    "\"\"",
});

// A rectangle that `inside` accepts must really lie in the sheet, and one that it refuses must
// not be a frame the sheet holds: frame_rect's 64-bit saturating arithmetic against the check.
void check_rect(const quillet::dmi::Metadata& m, std::uint64_t index, std::uint32_t sheet_width) {
  constexpr std::uint32_t ROWS = 64;
  const std::uint64_t tall = std::uint64_t{m.height} * ROWS;
  const auto sheet_height = static_cast<std::uint32_t>(std::min<std::uint64_t>(tall, 0xFFFFFFFFu));
  quillet::dmi::Rect r = m.frame_rect(index, sheet_width);
  const std::uint64_t per_row = m.width == 0 ? 0 : sheet_width / m.width;
  const bool held =
      per_row != 0 && index / per_row < sheet_height / std::max<std::uint32_t>(m.height, 1) && m.height != 0;
  const bool inside = r.inside(sheet_width, sheet_height);
  if (inside && (r.x + r.width > sheet_width || r.y + r.height > sheet_height)) {
    fmt::print(stderr, "frame {} of a {} x {} sheet leaves it: ({}, {}) {} x {}\n", index, sheet_width, sheet_height,
               r.x, r.y, r.width, r.height);
    std::abort();
  }
  if (held && !inside) {
    fmt::print(stderr, "frame {} of a {} x {} sheet is held but refused: ({}, {})\n", index, sheet_width, sheet_height,
               r.x, r.y);
    std::abort();
  }
}

void run_dmi(std::string_view data) {
  auto m = quillet::dmi::parse_metadata(data);
  if (!m) {
    (void)m.error().text();
    return;
  }
  constexpr std::uint32_t SHEET_WIDTHS[] = {0, 1, 31, 32, 33, 100, 4096, 0xFFFFFFFFu};
  for (const quillet::dmi::State& state : m->states) {
    const quillet::dmi::State* first = m->state_by_name(state.name);
    if (first == nullptr || first->name != state.name || first->occurrence != 0) {
      fmt::print(stderr, "state_by_name misses a state\n");
      std::abort();
    }
    for (unsigned dir = 0; dir < 256; ++dir) {
      std::uint64_t index = state.index_of_dir(static_cast<std::uint8_t>(dir));
      if (index < state.offset) std::abort();
      for (std::uint32_t w : SHEET_WIDTHS) check_rect(*m, index, w);
    }
  }
  for (std::uint64_t index : {std::uint64_t{0}, std::uint64_t{5}, ~std::uint64_t{0}}) {
    for (std::uint32_t w : SHEET_WIDTHS) check_rect(*m, index, w);
  }
  (void)m->state_by_name("");
}

constexpr auto PNG_DICTIONARY = std::to_array<std::string_view>({
    "\x89PNG\r\n\x1a\n",
    "IHDR",
    "IDAT",
    "IEND",
    "PLTE",
    "tRNS",
    "tEXt",
    "zTXt",
    "iTXt",
    "gAMA",
    "sRGB",
    "iCCP",
    "Description",
    std::string_view("Description\0", 12),
    "# BEGIN DMI\nversion = 4.0\n",
    "state = \"a\"\n",
    std::string_view("\0\0\0\0", 4),
    "\xff\xff\xff\xff",
    std::string_view("\x08\x06\0\0\0", 5),
    std::string_view("\x08\x03\0\0\x01", 5),
    "\x78\x9c",
    "\x78\x01",
});

// The sheet limit of the png target: room for a 1024 x 1024 sheet, so that every input decodes in
// milliseconds; the decoder's paths are the same as under the real limit.
constexpr std::uint64_t FUZZ_SHEET_BYTES = std::uint64_t{4} << 20;

// Rewrites the CRC of every whole chunk, so that mutations reach the decoder past the CRC check.
std::string with_fixed_crcs(std::string_view data) {
  std::string out(data);
  std::size_t at = 8;
  while (out.size() >= at + 12) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(out[i])); };
    std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (length > out.size() - at - 12) break;
    std::uint32_t crc = 0;
    std::string_view typed(out.data() + at + 4, length + 4);
    // The table-free CRC-32 of PNG, so that the target needs nothing from zlib.
    crc = ~crc;
    for (char c : typed) {
      crc ^= static_cast<unsigned char>(c);
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    for (int k = 0; k < 4; ++k) out[at + 8 + length + k] = static_cast<char>(crc >> (24 - 8 * k));
    at += 12 + length;
  }
  return out;
}

void run_png(std::string_view data) {
  // Each failed load is reported on standard error, which in a campaign is the child's log: it is
  // emptied before each input, so that it holds the current input's messages and a crash report
  // instead of growing by a line per input. (Nothing happens when standard error is a terminal.)
  if (::ftruncate(STDERR_FILENO, 0) == 0) ::lseek(STDERR_FILENO, 0, SEEK_SET);
  std::filesystem::path path = scratch_dir() / "icon.dmi";
  std::string bytes = with_fixed_crcs(data);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::shared_ptr<const tessmap::dmi::IconFile> icon = tessmap::icon_cache::load(path, FUZZ_SHEET_BYTES);
  if (!icon) return;
  const tessmap::image::Image& image = icon->image;
  if (image.rgba.size() != tessmap::image::Image::byte_size(image.width, image.height)) std::abort();
  unsigned sum = 0;
  for (std::uint8_t b : image.rgba) sum += b;
  for (const quillet::dmi::State& state : icon->metadata.states) {
    quillet::dmi::Rect r = icon->metadata.frame_rect(state.index_of_dir(2), image.width);
    if (r.width == 0 || !r.inside(image.width, image.height)) continue;
    // The renderer reads the frame's rows this way; ASan sees any byte outside the sheet.
    for (std::uint32_t y = 0; y < r.height; ++y) {
      sum += image.row(static_cast<std::uint32_t>(r.y + y))[(r.x + r.width) * 4 - 1];
    }
  }
  volatile unsigned sink = sum;
  (void)sink;
}

// --- end of icon targets ---

// --- The render-many request ---

constexpr auto REQUEST_DICTIONARY = std::to_array<std::string_view>({
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "null",
    "true",
    "false",
    "\"output_directory\": ",
    "\"files\": ",
    "\"enable\": ",
    "\"disable\": ",
    "\"path\": ",
    "\"chunks\": ",
    "\"z\": ",
    "\"min_x\": ",
    "\"min_y\": ",
    "\"max_x\": ",
    "\"max_y\": ",
    "\"out\"",
    "\"a.dmm\"",
    "0",
    "1",
    "-1",
    "-0",
    "1.0",
    "1e2",
    "4294967297",
    "18446744073709551615",
    "18446744073709551616",
    "\\u00e9",
    "\\ud800",
    "\\ud83d\\ude00",
    "\\n",
    "\n",
    " ",
});

// The bytes as a request, then every chunk checked against maps of a few sizes, as the command
// checks them once a file's map has loaded.
void run_request(std::string_view data) {
  auto request = tessmap::parse_render_many_request(data);
  if (!request) return;
  constexpr std::array<tessmap::dmm::MapSize, 3> SIZES{{{255, 255, 3}, {1, 1, 1}, {65535, 256, 2}}};
  for (const tessmap::RenderManyFile& file : request->files) {
    if (!file.chunks) continue;
    for (const tessmap::RenderManyChunk& chunk : *file.chunks) {
      (void)chunk.debug_text();
      for (const tessmap::dmm::MapSize& size : SIZES) {
        auto bounds = tessmap::chunk_bounds(chunk, size);
        if (bounds && (bounds->min.x > bounds->max.x || bounds->max.x >= size.x || bounds->max.y >= size.y ||
                       bounds->level >= size.z)) {
          std::abort();
        }
      }
    }
  }
}

// --- The PNG writer's deflater ---

// The bytes compressed by our deflater in pieces (the first byte says where to cut them), as the
// PNG writer compresses its bands with one compressor a thread, then inflated by zlib: any input
// must come back whole, from pieces that follow one another as one stream.
void run_deflate(std::string_view data) {
  if (data.empty()) return;
  const std::size_t pieces = 1 + static_cast<unsigned char>(data[0]) % 5;
  const auto input = std::span(reinterpret_cast<const std::uint8_t*>(data.data()) + 1, data.size() - 1);
  static tessmap::deflate::Compressor compressor;
  std::vector<std::uint8_t> stream;
  std::size_t start = 0;
  for (std::size_t k = 1; k <= pieces; ++k) {
    const std::size_t end = k == pieces ? input.size() : input.size() * k / pieces;
    compressor.compress(input.first(end), start, k == pieces, stream);
    start = end;
  }
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) std::abort();
  std::vector<std::uint8_t> out(input.size() + 1);
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  const std::size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  if (r != Z_STREAM_END || z.avail_in != 0 || produced != input.size() ||
      !std::equal(input.begin(), input.end(), out.begin())) {
    std::abort();
  }
}

constexpr auto DEFLATE_DICTIONARY = std::to_array<std::string_view>({
    std::string_view("\0\0\0\0", 4),
    "\xff\xff\xff\xff",
    "\x10\x20\x30\xff",
    "abcdabcdabcd",
});

constexpr std::array TARGETS{
    Target{"eval", "evaluate_str over the bytes as a map value", no_setup, run_eval, DM_DICTIONARY, 4096},
    Target{"eval-threads", "evaluate_str on 8 threads at once, results compared", setup_threads, run_eval_threads,
           DM_DICTIONARY, 4096},
    Target{"load", "the bytes as an environment file, loaded whole beside fixed included files", setup_load, run_load,
           DM_DICTIONARY, 8192},
    Target{"annotate", "the load target's environment preprocessed and parsed into an annotation tree", setup_load,
           run_annotate, DM_DICTIONARY, 8192},
    Target{"bodies", "the bytes as an environment file beside the same files, parsed with proc bodies read", setup_load,
           run_bodies, DM_DICTIONARY, 8192},
    Target{"load-stages", "the load on a pool of one and on a pool of four, everything it makes compared", setup_load,
           run_load_stages, DM_DICTIONARY, 8192},
    Target{"config", "Config::read_text over the bytes", no_setup, run_config, TOML_DICTIONARY, 4096},
    Target{"lex", "the lexer alone over the bytes as one file", no_setup, run_lex, DM_DICTIONARY, 8192},
    Target{"expr", "one expression parsed from the bytes (quillet-dump expr)", no_setup, run_expr, DM_DICTIONARY, 4096},
    Target{"dmm", "the bytes as a .dmm map file through the map reader", no_setup, run_dmm, DMM_DICTIONARY, 8192},
    Target{"cli", "the bytes as the tool's arguments, split at line feeds (or blanks)", no_setup, run_cli,
           CLI_DICTIONARY, 1024},
    Target{"request", "the bytes as a render-many request, its chunks checked against a few map sizes", no_setup,
           run_request, REQUEST_DICTIONARY, 4096},
    // --- Icon targets (dmi, png) ---
    Target{"dmi", "parse_metadata over the bytes, then every state's lookups and frame rectangles", no_setup, run_dmi,
           DMI_DICTIONARY, 4096},
    Target{"png", "the bytes (chunk CRCs fixed) as an icon file through icon_cache::load", no_setup, run_png,
           PNG_DICTIONARY, 16384},
    // --- end of icon targets ---
    Target{"deflate", "the bytes deflated in pieces by the PNG writer's deflater, inflated by zlib and compared",
           no_setup, run_deflate, DEFLATE_DICTIONARY, 65536},
};

int usage() {
  std::string text =
      "usage: tessmap-fuzz TARGET campaign OUT_DIR [--seconds N] [--seeds PATH]... [--seed-lines FILE]...\n"
      "                           [--max-len N] [--timeout-ms N] [--stack-kib N] [--rng-seed N]\n"
      "       tessmap-fuzz TARGET reduce INPUT [OUTPUT] [--timeout-ms N] [--stack-kib N]\n"
      "       tessmap-fuzz TARGET run FILE... [--stack-kib N]\n"
      "targets:\n";
  for (const Target& t : TARGETS) text += fmt::format("  {:<14}{}\n", t.name, t.description);
  std::fputs(text.c_str(), stderr);
  return 2;
}

template <class T>
bool parse_number(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

}  // namespace fuzz

int main(int argc, char** argv) {
  using namespace fuzz;
  if (argc < 4) return usage();
  auto target = std::find_if(TARGETS.begin(), TARGETS.end(), [&](const Target& t) { return t.name == argv[1]; });
  if (target == TARGETS.end()) return usage();
  std::string_view mode = argv[2];
  std::vector<std::filesystem::path> positional;
  CampaignOptions options;
  for (int i = 3; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool has_value = i + 1 < argc;
    std::string_view value = has_value ? argv[i + 1] : "";
    bool ok = true;
    if (arg == "--seconds" && has_value) {
      ok = parse_number(value, options.seconds);
    } else if (arg == "--seeds" && has_value) {
      options.seed_files.emplace_back(value);
    } else if (arg == "--seed-lines" && has_value) {
      options.seed_lines.emplace_back(value);
    } else if (arg == "--max-len" && has_value) {
      ok = parse_number(value, options.max_len);
    } else if (arg == "--timeout-ms" && has_value) {
      ok = parse_number(value, options.limits.timeout_ms);
    } else if (arg == "--stack-kib" && has_value) {
      ok = parse_number(value, options.limits.stack_kib);
    } else if (arg == "--rng-seed" && has_value) {
      ok = parse_number(value, options.rng_seed);
    } else if (arg.starts_with("--")) {
      return usage();
    } else {
      positional.emplace_back(arg);
      continue;
    }
    if (!ok) return usage();
    ++i;
  }
  if (mode == "campaign" && positional.size() == 1) {
    options.out_dir = positional[0];
    return run_campaign(*target, options);
  }
  if (mode == "reduce" && (positional.size() == 1 || positional.size() == 2)) {
    std::filesystem::path out =
        positional.size() == 2 ? positional[1] : std::filesystem::path(positional[0].string() + ".min");
    return reduce(*target, positional[0], out, options.limits);
  }
  if (mode == "run" && !positional.empty()) return run_files(*target, positional, options.limits);
  return usage();
}
