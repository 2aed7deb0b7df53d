// quillet-dump config ENV.dme: the configuration as loading reads it beside ENV.dme, then the id
// the environment file gets after it (2 when reading the configuration failed, else 1).

#include <filesystem>
#include <string>

#include "quillet/base/context.hpp"
#include "quillet/config/config.hpp"
#include "quillet/config_load/config_load.hpp"
#include "quillet/dump/modes.hpp"

namespace quillet::dump {

int run_config(std::span<char*> args) {
  std::filesystem::path environment(args[0]);
  error::Context context;
  context.set_print_severity(error::Severity::Error);
  config::load_config(context, environment);
  error::FileId id = context.file_list().register_file(environment);
  std::string out = config::canonical_text(context.config());
  out += "environment: FileId(" + std::to_string(id) + ")\n";
  return write_stdout(out) ? 0 : 1;
}

}  // namespace quillet::dump
