/*
 * Appends DM text for strings and 32-bit floats to a caller's buffer, leaving what the buffer
 * already holds. Strings pick a delimiter by their content. Floats first leave through the special
 * values, because the logarithm that picks the layout needs a finite nonzero number. The rest are
 * rounded to six significant digits, then printed plain or with an exponent.
 */
#include "quillet/lexer/lexer_literal.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "support/numeric.hpp"

namespace quillet::lexer {

void write_quote(std::string& out, std::string_view text) {
  if (text.find("\"}") != std::string_view::npos) {
    out += "@@";
    out += text;
    out += '@';
  } else if (text.find_first_of("\"\n") != std::string_view::npos) {
    out += "{\"";
    out += text;
    out += "\"}";
  } else {
    out += '"';
    out += text;
    out += '"';
  }
}

void write_format_float(std::string& out, float x) {
  if (std::isnan(x)) {
    out += std::signbit(x) ? "-1.#IND" : "1.#IND";
    return;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-1.#INF" : "1.#INF";
    return;
  }
  if (x == 0.0f) {
    out += '0';
    return;
  }
  // Every step is 32-bit float arithmetic, so that the digits are those DM itself prints.
  const float e = std::floor(std::log10(std::fabs(x)));
  // Scales x so that six digits stand before the point: 1234567 has e = 6, so f = 0.1 and the
  // scaled value rounds to 123457.
  const float f = std::pow(10.0f, 5.0f - e);
  char buf[64];
  if (e >= 6.0f || e <= -5.0f) {
    float scaled;
    if (std::isinf(f)) {
      // Below 1e-34 the factor leaves the float range; scaling in double keeps the six digits.
      scaled = static_cast<float>(static_cast<double>(x) * std::pow(10.0, 5.0 - static_cast<double>(e)));
    } else {
      scaled = x * f;
    }
    const float m = std::round(scaled) * 0.00001f;
    constexpr float POWERS[] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};
    int p = 5;
    // Finds the fewest decimals that hold m exactly: 1.234 stops at k = 3, while 1.23457 keeps all
    // 5.
    for (int k = 0; k < 5; ++k) {
      float t = m * POWERS[k];
      if (t == std::round(t)) {
        p = k;
        break;
      }
    }
    auto r = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::fixed, p);
    out.append(buf, r.ptr);
    out += 'e';
    out += std::to_string(support::saturating_cast<int>(e));
    return;
  }
  const float v = std::round(x * f) / f;
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

}  // namespace quillet::lexer
