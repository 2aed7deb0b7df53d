#pragma once

// Loading a whole code environment: the configuration beside it, the environment file and
// everything it includes through the preprocessor and the indentation processor, the parse into
// the object-tree builder (after the built-ins), and tree completion. The load is the top of the
// front end: it joins the stages, handing each what it cannot reach by itself (the preprocessor
// its `#if` evaluation, the parser a builder holding the built-ins).

#include <chrono>
#include <expected>
#include <filesystem>

#include "quillet/base/context.hpp"
#include "quillet/base/diagnostic.hpp"
#include "quillet/objtree/objtree.hpp"

namespace quillet::preprocessor {
struct ConditionInput;
}

namespace quillet {

/// Decides an `#if` or `#elif` condition as a load does, for the preprocessor: the tokens are
/// parsed as one expression (what follows it is ignored) by a throw-away parser and folded as a
/// constant, with the macro table at hand for `defined()`; the condition holds when the constant
/// is true. A parse or fold error is the result.
[[nodiscard]] std::expected<bool, error::DMError> evaluate_condition(preprocessor::ConditionInput input);

/// Loads the environment at `environment` into a finished object tree. Every problem on the way
/// is registered on `context` as it arises and loading goes on; a fatal parse error skips the
/// constant folding. The one failure is an environment file that cannot be read: its error is the
/// result, and nothing was parsed.
[[nodiscard]] std::expected<objtree::ObjectTree, error::DMError> load_environment(
    error::Context& context, const std::filesystem::path& environment);

/// Where a load spent its time.
struct LoadTimes {
  /// Reading the environment file itself.
  std::chrono::steady_clock::duration read{0};
  /// Preprocessing (with the reading of included files) and parsing.
  std::chrono::steady_clock::duration parse{0};
  /// Tree completion: parent types and constant folding.
  std::chrono::steady_clock::duration complete{0};
};

/// `load_environment`, also giving where the time went.
[[nodiscard]] std::expected<objtree::ObjectTree, error::DMError> load_environment(
    error::Context& context, const std::filesystem::path& environment, LoadTimes& times);

}  // namespace quillet
