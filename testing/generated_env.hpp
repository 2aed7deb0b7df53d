#pragma once

// A generated environment of realistic shape for the front-end benchmarks: a few thousand code
// files, tens of megabytes, headers of macros used everywhere, nested includes, conditional
// blocks, comments, interpolated strings, types with vars and procs. The benchmarks write it to a
// temporary directory once per process and remove it at exit; `write_generated_env DIR` writes it
// where it is told, and the front end's tests load a small one to check the tree it makes.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "testing/scratch_dir.hpp"

namespace bench_env {

namespace fs = std::filesystem;

inline constexpr int FILES = 3000;
inline constexpr int HEADERS = 40;
inline constexpr int MACROS_PER_HEADER = 60;

/// What the generator writes beyond its default shape. The benchmarks and the tree goldens use
/// the defaults, so their environment stays byte for byte what it has been.
struct Options {
  /// Give every machine variant two more procs with bodies as game code writes them (if/else if
  /// chains, list and range loops, switch with ranges, spawn, try/catch, set lines, expressions
  /// across lines), for the parser's proc-body mode.
  bool proc_bodies = false;
};

inline void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

inline std::string header(int h) {
  std::string out = "// Constants and helpers, part " + std::to_string(h) + "\n";
  out += "#ifndef HEADER_" + std::to_string(h) + "\n#define HEADER_" + std::to_string(h) + "\n";
  for (int m = 0; m < MACROS_PER_HEADER; ++m) {
    std::string n = std::to_string(h) + "_" + std::to_string(m);
    out += "/// Flag " + n + " of the subsystem\n";
    out += "#define FLAG_" + n + " (1<<" + std::to_string(m % 24) + ")\n";
    out += "#define LAYER_" + n + " " + std::to_string(m) + "." + std::to_string(h % 10) + "\n";
  }
  out += "#define CLAMP_" + std::to_string(h) + "(x, lo, hi) min(max((x), (lo)), (hi))\n";
  out += "#define TOGGLE_" + std::to_string(h) + "(v, f) ((v) & (f) ? ((v) & ~(f)) : ((v) | (f)))\n";
  out += "#define LIST_" + std::to_string(h) + "(args...) list(args)\n";
  out += "#endif\n";
  return out;
}

// The two procs with bodies that Options::proc_bodies adds to a machine variant.
inline std::string proc_bodies(const std::string& type, const std::string& clamp, const std::string& flag) {
  std::string out;
  out += "/// Reacts to a tool or part used on the machine\n";
  out += type + "/proc/attack_by(obj/item/W, mob/user, params)\n";
  out += "\t. = ..()\n";
  out += "\tif(!istype(W) || !user)\n\t\treturn FALSE\n";
  out += "\telse if(istype(W, /obj/item/part))\n";
  out += "\t\tvar/obj/item/part/P = W\n";
  out += "\t\tif(P.wear >= 100)\n";
  out += "\t\t\tto_chat(user, \"<span class='warning'>[P] is worn out.</span>\")\n\t\t\treturn FALSE\n";
  out += "\t\tcomponents += P\n";
  out += "\telse if(W.name == \"cell\" && power_usage > 0)\n\t\tpower_usage = max(0, power_usage - 10)\n";
  out += "\telse\n\t\tto_chat(user, \"You poke [src] with [W].\")\n";
  out += "\tswitch(power_usage)\n";
  out += "\t\tif(0)\n\t\t\ticon_state = \"off\"\n";
  out += "\t\tif(1 to 500)\n\t\t\ticon_state = \"low\"\n";
  out += "\t\tif(501 to 2000, 2500)\n\t\t\ticon_state = \"mid\"\n";
  out += "\t\telse\n\t\t\ticon_state = \"high\"\n";
  out += "\tvar/list/reports = list()\n";
  out += "\tfor(var/obj/item/part/P in components)\n\t\treports += \"[P.name]: [P.wear]%\"\n";
  out += "\tfor(var/i = 1 to length(reports) step 2)\n\t\treports[i] = uppertext(reports[i])\n";
  out += "\tfor(var/key, value in list(\"wear\" = 1, \"heat\" = 2))\n\t\treports[key] = value\n";
  out += "\tvar/total = (power_usage * efficiency) + \\\n\t\t(length(components) * 10)\n";
  out += "\tvisible_message(\"<span class='notice'>[user] adjusts [src] ([total]).</span>\",\n";
  out += "\t\t\"<span class='notice'>You adjust [src].</span>\",\n\t\tvision_distance = 3)\n";
  out += "\tspawn(10)\n\t\tif(src && powered())\n\t\t\tflags |= " + flag + "\n\t\t\tupdate_icon()\n";
  out += "\ttry\n";
  out += "\t\tvar/amount = " + clamp + "(power_usage * efficiency, 0, 100)\n";
  out += "\t\tif(amount > 50 || (amount > 10 && !(flags & " + flag + ")))\n\t\t\tthrow EXCEPTION(\"overload\")\n";
  out += "\tcatch(var/exception/E)\n\t\tlog_world(\"[E.name] at [E.file]:[E.line]\")\n";
  out += "\treturn TRUE\n\n";
  out += type + "/verb/toggle_power()\n";
  out += "\tset name = \"Toggle Power\"\n\tset category = \"Object\"\n\tset src in view(1)\n";
  out += "\tvar/tries = 0\n";
  out += "\twhile(tries < 3 && !powered())\n\t\ttries++\n\t\tsleep(1)\n";
  out += "\tdo\n\t\ttries--\n\twhile(tries > 0)\n";
  out += "\tfor(var/mob/M in range(3, src))\n\t\tif(M.client)\n\t\t\tM << \"[src] clicks.\"\n";
  out += "\tpower_usage = power_usage ? 0 : 100\n\n";
  return out;
}

inline std::string code_file(int i, std::mt19937& rng, const Options& options = {}) {
  std::uniform_int_distribution<int> hdist(0, HEADERS - 1), mdist(0, MACROS_PER_HEADER - 1), small(0, 9);
  auto flag = [&] { return "FLAG_" + std::to_string(hdist(rng)) + "_" + std::to_string(mdist(rng)); };
  auto layer = [&] { return "LAYER_" + std::to_string(hdist(rng)) + "_" + std::to_string(mdist(rng)); };
  std::string out;
  out += "/* Generated module " + std::to_string(i) + ".\n * Types, their vars and procs.\n */\n";
  const std::string base = "/obj/machinery/module_" + std::to_string(i);
  for (int t = 0; t < 6; ++t) {
    const std::string type = base + "/variant_" + std::to_string(t);
    out += "/// A machine variant with its own settings\n";
    out += type + "\n";
    out += "\tname = \"machine variant " + std::to_string(t) + "\"\n";
    out += "\tdesc = \"It hums. Its serial plate has worn off.\"\n";
    out += "\ticon = 'icons/obj/machines/module_" + std::to_string(i % 50) + ".dmi'\n";
    out += "\ticon_state = \"state_" + std::to_string(small(rng)) + "\"\n";
    out += "\tlayer = " + layer() + "\n";
    out += "\tflags = " + flag() + " | " + flag() + " | " + flag() + "\n";
    out += "\tvar/power_usage = " + std::to_string(100 * small(rng)) + " // watts\n";
    out += "\tvar/list/components = LIST_" + std::to_string(hdist(rng)) + "(/obj/item/part, /obj/item/cell, 3)\n";
    out += "\tvar/efficiency = 0.75\n";
    out += "\n";
    out += "/// Runs one cycle\n";
    out += type + "/proc/process_cycle(delta_time, seconds_per_tick = 2)\n";
    out += "\tif(!powered())\n\t\treturn PROCESS_KILL\n";
    out += "\tvar/amount = CLAMP_" + std::to_string(hdist(rng)) + "(power_usage * delta_time, 0, 5000)\n";
    out += "\tflags = TOGGLE_" + std::to_string(hdist(rng)) + "(flags, " + flag() + ")\n";
    out += "\tfor(var/obj/item/part/P in components)\n";
    out += "\t\tP.wear += amount / (efficiency * 10)\n";
    out += "\t\tif(P.wear > 100)\n";
    out += "\t\t\tvisible_message(\"<span class='warning'>[src]'s [P.name] breaks!</span>\")\n";
    out += "\t\t\tqdel(P)\n";
    out += "\treturn amount\n\n";
    out += "#ifdef DEBUG_MACHINES\n" + type + "/verb/debug_dump()\n\tto_chat(usr, \"[json_encode(vars)]\")\n#endif\n\n";
    if (options.proc_bodies) {
      out += proc_bodies(type, "CLAMP_" + std::to_string(i % HEADERS), "FLAG_" + std::to_string(i % HEADERS) + "_1");
    }
  }
  return out;
}

/// What `write_environment` wrote: the environment file and the bytes of source written; and
/// the same modules in an environment without the macro headers, where every macro name is a
/// plain identifier (to tell expansion from the rest of the pipeline).
struct Written {
  fs::path env;
  std::size_t bytes = 0;
  fs::path plain_env;
  std::size_t plain_bytes = 0;
};

/// Writes the environment of `files` modules (and the macro headers) into `dir`. The modules are
/// drawn in order from one seeded generator, so a smaller environment holds the first modules of
/// a larger one unchanged.
inline Written write_environment(const fs::path& dir, int files = FILES, const Options& options = {}) {
  Written out;
  std::mt19937 rng(12345);
  std::string dme = "// Generated environment\n#define FILE_DIR .\n";
  std::string plain;
  for (int h = 0; h < HEADERS; ++h) {
    std::string text = header(h);
    out.bytes += text.size();
    write(dir / "code/__DEFINES" / ("defines_" + std::to_string(h) + ".dm"), text);
    dme += "#include \"code\\__DEFINES\\defines_" + std::to_string(h) + ".dm\"\n";
  }
  // The vars every module overrides, declared once as a real game declares them.
  const std::string base =
      "/obj/machinery\n\tvar/flags = 0\n\tvar/serial = 0\n\n/obj/machinery/proc/powered()\n\treturn 1\n\n"
      "/obj/item/part\n\tvar/wear = 0\n\n/obj/item/cell\n\tname = \"cell\"\n";
  out.bytes += base.size();
  write(dir / "code/base.dm", base);
  dme += "#include \"code\\base.dm\"\n";
  plain += "#include \"code\\base.dm\"\n";
  for (int i = 0; i < files; ++i) {
    std::string text = code_file(i, rng, options);
    // Every tenth module includes a small shared helper next to it.
    if (i % 10 == 0) {
      std::string helper = "/proc/helper_" + std::to_string(i) + "(a, b)\n\treturn a + b * " + std::to_string(i) + "\n";
      out.bytes += helper.size();
      write(dir / "code/modules" / std::to_string(i / 100) / ("helper_" + std::to_string(i) + ".dm"), helper);
      text = "#include \"helper_" + std::to_string(i) + ".dm\"\n" + text;
    }
    out.bytes += text.size();
    write(dir / "code/modules" / std::to_string(i / 100) / ("module_" + std::to_string(i) + ".dm"), text);
    std::string line =
        "#include \"code\\modules\\" + std::to_string(i / 100) + "\\module_" + std::to_string(i) + ".dm\"\n";
    dme += line;
    plain += line;
  }
  dme += "#include \"maps\\station.dmm\"\n";
  write(dir / "maps/station.dmm", "\"aa\" = (/turf)\n");
  out.bytes += dme.size();
  out.env = dir / "environment.dme";
  write(out.env, dme);
  out.plain_bytes = out.bytes + plain.size() - dme.size();
  for (int h = 0; h < HEADERS; ++h) out.plain_bytes -= header(h).size();
  out.plain_env = dir / "plain.dme";
  write(out.plain_env, plain);
  return out;
}

// ----- The shape of a real game ---------------------------------------------------------------
//
// A separate generator with its own seed, so that the environment above stays byte for byte what
// the checksums recorded from it expect. It is drawn to the proportions of a large current game:
// about 45 MB in some 7,000 code files; a few hundred headers of macros read first and used all
// over; in each folder of modules a small header of its own that most of its files include (it
// says `#pragma multiple` and guards itself); type trees seven and more levels deep, declared both
// by full paths and by indented blocks, spread over many files; and a third of the files with
// CRLF line ends.

inline constexpr int GAME_MODULES = 6800;
inline constexpr int GAME_MODULES_PER_FOLDER = 100;
inline constexpr int GAME_HEADERS = 132;
inline constexpr int GAME_MACROS_PER_HEADER = 90;

/// What `write_game_environment` wrote: as `Written` (without a plain environment), and every
/// file written, so that a benchmark can read the same bytes the load reads.
struct GameWritten : Written {
  std::vector<fs::path> files;
};

/// `text` with every line feed turned into a carriage return and a line feed.
inline std::string with_crlf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline std::string game_header(int h) {
  const std::string n = std::to_string(h);
  std::string out = "// Defines of subsystem " + n + ": flags, layers, helpers\n";
  out += "#ifndef GAME_HEADER_" + n + "\n#define GAME_HEADER_" + n + "\n\n";
  for (int m = 0; m < GAME_MACROS_PER_HEADER; ++m) {
    const std::string k = n + "_" + std::to_string(m);
    if (m % 10 == 0) out += "/// Bit flags of group " + std::to_string(m / 10) + " in subsystem " + n + "\n";
    out += "#define F_" + k + " (1<<" + std::to_string(m % 24) + ")\n";
    out += "#define L_" + k + " (" + std::to_string(m) + " + " + std::to_string(h % 10) + " * 0.1)\n";
    if (m % 3 == 0) out += "#define S_" + k + " \"subsystem_" + k + "\"\n";
  }
  out += "\n#define IS_ON_" + n + "(thing, flag) ((thing.flags & (flag)) != 0)\n";
  out += "#define SET_ON_" + n + "(thing, flag) thing.flags |= (flag)\n";
  out += "#define BOUND_" + n + "(low, x, high) max(low, min(x, high))\n";
  out += "#define RANGE_" + n + "(args...) list(args)\n";
  out += "#define TEXT_" + n + "(x) (#x + \" of " + n + "\")\n";
  out +=
      "#if DM_VERSION >= 515\n#define CALL_" + n + "(p) call(p)()\n#else\n#define CALL_" + n + "(p) call(p)\n#endif\n";
  out += "\n#endif\n";
  return out;
}

inline std::string game_folder_header(int folder) {
  const std::string n = std::to_string(folder);
  std::string out = "// Macros of this folder's modules\n#pragma multiple\n";
  out += "#ifndef FOLDER_" + n + "_MACROS\n#define FOLDER_" + n + "_MACROS\n";
  out += "#define FOLDER_" + n + "_POWER(x) ((x) * " + std::to_string(folder + 2) + ")\n";
  out += "#define FOLDER_" + n + "_NAME \"section " + n + "\"\n";
  out += "#define FOLDER_" + n + "_TIER " + std::to_string(folder % 5) + "\n";
  out += "#endif\n";
  return out;
}

inline std::string game_module(int i, std::mt19937& rng) {
  std::uniform_int_distribution<int> hdist(0, GAME_HEADERS - 1), mdist(0, GAME_MACROS_PER_HEADER - 1), small(0, 9),
      count(3, 9);
  const int folder = i / GAME_MODULES_PER_FOLDER;
  const std::string f = std::to_string(folder);
  const std::string id = std::to_string(i);
  auto macro = [&](const char* kind) {
    return std::string(kind) + std::to_string(hdist(rng)) + "_" + std::to_string(mdist(rng));
  };
  auto header = [&] { return std::to_string(hdist(rng)); };
  std::string out;
  if (i % 7 != 3 || i % GAME_MODULES_PER_FOLDER == 0) out += "#include \"_macros.dm\"\n";
  out += "/*\n * Module " + id + " of section " + f + ".\n * Its machines and the datums they keep.\n */\n\n";
  // The family of the folder, and a kind of it, hold vars that the models below override.
  const std::string family = "/obj/item/family_" + f;
  const std::string kind = family + "/kind_" + std::to_string(i % 7);
  if (i % GAME_MODULES_PER_FOLDER < 7) {
    out += kind + "\n\tvar/tier = FOLDER_" + f + "_TIER\n\tvar/charge = 0\n\tvar/list/parts\n";
    if (i % GAME_MODULES_PER_FOLDER == 0) out = out + family + "\n\tvar/section = FOLDER_" + f + "_NAME\n";
    out += "\n";
  }
  const std::string model = kind + "/model_" + id;
  out += "/// A model of section " + f + "\n" + model + "\n";
  out += "\tname = \"model " + id + "\"\n\tdesc = \"Section \" + FOLDER_" + f + "_NAME + \" issue.\"\n";
  out += "\ticon = 'icons/obj/family_" + f + ".dmi'\n\tcharge = FOLDER_" + f + "_POWER(" + std::to_string(small(rng)) +
         ")\n";
  out += "\tflags = " + macro("F_") + " | " + macro("F_") + "\n\tlayer = " + macro("L_") + "\n\n";
  const int variants = count(rng);
  // Half the variants are declared by indented blocks under the model, half by full paths.
  out += model + "\n";
  for (int t = 0; t < variants; t += 2) {
    const std::string v = std::to_string(t);
    out += "\tvariant_" + v + "\n";
    out += "\t\tname = \"model " + id + " variant " + v + "\"\n";
    out += "\t\ticon_state = \"v" + std::to_string(small(rng)) + "\"\n";
    out += "\t\tlayer = " + macro("L_") + "\n";
    out += "\t\tflags = " + macro("F_") + " | " + macro("F_") + " | " + macro("F_") + "\n";
    out += "\t\tvar/static/label = TEXT_" + header() + "(variant_" + v + ")\n";
    out += "\t\tvar/subsystem = S_" + header() + "_" + std::to_string(3 * (mdist(rng) / 3)) + "\n";
    out += "\t\tvar/list/settings = RANGE_" + header() + "(\"speed\" = " + std::to_string(small(rng)) +
           ", \"mode\" = \"auto\", /obj/item/family_" + f + ")\n";
    if (t == 0) {
      out += "\t\tmk2\n\t\t\tname = \"model " + id + " variant " + v + " mk2\"\n";
      out += "\t\t\tcharge = " + std::to_string(100 * small(rng)) + " * FOLDER_" + f + "_TIER\n";
      out += "\t\t\tmk3\n\t\t\t\tdesc = \"The last of its line.\"\n";
    }
    out += "\n";
  }
  for (int t = 1; t < variants; t += 2) {
    const std::string v = model + "/variant_" + std::to_string(t);
    out += v + "\n";
    out += "\tname = \"model " + id + " variant " + std::to_string(t) + "\"\n";
    out += "\tlayer = " + macro("L_") + " // over the floor\n";
    out += "\tflags = " + macro("F_") + " | " + macro("F_") + "\n";
    out += "\tvar/efficiency = 0." + std::to_string(small(rng)) + "5\n";
    out += "\tvar/serial = \"" + id + "-" + std::to_string(t) + "\"\n\n";
    out += "/// Runs one cycle of the machine\n";
    out += v + "/proc/process_cycle(delta_time, seconds_per_tick = 2)\n";
    out += "\tif(!IS_ON_" + header() + "(src, " + macro("F_") + "))\n\t\treturn PROCESS_KILL\n";
    out += "\tvar/amount = BOUND_" + header() + "(0, charge * delta_time, 5000)\n";
    out += "\tSET_ON_" + header() + "(src, " + macro("F_") + ")\n";
    out += "\tfor(var/obj/item/part/P in parts)\n";
    out += "\t\tP.wear += amount / (efficiency * 10)\n";
    out += "\t\tif(P.wear > 100)\n";
    out += "\t\t\tvisible_message(\"<span class='warning'>[src]'s [P.name] breaks!</span>\")\n";
    out += "\t\t\tqdel(P)\n";
    out += "\tswitch(amount)\n\t\tif(0 to 10)\n\t\t\tcharge += 1\n\t\tif(11 to 100)\n\t\t\tcharge += 2\n";
    out += "\t\telse\n\t\t\tcharge = FOLDER_" + f + "_POWER(charge)\n";
    out += "\treturn amount\n\n";
    out += v + "/proc/describe()\n\treturn \"[name]: [charge] units, [efficiency * 100]%\"\n\n";
    out += "/// Takes a part from the user's hand\n";
    out += v + "/proc/attackby(obj/item/I, mob/living/user, params)\n";
    out += "\tif(istype(I, /obj/item/part))\n";
    out += "\t\tvar/obj/item/part/P = I\n";
    out += "\t\tif(length(parts) >= " + std::to_string(2 + small(rng)) + ")\n";
    out += "\t\t\tto_chat(user, \"<span class='notice'>[src] has no room for [P].</span>\")\n";
    out += "\t\t\treturn TRUE\n";
    out += "\t\tif(!user.transferItemToLoc(P, src))\n\t\t\treturn FALSE\n";
    out += "\t\tLAZYADD(parts, P)\n";
    out += "\t\tplaysound(src, 'sound/machines/click.ogg', 50, TRUE)\n";
    out += "\t\tuser.visible_message(\"[user] fits [P] into [src].\", \\\n\t\t\t\"You fit [P] into [src].\")\n";
    out += "\t\treturn TRUE\n";
    out += "\telse if(I.tool_behaviour == TOOL_SCREWDRIVER)\n";
    out += "\t\tpanel_open = !panel_open\n";
    out += "\t\tupdate_appearance()\n";
    out += "\t\treturn TRUE\n";
    out += "\tvar/list/modifiers = params2list(params)\n";
    out += "\tif(LAZYACCESS(modifiers, RIGHT_CLICK))\n";
    out += "\t\tfor(var/i in 1 to " + std::to_string(3 + small(rng)) + ")\n";
    out += "\t\t\tcharge = max(charge - i * " + macro("L_") + ", 0)\n";
    out += "\treturn ..()\n\n";
  }
  out += "#ifdef DEBUG_MACHINES\n" + model + "/verb/debug_dump()\n\tto_chat(usr, \"[json_encode(vars)]\")\n#endif\n";
  out += "#if FOLDER_" + f + "_TIER > 2\n" + model + "\n\tvar/overclocked = TRUE\n#endif\n";
  return out;
}

/// Writes the game-shaped environment into `dir`: `modules` modules (all of them by default) in
/// folders of `GAME_MODULES_PER_FOLDER`, each folder with its header, after the macro headers.
inline GameWritten write_game_environment(const fs::path& dir, int modules = GAME_MODULES) {
  GameWritten out;
  std::mt19937 rng(67890);
  auto put = [&](const fs::path& rel, const std::string& text, bool crlf) {
    std::string bytes = crlf ? with_crlf(text) : text;
    out.bytes += bytes.size();
    write(dir / rel, bytes);
    out.files.push_back(dir / rel);
  };
  std::string dme = "// Generated game\n#define FILE_DIR .\n#define PROCESS_KILL 26\n";
  for (int h = 0; h < GAME_HEADERS; ++h) {
    const std::string name = "defines_" + std::to_string(h) + ".dm";
    put(fs::path("code/__DEFINES") / name, game_header(h), h % 3 == 1);
    dme += "#include \"code\\__DEFINES\\" + name + "\"\n";
  }
  put("code/base.dm",
      "/obj/item\n\tvar/flags = 0\n\tvar/serial = 0\n\n/obj/item/proc/visible_message(text)\n\treturn text\n\n"
      "/obj/item/part\n\tvar/wear = 0\n",
      false);
  dme += "#include \"code\\base.dm\"\n";
  for (int i = 0; i < modules; ++i) {
    const int folder = i / GAME_MODULES_PER_FOLDER;
    const fs::path folder_dir = fs::path("code/modules") / ("section_" + std::to_string(folder));
    if (i % GAME_MODULES_PER_FOLDER == 0) put(folder_dir / "_macros.dm", game_folder_header(folder), false);
    const std::string name = "module_" + std::to_string(i) + ".dm";
    put(folder_dir / name, game_module(i, rng), i % 3 == 2);
    dme += "#include \"code\\modules\\section_" + std::to_string(folder) + "\\" + name + "\"\n";
  }
  dme += "#include \"maps\\station.dmm\"\n";
  write(dir / "maps/station.dmm", "\"aa\" = (/turf)\n");
  out.bytes += dme.size();
  out.env = dir / "game.dme";
  write(out.env, dme);
  out.files.push_back(out.env);
  return out;
}

/// What a writer of this file made in a scratch directory of its own, removed with it.
template <class Made>
struct InScratchDir : Made {
  test_support::ScratchDir scratch;

  explicit InScratchDir(Made (*write)(const fs::path&)) { static_cast<Made&>(*this) = write(scratch.path()); }
  /// The directory the environment was written into.
  const fs::path& dir() const { return scratch.path(); }
};

/// The game-shaped environment in a scratch directory of this process, removed at exit.
using GameEnvironment = InScratchDir<GameWritten>;

/// The full-size environment in a scratch directory of this process, removed at exit.
using Environment = InScratchDir<Written>;

/// The game-shaped environment, generated on first use.
inline const GameEnvironment& game_environment() {
  static const GameEnvironment e([](const fs::path& dir) { return write_game_environment(dir); });
  return e;
}

/// The environment, generated on first use.
inline const Environment& environment() {
  static const Environment e([](const fs::path& dir) { return write_environment(dir); });
  return e;
}

}  // namespace bench_env
