#pragma once

// What the command's tests share: its test data, runs of the built tool, and a scratch directory
// that holds the demo game.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/golden.hpp"
#include "testing/process.hpp"
#include "testing/scratch_dir.hpp"

namespace tessmap::cli_test {

/// The command's test data: the case files and the maps they read.
inline std::filesystem::path testdata() { return test_support::source_dir() / "tessmap-cli/testdata"; }

/// Runs the built tool in `dir` with `args` (shell words), feeding `input`; `environment` is shell
/// assignments put before it.
inline test_support::ProcessResult run_tessmap(const std::string& args,
                                               const std::filesystem::path& dir = test_support::source_dir(),
                                               const std::string& input = "", const std::string& environment = "") {
  return test_support::run_process(environment + " '" TESSMAP_PATH "' " + args, dir, input);
}

/// A scratch directory where "demo" is the demo game, so that paths print short; runs load its
/// environment.
class DemoDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory_symlink(test_support::source_dir() / "demo", dir.path() / "demo");
  }

  /// Runs the tool in the directory with `--env demo/marrowick.dme` and then `args`.
  test_support::ProcessResult tessmap(const std::string& args, const std::string& input = "",
                                      const std::string& environment = "") {
    return run_tessmap("--env demo/marrowick.dme " + args, dir.path(), input, environment);
  }

  test_support::ScratchDir dir;
};

}  // namespace tessmap::cli_test
