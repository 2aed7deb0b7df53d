#pragma once

// Runs a built executable from a test and captures what it printed and its exit status.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "quillet/test_support/golden.hpp"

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
  static std::atomic<int> counter{0};
  auto base = std::filesystem::temp_directory_path() /
              ("tessmap-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  auto in_path = base.string() + ".in";
  auto err_path = base.string() + ".err";
  {
    FILE* f = std::fopen(in_path.c_str(), "wb");
    if (f == nullptr) return {"", "cannot write " + in_path, -1};
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
  std::string cmd = "cd '" + dir.string() + "' && env -u TERM -u NO_COLOR " + command + " <'" + in_path + "' 2>'" +
                    err_path + "'";
  ProcessResult r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return {"", "popen failed", -1};
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = read_file(err_path).value_or("");
  std::filesystem::remove(in_path);
  std::filesystem::remove(err_path);
  return r;
}

}  // namespace test_support
