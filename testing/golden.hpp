#pragma once

// Golden files: byte-exact expected outputs kept in testdata/. Run the tests with
// TESSMAP_UPDATE_GOLDENS=1 to rewrite them after an intended change, then review the diff.
//
// The front end's golden suites are all laid out alike: a suite is a folder of testdata/ with one
// folder per case, holding the case's inputs and its expected output, expected.txt
// (`expect_fixture_goldens` walks them). A case table is a suite of its own: cases.txt, one case a
// line, and expected.txt (`expect_case_table`).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

/// The repository's source directory.
inline std::filesystem::path source_dir() { return std::filesystem::path(TESSMAP_SOURCE_DIR); }

/// The whole content of a file, or nothing when it cannot be read.
inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool updating_goldens() {
  const char* v = std::getenv("TESSMAP_UPDATE_GOLDENS");
  return v != nullptr && std::string_view(v) == "1";
}

/// Runs a test with a fixture directory as the current directory, so that printed paths are short
/// and the same on every machine; the old directory comes back when it goes.
class InFixtureDir {
 public:
  explicit InFixtureDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFixtureDir() { std::filesystem::current_path(old_); }
  InFixtureDir(const InFixtureDir&) = delete;
  InFixtureDir& operator=(const InFixtureDir&) = delete;

 private:
  std::filesystem::path old_;
};

/// Expects `actual` to equal the golden file byte for byte (or rewrites it when updating).
inline void expect_golden(const std::filesystem::path& golden, std::string_view actual) {
  if (updating_goldens()) {
    std::ofstream out(golden, std::ios::binary | std::ios::trunc);
    out << actual;
    ASSERT_TRUE(out.good()) << "cannot write " << golden;
    return;
  }
  auto expected = read_file(golden);
  ASSERT_TRUE(expected.has_value()) << "missing golden file " << golden
                                    << " (run with TESSMAP_UPDATE_GOLDENS=1 to create it)";
  EXPECT_EQ(*expected, actual) << "golden file " << golden;
}

/// The name of a case's golden file.
inline constexpr std::string_view EXPECTED = "expected.txt";

/// The cases of a suite: the names of its folders, in byte order.
inline std::vector<std::string> fixture_cases(const std::filesystem::path& suite) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(suite)) {
    if (entry.is_directory()) names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Checks every case of a suite against its golden file, `run(name)` giving the case's output. A
/// suite of fewer than `at_least` cases fails, so that one which lost its folders is noticed.
template <class Run>
void expect_fixture_goldens(const std::filesystem::path& suite, std::size_t at_least, Run run) {
  const std::vector<std::string> names = fixture_cases(suite);
  ASSERT_GE(names.size(), at_least) << suite;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string out = run(name);
    expect_golden(suite / name / EXPECTED, out);
  }
}

/// A table of one-line cases: every line of the file `cases` that is neither empty nor a "#"
/// comment is handed to `run(line, out)`, which appends its result to `out`; the other lines are
/// copied to `out` as they are. `out` is then checked against the golden file `expected`.
template <class Run>
void expect_case_table(const std::filesystem::path& cases, const std::filesystem::path& expected, Run run) {
  std::optional<std::string> text = read_file(cases);
  ASSERT_TRUE(text.has_value()) << "missing case table " << cases;
  std::string out;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string_view line = std::string_view(*text).substr(start, end - start);
    start = end + 1;
    if (line.empty() || line.starts_with('#')) {
      out += line;
      out += '\n';
    } else {
      run(line, out);
    }
  }
  expect_golden(expected, out);
}

/// The case table of a suite: its cases.txt against its expected.txt.
template <class Run>
void expect_case_table(const std::filesystem::path& suite, Run run) {
  expect_case_table(suite / "cases.txt", suite / EXPECTED, run);
}

}  // namespace test_support
