// quillet-dump annotate ENV.dme: the environment preprocessed and parsed as `parse` does it, with an
// annotation tree given to the preprocessor and the parser; then what the tree collected, one
// annotation a line with its inclusive range, in range order, and the kept diagnostics.

#include <filesystem>
#include <string>

#include "quillet/annotation/annotation.hpp"
#include "quillet/base/context.hpp"
#include "quillet/dump/modes.hpp"
#include "support/debug_form.hpp"

namespace quillet::dump {

std::optional<std::string> annotate_text(error::Context& context, const std::filesystem::path& env) {
  annotation::AnnotationTree tree;
  if (!parse_environment(context, env, {.parse_proc_bodies = true, .annotations = &tree})) return std::nullopt;
  std::string out = fmt::format("annotations: {}\n", tree.count());
  tree.for_each([&](const interval_tree::RangeInclusive<error::Location>& range, const annotation::Annotation& a) {
    out += fmt::format("{}..{} {}\n", loc(range.start), loc(range.end), support::debug::to_debug(a));
  });
  out += "diagnostics:\n";
  for (const error::DMError& e : context.errors()) write_diagnostic(out, e);
  return out;
}

int run_annotate(std::span<char*> args) {
  error::Context context;
  context.set_print_severity(error::Severity::Error);
  std::optional<std::string> out = annotate_text(context, args[0]);
  if (!out) return 1;
  return write_stdout(*out) ? 0 : 1;
}

}  // namespace quillet::dump
