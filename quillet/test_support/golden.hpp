#pragma once

// Golden files: byte-exact expected outputs kept in testdata/. Run the tests with
// TESSMAP_UPDATE_GOLDENS=1 to rewrite them after an intended change, then review the diff.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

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

}  // namespace test_support
