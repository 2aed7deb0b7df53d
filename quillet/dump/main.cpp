// quillet-dump: prints what the front end makes of its input, for tests and benchmarks.
// A developer's tool, not a user command: installed only with TESSMAP_INSTALL_DEV_TOOLS.

#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "quillet/dump/modes.hpp"
#include "support/command_thread.hpp"
#include "support/output.hpp"

namespace quillet::dump {

namespace {

constexpr std::array MODES{
    Mode{"config", "ENV.dme", "the configuration read beside ENV.dme, in canonical form", 1, 1, run_config},
    Mode{"tokens", "FILE", "the lexer's tokens of FILE: line:column and debug form", 1, 1, run_tokens},
    Mode{"preprocess", "ENV.dme", "the parser's token stream for the whole environment", 1, 1, run_preprocess},
    Mode{"parse", "[--proc-bodies] ENV.dme", "the object tree parsed from the environment, its diagnostics", 1, 2,
         run_parse},
    Mode{"annotate", "ENV.dme", "the annotations a parse of the environment collects, with their ranges", 1, 1,
         run_annotate},
    Mode{"expr", "TEXT", "one expression parsed from TEXT, in debug form", 1, 1, run_expr},
    Mode{"eval", "TEXT", "TEXT folded as a map value: DM text and debug text, or the error", 1, 1, run_eval},
    Mode{"load", "[--tree] ENV.dme", "the environment loaded as the tool loads it: counts, or the tree", 1, 2,
         run_load},
};

}  // namespace

// Prints the usage text to standard error and returns the usage exit status (2).
int usage() {
  std::string text = "usage: quillet-dump <mode> <args>\nmodes:\n";
  for (const Mode& m : MODES) {
    std::string line = "  " + std::string(m.name) + " " + std::string(m.synopsis);
    line.resize(std::max<std::size_t>(line.size() + 1, 28), ' ');
    text += line + std::string(m.description) + "\n";
  }
  support::write_stderr(text);
  return 2;
}

}  // namespace quillet::dump

namespace {

int run_mode(int argc, char** argv) {
  if (argc < 2) return quillet::dump::usage();
  std::string_view name = argv[1];
  for (const quillet::dump::Mode& m : quillet::dump::MODES) {
    if (m.name != name) continue;
    std::span<char*> args(argv + 2, static_cast<std::size_t>(argc - 2));
    if (args.size() < m.min_args || args.size() > m.max_args) return quillet::dump::usage();
    return m.run(args);
  }
  return quillet::dump::usage();
}

}  // namespace

int main(int argc, char** argv) {
  support::ignore_sigpipe();
  // Loading and folding run on a thread with the tool's own stack, so that their depth limits hold
  // here exactly as they do in the tool.
  auto status = support::run_on_thread(support::COMMAND_STACK_SIZE, [&] { return run_mode(argc, argv); });
  if (!status) {
    support::write_stderr("quillet-dump: " + status.error() + "\n");
    return 1;
  }
  // Diagnostics that could not be shown must not pass for success.
  if (support::stderr_error()) return 1;
  return *status;
}
