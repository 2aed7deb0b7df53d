#pragma once

// The table of the platform's built-in types, vars and procs, held as plain constant data and
// walked in order by `quillet::builtins::register_builtins`. Every text is static, so the table
// needs no initialisation at start-up and registration copies only what the tree keeps.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace quillet::builtins {

/// What a row registers: a type, a var (declaration or override) or a proc.
enum class RowKind : std::uint8_t { Type, Var, Proc };

/// The constant a var row gives its var: none, a number, a string or a type path.
enum class ValueKind : std::uint8_t { None, Number, String, TypePath };

/// One registration of the built-in table.
struct BuiltinRow {
  RowKind kind = RowKind::Type;
  /// The path elements joined by '/', without a leading one: "atom/var/tmp/list/overlays".
  std::string_view path;
  ValueKind value = ValueKind::None;
  /// The value of a Number row.
  float number = 0;
  /// The text of a String row, or the type path of a TypePath row ("/atom/movable").
  std::string_view text;
  /// The var's entry in the platform's reference documentation ("/atom/var/dir"); empty for none.
  std::string_view reference;
  /// The parameter names of a Proc row joined by ','; empty for a proc without parameters.
  std::string_view params;
};

/// The rows of the built-in table, in registration order.
std::span<const BuiltinRow> builtin_table();

/// The pieces of a text between separators, as a forward range of borrowed views. An empty text
/// has no pieces; "a/b" has two; empty pieces inside the text are kept.
class Split {
 public:
  /// A position in the split text; a default-constructed iterator is the end.
  class iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    iterator() = default;
    constexpr iterator(std::string_view text, char separator) : sep_(separator), done_(false) { take(text); }
    constexpr std::string_view operator*() const { return piece_; }
    constexpr iterator& operator++() {
      if (has_rest_) {
        take(rest_);
      } else {
        done_ = true;
      }
      return *this;
    }
    constexpr iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend constexpr bool operator==(const iterator& a, const iterator& b) {
      if (a.done_ || b.done_) return a.done_ == b.done_;
      return a.piece_.data() == b.piece_.data() && a.piece_.size() == b.piece_.size();
    }

   private:
    constexpr void take(std::string_view text) {
      const std::size_t cut = text.find(sep_);
      has_rest_ = cut != std::string_view::npos;
      piece_ = text.substr(0, cut);
      rest_ = has_rest_ ? text.substr(cut + 1) : std::string_view{};
    }

    std::string_view piece_;
    std::string_view rest_;
    char sep_ = '/';
    bool has_rest_ = false;
    bool done_ = true;
  };

  constexpr Split(std::string_view text, char separator) : text_(text), sep_(separator) {}
  constexpr iterator begin() const { return text_.empty() ? iterator() : iterator(text_, sep_); }
  constexpr iterator end() const { return iterator(); }
  /// The number of pieces.
  constexpr std::size_t size() const {
    if (text_.empty()) return 0;
    std::size_t n = 1;
    for (char c : text_) n += c == sep_ ? 1 : 0;
    return n;
  }

 private:
  std::string_view text_;
  char sep_;
};

/// The path elements of a row.
constexpr Split elements(const BuiltinRow& row) { return Split(row.path, '/'); }

/// The parameter names of a proc row.
constexpr Split parameter_names(const BuiltinRow& row) { return Split(row.params, ','); }

/// The segments of a type-path value ("/atom/movable" gives "atom", "movable").
constexpr Split type_path_segments(const BuiltinRow& row) {
  std::string_view path = row.text;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return Split(path, '/');
}

}  // namespace quillet::builtins
