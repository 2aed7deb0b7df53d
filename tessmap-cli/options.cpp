#include "tessmap-cli/options.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <utility>

namespace tessmap {

namespace {

constexpr std::string_view EMPTY_NUMBER = "cannot parse integer from empty string";
constexpr std::string_view INVALID_DIGIT = "invalid digit found in string";
constexpr std::string_view NUMBER_TOO_LARGE = "number too large to fit in target type";
constexpr std::string_view COORD_COUNT = "must specify 2 or 3 coordinates";

// A coordinate is x,y or x,y,z.
constexpr std::size_t MIN_COORDS = 2;
constexpr std::size_t MAX_COORDS = 3;

}  // namespace

std::expected<std::uint64_t, std::string> parse_u64(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string(EMPTY_NUMBER));
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  // A sign alone is not a number either.
  if (digits.empty()) return std::unexpected(std::string(INVALID_DIGIT));
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::unexpected(std::string(INVALID_DIGIT));
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value * 10 + digit <= max, asked without overflowing.
    if (value > (max - digit) / 10) return std::unexpected(std::string(NUMBER_TOO_LARGE));
    value = value * 10 + digit;
  }
  return value;
}

std::expected<CoordArg, std::string> CoordArg::from_str(std::string_view text) {
  std::array<std::uint64_t, MAX_COORDS> values{};
  std::size_t count = 0;
  // Every piece is read, also past the third: a bad number is reported before a wrong count.
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    std::expected<std::uint64_t, std::string> value =
        parse_u64(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!value) return std::unexpected(std::move(value.error()));
    if (count < MAX_COORDS) values[count] = *value;
    ++count;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (count < MIN_COORDS || count > MAX_COORDS) return std::unexpected(std::string(COORD_COUNT));
  return CoordArg{.x = values[0], .y = values[1], .z = values[2]};
}

std::string CoordArg::to_string() const {
  if (z == 0) return fmt::format("{},{}", x, y);
  return fmt::format("{},{},{}", x, y, z);
}

}  // namespace tessmap
