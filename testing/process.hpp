#pragma once

// Runs a built executable from a test and captures what it printed and its exit status.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/golden.hpp"
#include "testing/scratch_dir.hpp"

namespace test_support {

struct ProcessResult {
  std::string out;
  std::string err;
  /// The exit status, or -1 when the process did not exit normally.
  int status = -1;
};

/// Runs `command` (a shell command line, arguments already quoted) in `dir` with TERM and NO_COLOR
/// unset, feeding `input` on standard input.
inline ProcessResult run_process(const std::string& command, const std::filesystem::path& dir,
                                 const std::string& input = "") {
  // Standard input and error go through files of a scratch directory.
  const ScratchDir scratch;
  const std::string in_path = scratch.write("in", input).string();
  const std::string err_path = (scratch.path() / "err").string();
  std::string cmd =
      "cd '" + dir.string() + "' && env -u TERM -u NO_COLOR " + command + " <'" + in_path + "' 2>'" + err_path + "'";
  ProcessResult r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return {"", "popen failed", -1};
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = read_file(err_path).value_or("");
  return r;
}

}  // namespace test_support
