// quillet-dump: prints what the front end makes of its input, for tests and benchmarks.
//
//   quillet-dump config ENV.dme   the configuration read beside ENV.dme, in canonical form

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "quillet/config.hpp"
#include "quillet/error.hpp"
#include "quillet/stderr.hpp"

namespace {

constexpr std::string_view USAGE =
    "usage: quillet-dump <mode> <args>\n"
    "modes:\n"
    "  config ENV.dme   print the configuration read beside ENV.dme\n";

int usage() {
  quillet::write_stderr(USAGE);
  return 2;
}

bool write_stdout(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

// The configuration as loading reads it, then the id the environment file gets after it.
int dump_config(const std::filesystem::path& environment) {
  quillet::error::Context context;
  context.set_print_severity(quillet::error::Severity::Error);
  context.load_config(environment);
  quillet::error::FileId id = context.file_list().register_file(environment);
  std::string out = quillet::config::canonical_text(context.config());
  out += "environment: FileId(" + std::to_string(id) + ")\n";
  return write_stdout(out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  quillet::ignore_sigpipe();
  if (argc < 2) return usage();
  std::string_view mode = argv[1];
  if (mode == "config" && argc == 3) return dump_config(argv[2]);
  return usage();
}
