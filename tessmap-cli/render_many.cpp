#include "quillet/stderr.hpp"
#include "tessmap-cli/commands.hpp"

namespace tessmap {

CommandResult render_many(const Opt&, Context&) {
  // Until the renderer is in place no request can be answered; saying so beats exiting with
  // success.
  quillet::write_stderr("render-many: this build cannot render maps yet\n");
  return std::unexpected(Stop{1});
}

}  // namespace tessmap
