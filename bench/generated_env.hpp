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
      std::string helper =
          "/proc/helper_" + std::to_string(i) + "(a, b)\n\treturn a + b * " + std::to_string(i) + "\n";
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

/// The full-size environment in a temporary directory of this process, removed at exit.
struct Environment : Written {
  fs::path dir;

  Environment() : dir(fs::temp_directory_path() / ("tessmap-bench-" + std::to_string(::getpid()))) {
    static_cast<Written&>(*this) = write_environment(dir);
  }
  ~Environment() { fs::remove_all(dir); }
};

/// The environment, generated on first use.
inline const Environment& environment() {
  static Environment e;
  return e;
}

}  // namespace bench_env
