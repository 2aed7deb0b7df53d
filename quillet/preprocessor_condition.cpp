// `#if` and `#elif` conditions: the expanded tokens of the line are parsed as one expression by a
// throw-away parser and folded as a constant, with the macro table at hand for `defined()`.

#include <string_view>
#include <utility>

#include "quillet/constants_fold.hpp"
#include "quillet/parser.hpp"
#include "quillet/preprocessor.hpp"

namespace quillet::preprocessor {

namespace {

// The macro table as the folder sees it, for `defined()`.
class DefinedMacros final : public constants::DefinedNames {
 public:
  explicit DefinedMacros(const DefineMap& defines) : defines_(defines) {}
  bool is_defined(std::string_view name) const override { return defines_.contains(name); }

 private:
  const DefineMap& defines_;
};

}  // namespace

std::expected<bool, error::DMError> evaluate_condition(ConditionInput input) {
  // The parser's own builder holds no reservation and is dropped with it; its style warnings go to
  // the load's context like any other.
  parser::Parser parser = parser::Parser::from_tokens(input.context, std::move(input.tokens), input.location);
  parser::ParseOutcome<ast::Expression> parsed = parser.expression_ex(parser::NO_LIMIT, false);
  if (parsed.is_error()) return std::unexpected(std::move(parsed.error()));
  if (parsed.is_no_match()) return std::unexpected(parser.describe_parse_error());

  const DefinedMacros defines(input.defines);
  constants::ConstantFolder folder{
      .context = &input.context, .tree = nullptr, .defines = &defines, .location = input.location};
  constants::FoldResult value = folder.expr(parsed.value());
  if (!value) return std::unexpected(std::move(value.error()));
  return value->is_truthy();
}

}  // namespace quillet::preprocessor
