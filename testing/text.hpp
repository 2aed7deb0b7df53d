#pragma once

// Texts that tests build: hostile inputs made of one piece repeated.

#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

/// How many times a hostile input repeats its piece: far past every depth bound, so that a
/// missing bound shows as a stack overflow rather than passing by luck.
inline constexpr std::size_t HOSTILE = 100000;

/// `s` written `n` times.
inline std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace test_support
