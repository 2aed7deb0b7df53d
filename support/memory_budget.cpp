/*
 * Counts bytes against a fixed total and blocks callers until their share fits. take returns a
 * Share whose destructor calls give_back, which wakes the waiters; a Share must not outlive its
 * MemoryBudget, to which it keeps a raw pointer.
 */
#include "support/memory_budget.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace support {

namespace {

constexpr std::uint64_t MIB = std::uint64_t{1} << 20;

}  // namespace

std::uint64_t default_memory_budget() {
  if (const char* set = std::getenv("TESSMAP_MEMORY_BUDGET_MIB"); set != nullptr && *set != '\0') {
    std::uint64_t mib = 0;
    const char* end = set + std::strlen(set);
    // Accepts the number only if it fills the whole text and its byte count fits 64 bits; "512M"
    // falls through to the machine's memory.
    if (auto [at, ec] = std::from_chars(set, end, mib);
        ec == std::errc{} && at == end && mib > 0 && mib <= std::numeric_limits<std::uint64_t>::max() / MIB)
      return mib * MIB;
  }
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return MAX_DEFAULT_MEMORY_BUDGET;
  const std::uint64_t physical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
  return std::min(MAX_DEFAULT_MEMORY_BUDGET, physical / 2);
}

MemoryBudget::Share::~Share() {
  if (budget_ != nullptr) budget_->give_back(bytes_);
}

std::expected<MemoryBudget::Share, std::string> MemoryBudget::take(std::uint64_t bytes) {
  if (bytes > total_) {
    return std::unexpected("it needs " + std::to_string((bytes + MIB - 1) / MIB) +
                           " MiB of memory, more than the budget of " + std::to_string(total_ / MIB) + " MiB");
  }
  std::unique_lock lock(mutex_);
  // taken_ never exceeds total_, so this subtraction cannot wrap, whereas `taken_ + bytes` could.
  returned_.wait(lock, [&] { return total_ - taken_ >= bytes; });
  taken_ += bytes;
  return Share(this, bytes);
}

void MemoryBudget::give_back(std::uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    taken_ -= bytes;
  }
  // Wakes all, since waiters need different amounts and a single one woken might still not fit.
  returned_.notify_all();
}

}  // namespace support
