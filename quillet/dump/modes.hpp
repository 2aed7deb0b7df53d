#pragma once

// The modes of quillet-dump. Each mode lives in a file of its own and is listed in MODES (main.cpp).

#include <span>
#include <string>
#include <string_view>

namespace quillet::dump {

/// One mode: its name, its argument synopsis, a one-line description, and the function that runs
/// it with the arguments after the mode name. The function returns the exit status.
struct Mode {
  std::string_view name;
  std::string_view synopsis;
  std::string_view description;
  int (*run)(std::span<char*> args);
};

/// Writes the text to standard output and flushes; false when that fails.
bool write_stdout(std::string_view text);

/// Prints the usage text to standard error and returns the usage exit status (2).
int usage();

int run_config(std::span<char*> args);

}  // namespace quillet::dump
