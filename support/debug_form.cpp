/*
 * Builds the pieces of the debug text: separators and closing brackets for the Writer's builders,
 * quoted strings and characters, and floats. The builders keep a `first` flag that open_element
 * clears and that decides what close writes, so an empty builder gets no separators. Both quoted
 * forms go through write_shared_escape and add their own delimiter. Floats pass from write_float,
 * which picks digits and layout, to layout_float, which places the point.
 */
#include "support/debug_form.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "support/utf8.hpp"

namespace support::debug {

// A comma is written when the next element begins, not when one ends; in the alternate layout
// close adds the last one.
void Writer::open_element(bool& first) {
  if (alternate_) {
    if (!first) out_ += ',';
    newline();
  } else if (!first) {
    out_ += ", ";
  }
  first = false;
}

// Indentation drops before the line break, so the bracket lines up with the line that opened it.
// With `any` false no break or comma is written, which keeps an empty list as `[]`.
void Writer::close(bool any, bool indented, std::string_view closing, bool blank_before) {
  if (indented) --indent_;
  if (any) {
    if (alternate_) {
      out_ += ',';
      newline();
    } else if (blank_before) {
      out_ += ' ';
    }
  }
  out_ += closing;
}

namespace {

void write_unicode_escape(std::string& out, char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
  out += buf;
}

// The escapes both quoted forms share: the backslash, the four control characters with names of
// their own, and every other C0 control, DEL and C1 control as `\u{hex}`. False when `c` needs
// none of them.
bool write_shared_escape(std::string& out, char32_t c) {
  switch (c) {
    case '\\': out += "\\\\"; return true;
    case '\t': out += "\\t"; return true;
    case '\r': out += "\\r"; return true;
    case '\n': out += "\\n"; return true;
    case '\0': out += "\\0"; return true;
    default: break;
  }
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
    write_unicode_escape(out, c);
    return true;
  }
  return false;
}

}  // namespace

void write_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '"') {
        out += "\\\"";
      } else if (!write_shared_escape(out, c)) {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // Starts at 1 so that the loop advances even if a failed decode leaves it as it is.
    std::size_t bad = 1;
    if (auto d = utf8::decode(text.substr(i), &bad)) {
      if (!write_shared_escape(out, d->code_point)) out.append(text.substr(i, d->length));
      i += d->length;
    } else {
      for (std::size_t k = 0; k < bad; ++k) {
        char buf[8];
        // Without the cast a signed char of 0xFF would widen to a negative int and print as
        // ffffffff.
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[i + k]));
        out += buf;
      }
      i += bad;
    }
  }
  out += '"';
}

void write_quoted_char(std::string& out, char32_t c) {
  out += '\'';
  if (c == '\'') {
    out += "\\'";
  } else if (!write_shared_escape(out, c)) {
    // A no-break space and a soft hyphen would show as a blank or as nothing at all; a value that
    // is no Unicode scalar has no UTF-8 form.
    if (c == 0xA0 || c == 0xAD || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      write_unicode_escape(out, c);
    } else {
      utf8::append(out, c);
    }
  }
  out += '\'';
}

namespace {

// Lays out shortest round-trip digits. `sci` is std::to_chars' scientific form ("-1.5e-05").
void layout_float(std::string& out, std::string_view sci, bool positional) {
  std::size_t e_pos = sci.find('e');
  std::string_view mantissa = sci.substr(0, e_pos);
  int exponent = 0;
  // from_chars accepts no leading plus, so it is stepped over; "e-05" gives -5, which also drops
  // the padding zero.
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  bool negative = mantissa.front() == '-';
  if (negative) mantissa.remove_prefix(1);
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  if (negative) out += '-';
  if (!positional) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(exponent);
    return;
  }
  // The decimal point goes after (exponent + 1) digits.
  long point = static_cast<long>(exponent) + 1;
  long count = static_cast<long>(digits.size());
  // For 1.5e-5 the digits are 15 and point is -4: "0.", four zeros, then 15 gives 0.000015.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= count) {
    // 1e16 has one digit and point 17, so 16 zeros follow it.
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
}

// Converts in the type F itself: 0.1f widened to double first would need digits such as
// 0.10000000149011612. NaN and infinities leave early because layout_float relies on finding an
// exponent.
template <class F>
void write_float(std::string& out, F value, bool always_positional) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  F magnitude = std::fabs(value);
  // Zero needs its own test, being below 1e-4.
  bool positional = always_positional || value == 0 || (magnitude >= F(1e-4) && magnitude < F(1e16));
  layout_float(out, std::string_view(buf, static_cast<std::size_t>(result.ptr - buf)), positional);
}

}  // namespace

void write_f32(std::string& out, float value) { write_float(out, value, false); }
void write_f64(std::string& out, double value) { write_float(out, value, false); }
void write_f64_positional(std::string& out, double value) { write_float(out, value, true); }

}  // namespace support::debug
