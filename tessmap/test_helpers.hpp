#pragma once

// Small fixtures for the renderer's tests: an object tree loaded from DM text written on the spot.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "quillet/environment.hpp"
#include "quillet/error.hpp"
#include "quillet/objtree.hpp"

namespace tessmap::test {

/// A directory of its own for one test, removed when it goes.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tessmap-scratch-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  /// Writes a file below the directory, making its parents, and gives its path.
  std::filesystem::path write(const std::filesystem::path& name, std::string_view text) const {
    std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return p;
  }

 private:
  std::filesystem::path path_;
};

/// The finished object tree of an environment made of `code` alone; the load must not report an
/// error.
inline quillet::objtree::ObjectTree tree_from_dm(std::string_view code) {
  ScratchDir dir;
  quillet::error::Context context;
  auto tree = quillet::load_environment(context, dir.write("test.dme", code));
  EXPECT_TRUE(tree.has_value());
  for (const quillet::error::DMError& e : context.errors()) {
    EXPECT_NE(e.severity(), quillet::error::Severity::Error) << e.to_string();
  }
  return tree ? std::move(*tree) : quillet::objtree::ObjectTree();
}

}  // namespace tessmap::test
