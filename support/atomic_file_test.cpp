// Files that appear whole or not at all: committed over their final name, removed on failure,
// when dropped and when the process is interrupted.

#include "support/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace support::io {
namespace {

namespace fs = std::filesystem;

// A directory of this test's own.
class AtomicFileTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time out of each other's directory.
  // Whatever an earlier process with the same id left there goes first, so `names()` starts from
  // an empty directory.
  AtomicFileTest() : dir_(fs::temp_directory_path() / ("tessmap-atomic-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~AtomicFileTest() override { fs::remove_all(dir_); }

  const fs::path& dir() const { return dir_; }

  // A short write fails here too, as the count must equal the whole size. The assertion returns
  // from this helper only, so the calling test runs on after a failure.
  static void write(int fd, std::string_view text) { ASSERT_EQ(::write(fd, text.data(), text.size()), text.size()); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The names in the directory.
  std::vector<std::string> names() const {
    // Names with a leading dot are listed as well, so a leftover `.tessmap-...tmp` shows up in the
    // comparisons. Directory order is unspecified, hence the sort.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  fs::path dir_;
};

TEST_F(AtomicFileTest, TheFinalNameHoldsTheOldFileUntilTheNewOneIsCommitted) {
  const fs::path target = dir() / "out.png";
  // The unnamed stream closes at the end of the statement, so "old" is on disk before the next
  // line runs.
  std::ofstream(target) << "old";
  auto file = AtomicFile::create(target);
  ASSERT_TRUE(file.has_value()) << file.error().text();
  EXPECT_EQ(file->temporary_path().parent_path(), dir()) << "beside its final name, on the same file system";
  write(file->fd(), "new");
  EXPECT_EQ(read(target), "old");
  ASSERT_TRUE(file->commit().has_value());
  EXPECT_EQ(read(target), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"out.png"});

  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The umask can only be read by setting it, so it is put back at once. With a umask of 022 the
  // expected mode is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(AtomicFileTest, ADroppedFileLeavesNothingBehind) {
  const fs::path target = dir() / "out.png";
  std::ofstream(target) << "old";
  {
    // Leaving this block without `commit` runs the destructor, which closes and unlinks the
    // temporary file.
    auto file = AtomicFile::create(target);
    ASSERT_TRUE(file.has_value());
    write(file->fd(), "half");
  }
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"out.png"});
}

TEST_F(AtomicFileTest, ALinkAtTheFinalNameIsReplacedNotFollowed) {
  const fs::path victim = dir() / "victim.txt";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, dir() / "out.png");
  auto file = AtomicFile::create(dir() / "out.png");
  ASSERT_TRUE(file.has_value());
  write(file->fd(), "image");
  ASSERT_TRUE(file->commit().has_value());
  EXPECT_EQ(read(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(dir() / "out.png"));
  EXPECT_EQ(read(dir() / "out.png"), "image");
}

TEST_F(AtomicFileTest, FailuresAreTheOperatingSystemsAndLeaveNothingBehind) {
  // A directory at the final name: the rename fails, and the temporary file goes.
  fs::create_directory(dir() / "taken");
  // Creation succeeds because it only opens a temporary file beside `taken`; the directory gets in
  // the way at the rename.
  auto over_directory = AtomicFile::create(dir() / "taken");
  ASSERT_TRUE(over_directory.has_value());
  auto committed = over_directory->commit();
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error().text(), "Is a directory (os error 21)");
  EXPECT_EQ(names(), std::vector<std::string>{"taken"});

  auto no_directory = AtomicFile::create(dir() / "missing" / "out.png");
  ASSERT_FALSE(no_directory.has_value());
  EXPECT_EQ(no_directory.error().text(), "No such file or directory (os error 2)");

  // The explicit length of 8 keeps the bytes after the NUL; without it the string would end at
  // "out", a valid name.
  auto nul = AtomicFile::create(fs::path(std::string("out\0.png", 8)));
  EXPECT_FALSE(nul.has_value());
}

// An interrupted run removes the files it was writing and ends by the signal.
TEST_F(AtomicFileTest, AnInterruptRemovesTheFilesBeingWritten) {
  for (int signal : {SIGINT, SIGTERM}) {
    // The statement runs in a child process, so the handlers are not installed in the test program
    // itself. Exit codes 1 (creation failed) and 2 (the signal did not end the process) both fail
    // the match.
    EXPECT_EXIT(
        {
          remove_temporary_files_on_signal();
          auto first = AtomicFile::create(dir() / "a.png");
          auto second = AtomicFile::create(dir() / "b.png");
          if (!first || !second) std::_Exit(1);
          (void)::write(first->fd(), "x", 1);
          ::raise(signal);
          std::_Exit(2);
        },
        ::testing::KilledBySignal(signal), "");
    // The child died without running destructors, so an empty directory shows that the handler
    // unlinked both files.
    EXPECT_EQ(names(), std::vector<std::string>{}) << signal;
  }
}

}  // namespace
}  // namespace support::io
