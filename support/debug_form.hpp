#pragma once

// The structural ("debug") text form shared by every type that messages quote: records
// `Name { a: x, b: y }`, tuples `Name(x, y)`, lists `[x, y]`, optionals `None` / `Some(x)`, quoted
// strings with escapes and shortest-digit floats. Types take part by providing
// `void debug_fmt(support::debug::Writer&, const T&)` in their own namespace.

#include <concepts>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace support::debug {

class Writer;

/// Writes `text` as a quoted string: `\"`, `\\`, `\t`, `\r`, `\n`, `\0` escaped, other control
/// characters as `\u{1b}`, bytes that are not UTF-8 as `\xff`; everything else as it is.
void write_quoted(std::string& out, std::string_view text);

/// Writes one character between single quotes: `\'`, `\\`, `\t`, `\r`, `\n`, `\0` escaped; other
/// C0 and C1 controls, DEL, the no-break space and the soft hyphen as `\u{a0}`; a double quote and
/// every other character as its UTF-8 text.
void write_quoted_char(std::string& out, char32_t c);

/// Writes a 32-bit float with the fewest digits that read back as the same float: positional with
/// ".0" for whole numbers when 1e-4 <= |x| < 1e16 or x is 0, else `1.5e-7`; `NaN`, `inf`, `-inf`.
void write_f32(std::string& out, float value);

/// The same layout for a 64-bit float.
void write_f64(std::string& out, double value);

/// A 64-bit float with the fewest digits, always positional ("0.0000001", "1e16" as
/// "10000000000000000.0"), ".0" for whole numbers; `NaN`, `inf`, `-inf`.
void write_f64_positional(std::string& out, double value);

template <class T>
concept HasDebugFmt = requires(Writer& w, const T& value) {
  debug_fmt(w, value);
};

/// Accumulates a debug form into a string, in the single-line or the alternate (multi-line) layout.
class Writer {
 public:
  explicit Writer(std::string& out, bool alternate = false) : out_(out), alternate_(alternate) {}

  /// True for the multi-line layout: one field or item per line, indented by four spaces, each
  /// followed by a comma.
  bool alternate() const { return alternate_; }

  /// Appends text as it is.
  void raw(std::string_view text) { out_ += text; }

  /// Appends the debug form of any supported value.
  template <class T>
  void value(const T& v);

  class Record;
  class Tuple;
  class List;
  class Map;

  /// Starts `Name { field: value, ... }`; a record without fields prints as its name.
  Record record(std::string_view name);
  /// Starts `Name(item, ...)`; an empty name gives a plain tuple `(a, b)`.
  Tuple tuple(std::string_view name);
  /// Starts `[item, ...]`.
  List list();
  /// Starts `{key: value, ...}`.
  Map map();

 private:
  friend class Record;
  friend class Tuple;
  friend class List;
  friend class Map;

  // Shared by the four builders: the separator before an element, and the closing bracket.
  void open_element(bool& first);
  void close(bool any, bool indented, std::string_view closing, bool blank_before);
  void newline() {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(indent_) * 4, ' ');
  }

  std::string& out_;
  bool alternate_;
  int indent_ = 0;
};

class Writer::Record {
 public:
  template <class T>
  Record& field(std::string_view name, const T& v) {
    if (first_) {
      w_.out_ += w_.alternate_ ? " {" : " { ";
      ++w_.indent_;
    }
    w_.open_element(first_);
    w_.out_ += name;
    w_.out_ += ": ";
    w_.value(v);
    return *this;
  }
  void finish() {
    if (!first_) w_.close(true, true, "}", true);
  }

 private:
  friend class Writer;
  explicit Record(Writer& w) : w_(w) {}
  Writer& w_;
  bool first_ = true;
};

class Writer::Tuple {
 public:
  template <class T>
  Tuple& item(const T& v) {
    if (first_) {
      w_.out_ += '(';
      ++w_.indent_;
    }
    w_.open_element(first_);
    w_.value(v);
    return *this;
  }
  void finish() {
    if (!first_) {
      w_.close(true, true, ")", false);
    } else if (always_parens_) {
      w_.out_ += "()";
    }
  }

 private:
  friend class Writer;
  Tuple(Writer& w, bool always_parens) : w_(w), always_parens_(always_parens) {}
  Writer& w_;
  bool first_ = true;
  bool always_parens_;
};

class Writer::List {
 public:
  template <class T>
  List& item(const T& v) {
    w_.open_element(first_);
    w_.value(v);
    return *this;
  }
  void finish() { w_.close(!first_, true, "]", false); }

 private:
  friend class Writer;
  explicit List(Writer& w) : w_(w) {
    w_.out_ += '[';
    ++w_.indent_;
  }
  Writer& w_;
  bool first_ = true;
};

class Writer::Map {
 public:
  template <class K, class V>
  Map& entry(const K& key, const V& v) {
    w_.open_element(first_);
    w_.value(key);
    w_.out_ += ": ";
    w_.value(v);
    return *this;
  }
  void finish() { w_.close(!first_, true, "}", false); }

 private:
  friend class Writer;
  explicit Map(Writer& w) : w_(w) {
    w_.out_ += '{';
    ++w_.indent_;
  }
  Writer& w_;
  bool first_ = true;
};

inline Writer::Record Writer::record(std::string_view name) {
  out_ += name;
  return Record(*this);
}
inline Writer::Tuple Writer::tuple(std::string_view name) {
  out_ += name;
  return Tuple(*this, name.empty());
}
inline Writer::List Writer::list() { return List(*this); }
inline Writer::Map Writer::map() { return Map(*this); }

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_sequence : std::false_type {};
template <class T, class A>
struct is_sequence<std::vector<T, A>> : std::true_type {};
template <class T, class A>
struct is_sequence<std::deque<T, A>> : std::true_type {};
template <class T, std::size_t N>
struct is_sequence<std::span<T, N>> : std::true_type {};
template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};
template <class T>
struct is_pointer_like : std::false_type {};
template <class T, class D>
struct is_pointer_like<std::unique_ptr<T, D>> : std::true_type {};
template <class T>
struct is_pointer_like<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct is_std_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_std_map<std::map<K, V, C, A>> : std::true_type {};
}  // namespace detail

template <class T>
void Writer::value(const T& v) {
  if constexpr (HasDebugFmt<T>) {
    debug_fmt(*this, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    out_ += v ? "true" : "false";
  } else if constexpr (std::is_same_v<T, float>) {
    write_f32(out_, v);
  } else if constexpr (std::is_same_v<T, double>) {
    write_f64(out_, v);
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>) {
    out_ += std::to_string(v);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    write_quoted(out_, std::string_view(v));
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    write_quoted(out_, v.native());
  } else if constexpr (detail::is_optional<T>::value) {
    if (v) {
      tuple("Some").item(*v).finish();
    } else {
      out_ += "None";
    }
  } else if constexpr (detail::is_pointer_like<T>::value) {
    // An owning pointer is transparent: it prints as what it points to.
    value(*v);
  } else if constexpr (detail::is_pair<T>::value) {
    tuple("").item(v.first).item(v.second).finish();
  } else if constexpr (detail::is_sequence<T>::value) {
    auto l = list();
    for (const auto& item : v) l.item(item);
    l.finish();
  } else if constexpr (detail::is_std_map<T>::value) {
    auto m = map();
    for (const auto& [key, item] : v) m.entry(key, item);
    m.finish();
  } else {
    static_assert(sizeof(T) == 0, "no debug form for this type");
  }
}

/// Text that is written as it stands, for a field whose form was built elsewhere.
struct Raw {
  std::string_view text;
};
inline void debug_fmt(Writer& w, const Raw& r) { w.raw(r.text); }

/// The debug form of a value as a string.
template <class T>
std::string to_debug(const T& v, bool alternate = false) {
  std::string out;
  Writer w(out, alternate);
  w.value(v);
  return out;
}

}  // namespace support::debug
