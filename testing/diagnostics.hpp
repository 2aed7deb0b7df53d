#pragma once

// What a test shows of the diagnostics a run kept: each as the front end prints it, without
// colour, in the order they were registered.

#include <optional>
#include <string>

#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"

namespace test_support {

/// Every kept diagnostic (with `up_to`, those at least that grave) as it is printed without colour.
inline std::string printed_diagnostics(const quillet::error::Context& context,
                                       std::optional<quillet::error::Severity> up_to = std::nullopt) {
  std::string out;
  for (const quillet::error::DMError& e : context.errors()) {
    if (!up_to || e.severity() <= *up_to) out += quillet::error::format_diagnostic(e, context, false);
  }
  return out;
}

/// A case's output followed by "--- diagnostics ---" and every kept diagnostic as it is printed.
inline std::string with_diagnostics(std::string out, const quillet::error::Context& context) {
  out += "--- diagnostics ---\n";
  out += printed_diagnostics(context);
  return out;
}

/// A dump's output, or "(no output)" when it gave none (its input could not be read), followed by
/// the diagnostics as `with_diagnostics` gives them.
inline std::string with_diagnostics(const std::optional<std::string>& out, const quillet::error::Context& context) {
  return with_diagnostics(out.value_or("(no output)\n"), context);
}

}  // namespace test_support
