#pragma once

// A scratch directory for one test: a directory of its own under the system's temporary
// directory, removed with everything in it when the value goes.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace test_support {

/// A directory of its own for one test, removed when it goes.
class ScratchDir {
 public:
  /// Where the directory is made.
  enum class Where {
    /// Under the system's temporary directory.
    Temp,
    /// On a memory file system when there is one, so that the disk takes no part in what a
    /// benchmark times.
    Memory,
  };

  explicit ScratchDir(Where where = Where::Temp) {
    // Tests run in parallel processes, and a process may hold several at once.
    static std::atomic<int> counter{0};
    const std::filesystem::path base = where == Where::Memory && std::filesystem::exists("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    path_ = base / ("tessmap-scratch-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// The directory.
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

}  // namespace test_support
