#pragma once

// What a subcommand is to the rest of the command: its row of the subcommand table (commands.hpp),
// the options it parsed, reached by their type, and what its run gives back. Each subcommand's own
// file holds its options struct, their CLI11 declaration and its run.

#include <any>
#include <expected>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/fatal.hpp"

namespace CLI {
class App;
}  // namespace CLI

namespace tessmap {

struct Context;

/// A command that could not go on: its message has been printed, and the process ends with
/// `status` whatever the failure counter says.
struct Stop {
  int status = 1;
};

/// What a command gives back: nothing when it ran to its end (its counted failures are in the
/// context), else the stop.
using CommandResult = std::expected<void, Stop>;

/// The options of one subcommand, of the struct its own file declares, reached by that type.
class CommandOptions {
 public:
  /// Holds a default `T` and gives it, for CLI11 to bind the subcommand's options to.
  template <class T>
  T& emplace() {
    value_ = std::make_unique<std::any>(std::in_place_type<T>);
    return std::any_cast<T&>(*value_);
  }

  /// The options as a `T`; null when they are of another type, or there are none.
  template <class T>
  const T* get() const {
    return value_ == nullptr ? nullptr : std::any_cast<T>(value_.get());
  }
  /// The options as a `T` to change (a subcommand's input completes them); null as above.
  template <class T>
  T* get() {
    return value_ == nullptr ? nullptr : std::any_cast<T>(value_.get());
  }

 private:
  // On the heap, so that the bindings CLI11 keeps to the struct's members stay good while the
  // handle moves.
  std::unique_ptr<std::any> value_;
};

/// One row of the subcommand table: everything parsing, help and dispatch know of a subcommand.
struct SubcommandEntry {
  /// The name on the command line.
  std::string_view name;
  /// What it does, as the help says it.
  std::string_view summary;
  /// Declares its options and arguments on its CLI11 subcommand, bound to a default options
  /// struct that it gives back to receive them.
  CommandOptions (*declare)(CLI::App& sub);
  /// Completes the options from what the subcommand reads before the environment loads (a request
  /// on standard input), so that a bad input ends the run before the load; null for a subcommand
  /// that reads nothing.
  CommandResult (*read_input)(CommandOptions& options);
  /// Runs the subcommand with its options; the environment is loaded by then when it needs it.
  CommandResult (*run)(const CommandOptions& options, Context& ctx);
  /// Whether the dispatcher loads the environment before `run`.
  bool needs_environment;
  /// The maps `run` reads, in its order, to read ahead while the environment loads; null for a
  /// subcommand that reads none then. `run` takes them from the context's `map_reads`.
  std::vector<std::string_view> (*maps_to_read)(const CommandOptions& options) = nullptr;
};

/// The options of a row's functions as the subcommand's own struct; a row whose functions meet
/// options of another type is a bug.
template <class Options, class Handle>
auto& options_as(Handle& options) {
  auto* typed = options.template get<Options>();
  if (typed == nullptr) support::fatal("a subcommand met the options of another");
  return *typed;
}

/// A row's `declare` from the subcommand's own `declare(sub, options)`.
template <class Options, void (*Declare)(CLI::App&, Options&)>
CommandOptions declare_as(CLI::App& sub) {
  CommandOptions options;
  Declare(sub, options.emplace<Options>());
  return options;
}

/// A row's `read_input` from the subcommand's own `read(options)`.
template <class Options, CommandResult (*Read)(Options&)>
CommandResult read_input_as(CommandOptions& options) {
  return Read(options_as<Options>(options));
}

/// A row's `maps_to_read` from the subcommand's own `maps(options)`.
template <class Options, std::vector<std::string_view> (*Maps)(const Options&)>
std::vector<std::string_view> maps_as(const CommandOptions& options) {
  return Maps(options_as<Options>(options));
}

/// A row's `run` from the subcommand's own `run(options, ctx)`, or `run(options)` for one that
/// needs nothing of the context.
template <class Options, auto Run>
CommandResult run_as(const CommandOptions& options, Context& ctx) {
  const Options& typed = options_as<Options>(options);
  if constexpr (std::is_invocable_v<decltype(Run), const Options&, Context&>) {
    return Run(typed, ctx);
  } else {
    return Run(typed);
  }
}

}  // namespace tessmap
