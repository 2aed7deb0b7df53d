// The lex target: the lexer alone over the bytes as one file.

#include <optional>
#include <string>

#include "fuzz/registry.hpp"
#include "fuzz/targets/common.hpp"
#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/base/location.hpp"
#include "quillet/lexer/lexer.hpp"
#include "support/debug_form.hpp"

namespace fuzz::targets {

namespace {

// The context is made afresh for each input, so nothing one input leaves in it reaches the next.
void run_lex(std::string_view data) {
  quillet::error::Context context;
  quillet::lexer::Lexer lexer(context, 1, std::string(data));
  std::string out;
  // The loop ends at the first empty optional, which is how the lexer signals that no token is
  // left.
  while (std::optional<quillet::lexer::LocatedToken> t = lexer.next()) {
    // Each token goes through both its debug form and its source text, so the two printers are
    // exercised along with the lexer.
    out += support::debug::to_debug(t->token);
    quillet::lexer::write_text(out, t->token);
    // The text is never read, so dropping it past 4096 bytes only bounds memory.
    if (out.size() > 4096) out.clear();
  }
}

}  // namespace

constinit const Target LEX{
    .name = "lex",
    .description = "the lexer alone over the bytes as one file",
    .setup = no_setup,
    .run = run_lex,
    .dictionary = DM_DICTIONARY,
    .max_len = 8192,
    .seeds = SOURCE_SEEDS,
};

}  // namespace fuzz::targets
