#pragma once

// A process-wide budget of memory for work in flight: each job takes its share before it
// allocates and gives it back when it is done; a job whose share does not fit waits until enough
// comes back, so that many jobs side by side never hold more than the budget together, however
// large each may be. A job larger than the whole budget is refused at once: waiting would not
// help it.

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <mutex>
#include <string>

namespace support {

/// The largest budget when nothing sets another: with it, a machine of 16 GiB or more renders
/// some hundreds of levels side by side (or two levels of the largest size), and the memory of
/// the rest of a large machine is left alone.
inline constexpr std::uint64_t MAX_DEFAULT_MEMORY_BUDGET = std::uint64_t{8} << 30;

/// The budget: TESSMAP_MEMORY_BUDGET_MIB mebibytes when the environment sets that to a whole
/// number above 0, else the smaller of MAX_DEFAULT_MEMORY_BUDGET and half the machine's memory, so
/// that rendering never takes the memory the rest of a machine (a CI runner, a desktop) needs.
std::uint64_t default_memory_budget();

/// Bytes that jobs take and give back.
class MemoryBudget {
 public:
  /// A share taken from the budget, given back when it goes.
  class Share {
   public:
    Share(Share&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
    Share& operator=(Share&&) = delete;
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share();

    /// The bytes held.
    std::uint64_t bytes() const { return bytes_; }

   private:
    friend class MemoryBudget;
    Share(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    MemoryBudget* budget_;
    std::uint64_t bytes_;
  };

  explicit MemoryBudget(std::uint64_t total) : total_(total) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  /// The whole budget.
  std::uint64_t total() const { return total_; }

  /// Takes `bytes`, waiting while other shares hold too much for them to fit; refuses a request
  /// larger than the whole budget, with the text that says so.
  [[nodiscard]] std::expected<Share, std::string> take(std::uint64_t bytes);

 private:
  void give_back(std::uint64_t bytes);

  const std::uint64_t total_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::uint64_t taken_ = 0;
};

}  // namespace support
