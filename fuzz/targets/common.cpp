/*
 * Puts fuzz bytes on disk as an environment file, loads them, or folds them as a map value, and
 * gives the outcome as text that a target can compare or drop. setup_load belongs before the first
 * load, so that the file's includes find their fixed neighbours in the scratch directory.
 * write_environment then replaces the same env.dme for each input, so two inputs cannot share a
 * scratch directory at once. A failed load or fold becomes part of the returned text instead of
 * ending the run.
 */
#include "fuzz/targets/common.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <fstream>
#include <system_error>

#include "fuzz/engine.hpp"
#include "quillet/dump/modes.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/folder/constants_fold.hpp"
#include "support/debug_form.hpp"

namespace fuzz::targets {

void no_setup() {}

std::string eval_text(Location location, std::string_view data) {
  quillet::constants::FoldResult r = quillet::constants::evaluate_str(location, data);
  if (!r) return r.error().to_string();
  return fmt::format("{}\n{}", *r, support::debug::to_debug(*r));
}

namespace {

// Files that sit beside the fuzzed environment file, so that includes find something of every
// kind: code with macros, a file that may be included many times, a nested environment, a map
// and an interface file.
struct FixedFile {
  std::string_view path;
  std::string_view text;
};

// code/multiple.dm uses FIXED_VALUE without defining it, so what it gives depends on
// code/defines.dm having been included earlier.
constexpr std::array<FixedFile, 5> FIXED_FILES{{
    {"code/defines.dm",
     "#define FIXED_VALUE 7\n#define FIXED_MACRO(x, rest...) list(x, rest)\n/obj/fixed\n\tvar/value = FIXED_VALUE\n"
     "\tvar/list/items = FIXED_MACRO(1, 2, 3)\n\tvar/const/c = 3 << 2\n"},
    {"code/multiple.dm", "#pragma multiple\n/obj/multiple\n\tname = \"m[FIXED_VALUE]\"\n"},
    {"code/sub/nested.dme", "#include \"..\\defines.dm\"\n/datum/nested\n\tparent_type = /obj/fixed\n"},
    {"maps/map.dmm", "\"a\" = (/turf)\n(1,1,1) = {\"\na\n\"}\n"},
    {"interface/skin.dmf", "macro \"default\"\n"},
}};

}  // namespace

void setup_load() {
  for (const FixedFile& f : FIXED_FILES) {
    std::filesystem::path p = scratch_dir() / f.path;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream(p, std::ios::binary) << f.text;
  }
}

std::filesystem::path write_environment(std::string_view data) {
  std::filesystem::path env = scratch_dir() / "env.dme";
  // The temporary stream closes at the end of this statement, so the file is written before its
  // path is returned. The explicit length keeps zero bytes in the input.
  std::ofstream(env, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
  return env;
}

std::string diagnostics_text(const quillet::error::Context& context) {
  std::string out;
  for (const quillet::error::DMError& e : context.errors()) {
    out += quillet::error::format_diagnostic(e, context, true);
    out += e.to_string();
  }
  return out;
}

void format_diagnostics(const quillet::error::Context& context) { (void)diagnostics_text(context); }

std::string load_bytes(std::string_view data) {
  std::filesystem::path env = write_environment(data);
  quillet::error::Context context;
  auto tree = quillet::load_environment(context, env);
  std::string out = tree ? quillet::dump::load_text(context, *tree, true, true) : tree.error().to_string();
  out += diagnostics_text(context);
  // File ids count from 1, so the last one equals the list's size.
  for (std::size_t id = 1; id <= context.file_list().size(); ++id)
    out += context.file_path(static_cast<quillet::error::FileId>(id)).string() + "\n";
  return out;
}

void empty_log() {
  // Without the seek, a log cut at offset 5000 would have its next plain write land there, behind
  // 5000 zero bytes.
  if (::ftruncate(STDERR_FILENO, 0) == 0) ::lseek(STDERR_FILENO, 0, SEEK_SET);
}

}  // namespace fuzz::targets
