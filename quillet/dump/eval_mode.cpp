// quillet-dump eval TEXT: one value folded from TEXT as a map value is, with its DM text and debug
// text, or the error that stops it.

#include <fmt/format.h>

#include "quillet/dump/modes.hpp"
#include "quillet/folder/constants_fold.hpp"

namespace quillet::dump {

bool eval_text(std::string_view text, std::string& out) {
  constants::FoldResult r = constants::evaluate_str(error::Location{1, 1, 1}, text);
  if (!r) {
    out += r.error().to_string() + "\n";
    return false;
  }
  out += fmt::format("{}\n{}\n", *r, support::debug::to_debug(*r));
  return true;
}

int run_eval(std::span<char*> args) {
  std::string out;
  bool folded = eval_text(args[0], out);
  if (!write_stdout(out)) return 1;
  return folded ? 0 : 1;
}

}  // namespace quillet::dump
