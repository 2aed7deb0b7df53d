#include "tessmap-cli/context.hpp"

#include <system_error>

#include "quillet/environment/environment.hpp"
#include "support/output.hpp"
#include "support/paths.hpp"

namespace tessmap {

namespace {

constexpr std::string_view ENVIRONMENT_SUFFIX = ".dme";
// The environment this tool looks for first, and falls back on.
constexpr std::string_view PREFERRED_ENVIRONMENT = "marrowick.dme";

}  // namespace

Context::Context() { dm_context.set_print_severity(quillet::error::Severity::Error); }

std::filesystem::path choose_environment(const std::optional<std::string>& env_option) {
  if (env_option) return std::filesystem::path(*env_option);
  std::optional<std::filesystem::path> candidate;
  std::error_code ec;
  std::filesystem::directory_iterator it(".", ec);
  // An error while listing ends the listing as if it were complete. The entry's kind does not
  // matter: a directory named "x.dme" is chosen like a file, and then fails to load.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // The name's own bytes, so that a name that is not UTF-8 can still be opened.
    std::filesystem::path name = it->path().filename();
    if (name.native() == PREFERRED_ENVIRONMENT) return name;
    if (name.native().ends_with(ENVIRONMENT_SUFFIX)) candidate = std::move(name);
  }
  return candidate.value_or(std::filesystem::path(PREFERRED_ENVIRONMENT));
}

bool Context::load_environment(const std::optional<std::string>& env_option) {
  std::filesystem::path environment = choose_environment(env_option);
  support::write_stderr("parsing " + support::paths::display(environment) + "\n");
  // A bare file name has the empty parent, the current directory; the root or an empty path has
  // none, and then fails to read right after.
  if (auto dir = support::paths::parent(environment)) icon_cache.set_icons_root(std::move(*dir));
  auto tree = quillet::load_environment(dm_context, environment);
  if (!tree) {
    support::write_stderr("i/o error opening environment:\n" + tree.error().to_string() + "\n");
    return false;
  }
  object_tree = std::move(*tree);
  return true;
}

}  // namespace tessmap
