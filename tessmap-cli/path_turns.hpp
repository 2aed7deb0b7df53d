#pragma once

// Output paths being written by the jobs of one run. Two jobs writing one path (two maps of one
// name) take turns, from saving through whatever works on the file afterwards, so that the last
// one leaves a whole image instead of two interleaved.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace tessmap {

/// The paths being written, each by one job at a time.
class PathTurns {
 public:
  /// Holds a path until it goes.
  class Turn {
   public:
    Turn(PathTurns& turns, std::string path) : turns_(turns), path_(std::move(path)) {}
    ~Turn() {
      {
        std::lock_guard lock(turns_.mutex_);
        turns_.busy_.erase(path_);
      }
      turns_.freed_.notify_all();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    PathTurns& turns_;
    std::string path_;
  };

  /// Waits until no other job writes `path`, then holds it until the turn ends. A job that waits
  /// holds no other turn, so turns cannot wait on each other in a circle.
  std::unique_ptr<Turn> take(const std::string& path) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return busy_.count(path) == 0; });
    busy_.insert(path);
    return std::make_unique<Turn>(*this, path);
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::set<std::string> busy_;
};

}  // namespace tessmap
