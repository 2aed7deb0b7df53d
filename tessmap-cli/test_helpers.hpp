#pragma once

// What the command's tests share: its test data, runs of the built tool, and a scratch directory
// that holds the demo game.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

/// A map of `levels` levels of 255 x 255 tiles drawn from the works' dictionary, its keys in
/// turn, with its last key letter wrong when `broken`: found only once the whole file is read.
inline std::string large_map(std::uint32_t levels, bool broken) {
  const std::string works = test_support::read_file(test_support::source_dir() / "demo/maps/works.dmm").value_or("");
  const std::string dictionary = works.substr(0, works.find("(1,1,1)"));
  std::vector<std::string> keys;
  for (std::size_t at = dictionary.find("\n\""); at != std::string::npos; at = dictionary.find("\n\"", at + 1))
    keys.push_back(dictionary.substr(at + 2, 2));
  std::string text = dictionary;
  for (std::uint32_t z = 1; z <= levels; ++z) {
    text += fmt::format("(1,1,{}) = {{\"\n", z);
    for (std::uint32_t row = 0; row < 255; ++row) {
      for (std::uint32_t col = 0; col < 255; ++col) text += keys[(row * 7 + col) % keys.size()];
      text += '\n';
    }
    text += "\"}\n";
  }
  if (broken) text[text.size() - 5] = '#';
  return text;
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
