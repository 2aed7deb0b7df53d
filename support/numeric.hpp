#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace support {

/// Converts a floating-point value to an integer type without undefined behaviour: truncates toward
/// zero, clamps to the target's range, and gives 0 for NaN.
template <std::integral Int, std::floating_point Float>
constexpr Int saturating_cast(Float value) noexcept {
  if (std::isnan(value)) return 0;
  // The bounds as Float: the maximum may round up to 2^N, which is already out of range.
  constexpr Float lowest = static_cast<Float>(std::numeric_limits<Int>::min());
  constexpr Float highest = static_cast<Float>(std::numeric_limits<Int>::max());
  if (value <= lowest) return std::numeric_limits<Int>::min();
  if (value >= highest) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

/// Narrows a double to a float the way IEEE arithmetic does (rounding to nearest, out-of-range
/// magnitudes becoming infinities), without relying on an out-of-range conversion.
constexpr float narrow_to_f32(double value) noexcept {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double max = static_cast<double>(std::numeric_limits<float>::max());
  if (value > max || value < -max) {
    // Values just above FLT_MAX still round to it; only beyond half an ulp do they overflow.
    constexpr double overflow = max + 0x1p103;  // FLT_MAX + half of its ulp (2^104 / 2)
    if (value >= overflow) return std::numeric_limits<float>::infinity();
    if (value <= -overflow) return -std::numeric_limits<float>::infinity();
    return value > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
  }
  return static_cast<float>(value);
}

}  // namespace support
