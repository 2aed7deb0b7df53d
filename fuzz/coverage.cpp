// The coverage callback that -fsanitize-coverage=trace-pc calls at the head of every basic block
// of the instrumented code. This file itself is compiled without that flag and without the
// sanitizers' checks: it runs billions of times and touches only its own bitmap.

#include <cstdint>
#include <cstring>

#include "fuzz/engine.hpp"

namespace fuzz {

alignas(64) std::uint8_t coverage_map[MAP_SIZE];

namespace {

// The hashed location of the block this thread ran last, shifted so that the edges a->b and b->a
// land in different cells.
thread_local std::uintptr_t previous_location = 0;

}  // namespace

void reset_coverage() {
  std::memset(coverage_map, 0, sizeof coverage_map);
  previous_location = 0;
}

}  // namespace fuzz

extern "C" [[gnu::no_sanitize_coverage, gnu::no_sanitize("address", "undefined")]] void __sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  // Multiplicative hashing; the top bits are the best mixed.
  std::uintptr_t here = static_cast<std::uintptr_t>((static_cast<std::uint64_t>(pc) * 0x9E3779B97F4A7C15ULL) >> 40);
  std::size_t cell = (here ^ fuzz::previous_location) & (fuzz::MAP_SIZE - 1);
  fuzz::previous_location = here >> 1;
  // Relaxed atomic loads and stores, not an increment: the threaded target runs the library on
  // several threads at once, and a lost count there is of no consequence.
  std::uint8_t count = __atomic_load_n(&fuzz::coverage_map[cell], __ATOMIC_RELAXED);
  if (count != 255) __atomic_store_n(&fuzz::coverage_map[cell], static_cast<std::uint8_t>(count + 1), __ATOMIC_RELAXED);
}
