#include "quillet/config_load/config_load.hpp"

#include <sys/stat.h>

#include <memory>
#include <utility>

#include "quillet/base/context.hpp"
#include "quillet/config/config.hpp"
#include "support/paths.hpp"

namespace quillet::config {

void load_config(error::Context& context, const std::filesystem::path& environment) {
  auto dir = support::paths::parent(environment);
  // The file-system root or an empty path has no directory to look in; such a path cannot be an
  // environment either, and loading reports that right after.
  if (!dir) return;
  std::filesystem::path path = support::paths::join(*dir, "Vantrel.toml");
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;

  auto read = Config::read_file(path);
  if (read) {
    context.set_config(std::move(*read));
    return;
  }
  const Error& failure = read.error();
  error::FileId file = context.file_list().register_file(path);
  error::Location loc{file, 1, 1};
  if (auto pos = failure.position()) {
    loc.line = pos->line == 0xFFFFFFFFu ? pos->line : pos->line + 1;
    loc.column = pos->column >= 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(pos->column + 1);
  }
  context.register_error(error::DMError(loc, "Error reading configuration file")
                             .with_boxed_cause(std::make_shared<error::CauseOf<Error>>(failure)));
}

}  // namespace quillet::config
