// Text to constant: one DM value written as text, lexed, parsed and folded on its own.

#include <fmt/format.h>

#include <memory>

#include "quillet/base/context.hpp"
#include "quillet/folder/constants_fold.hpp"
#include "quillet/folder/constants_fold_detail.hpp"
#include "quillet/lexer/lexer.hpp"
#include "quillet/parser/parser.hpp"
#include "support/utf8.hpp"

namespace quillet::constants {

FoldResult evaluate_str(error::Location location, std::string_view text) {
  // Diagnostics of the lexer and the parser land here and are dropped with it.
  error::Context context;

  // The tracker starts one column before `location`, so that the first byte stands there; a
  // location at column 0 borrows from the line before and its first byte is read at column 1.
  // File 0, line 0, column 0 has no location before it and is taken as it is.
  const bool lowest = location.file == 0 && location.line == 0 && location.column == 0;
  const error::Location start = lowest ? location : location.pred();
  auto lexer = std::make_unique<lexer::Lexer>(
      context, lexer::LocationTracker::borrowed(text, start, start.column == UINT16_MAX));
  const lexer::Lexer& lexer_ref = *lexer;
  auto source = std::make_unique<lexer::WithoutLayout>(std::move(lexer));

  std::optional<ast::Expression> expression;
  {
    parser::Parser p(context, std::move(source), location);
    parser::ParseOutcome<ast::Expression> parsed = p.expression_ex(parser::NO_LIMIT, false);
    if (auto ok = p.require(parsed); !ok) return std::unexpected(std::move(ok.error()));
    expression = std::move(parsed.value());

    // The token read after the expression counts as taken; anything beyond it is left over.
    const std::size_t taken = lexer_ref.tracker().offset();
    if (taken < text.size()) {
      std::string rest = support::utf8::from_utf8_or_latin1(std::string(text.substr(taken)));
      std::string message = "leftover: ";
      support::debug::write_quoted(message, rest);
      return detail::fail(location, fmt::format("{} {}", message, text.size() - taken));
    }
  }

  ConstantFolder folder{.location = location};
  return folder.expr(*expression);
}

}  // namespace quillet::constants
