#pragma once

// DM literal text: a text written as a DM string literal, and a 32-bit float written as DM writes
// numbers. The token text form and the DM text of constants both write them.

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace quillet::lexer {

/// A text written as a DM string literal: `@@text@` when it holds a double quote followed by "}",
/// else `{"text"}` when it holds a double quote or a line feed, else `"text"`; never escaped.
struct Quote {
  std::string_view text;
};

/// A 32-bit float written as DM writes numbers ("1e6", "0.333333", "1.#INF", "-1.#IND").
struct FormatFloat {
  float value;
};

/// Appends the DM string-literal form of a text.
void write_quote(std::string& out, std::string_view text);
/// Appends the DM number form of a float.
void write_format_float(std::string& out, float value);

}  // namespace quillet::lexer

template <>
struct fmt::formatter<quillet::lexer::Quote> : fmt::formatter<std::string_view> {
  auto format(const quillet::lexer::Quote& q, format_context& ctx) const {
    std::string out;
    quillet::lexer::write_quote(out, q.text);
    return fmt::formatter<std::string_view>::format(out, ctx);
  }
};

template <>
struct fmt::formatter<quillet::lexer::FormatFloat> : fmt::formatter<std::string_view> {
  auto format(const quillet::lexer::FormatFloat& f, format_context& ctx) const {
    std::string out;
    quillet::lexer::write_format_float(out, f.value);
    return fmt::formatter<std::string_view>::format(out, ctx);
  }
};
