#pragma once

// Folded DM values: what the constant folder makes of an initialiser, what built-in vars hold,
// what a map file's var overrides become and what the render passes read. A constant owns
// everything inside it; copying one copies all of it.
//
// Two text forms: the DM text (source-like, through fmt: `fmt::format("{}", c)`) and the debug text
// (structural, through `support::debug::to_debug(c)`).

#include <fmt/format.h>
#include <tsl/ordered_map.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "quillet/ast/ast.hpp"
#include "support/box.hpp"
#include "support/debug_form.hpp"

namespace quillet::constants {

/// The constant type constructors, held as calls and never evaluated.
enum class ConstFn : std::uint8_t { Icon = 0, Matrix = 1, Newlist = 2, Sound = 3, Filter = 4, File = 5, Generator = 6 };

/// "icon", "matrix", "newlist", "sound", "filter", "file", "generator".
std::string_view dm_name(ConstFn fn);
/// "Icon", "Matrix", "Newlist", "Sound", "Filter", "File", "Generator".
std::string_view debug_name(ConstFn fn);
/// The constructor of a DM name, or nothing.
std::optional<ConstFn> const_fn_from_name(std::string_view name);
/// The debug form of a constructor: its debug name.
void debug_fmt(support::debug::Writer& w, ConstFn fn);

/// Hash of texts that also accepts views, for maps keyed by owned text.
struct TextHash {
  using is_transparent = void;
  /// The hash of the text's bytes.
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

struct Pop;
struct Element;

/// The elements of a list, an argument list or a call, in source order.
using Elements = std::vector<Element>;

/// A folded DM value.
class Constant {
 public:
  /// `null`, with the declared type path of the var it was folded for, when there is one.
  struct Null {
    std::optional<ast::TreePath> type_path;
  };
  /// A `new` call held as a value: the type when one was given, the arguments when a list was.
  struct New {
    std::optional<support::Box<Pop>> type_;
    std::optional<Elements> args;
  };
  /// `list(...)`.
  struct List {
    Elements elements;
  };
  /// A call of a constant type constructor: `icon('a.dmi')`, `matrix()`.
  struct Call {
    ConstFn fn;
    Elements args;
  };
  /// A type path with var overrides.
  struct Prefab {
    support::Box<Pop> pop;
  };
  /// A string.
  struct String {
    std::string text;
  };
  /// A file name, written between single quotes in DM.
  struct Resource {
    std::string path;
  };
  /// A number: every DM number is a 32-bit float.
  struct Float {
    float value;
  };

  /// The variants in tag order.
  using Variant = std::variant<Null, New, List, Call, Prefab, String, Resource, Float>;
  /// The variant held.
  Variant value;

  /// The untyped null.
  Constant() : value(Null{}) {}
  /// A constant of one variant.
  template <ast::AlternativeOf<Variant> A>
  Constant(A&& alt) : value(std::forward<A>(alt)) {}  // NOLINT: implicit on purpose

  /// The untyped null.
  static Constant null() { return Constant(Null{}); }
  /// A number.
  static Constant number(float value) { return Constant(Float{value}); }
  /// A string.
  static Constant string(std::string text) { return Constant(String{std::move(text)}); }
  /// A resource.
  static Constant resource(std::string path) { return Constant(Resource{std::move(path)}); }
  /// A type path without vars.
  static Constant prefab(ast::TreePath path);

  /// Null, the number 0 (either zero) and the empty string are false; everything else, NaN
  /// included, is true.
  bool is_truthy() const;

  /// The number, when this is a `Float`.
  std::optional<float> to_float() const;
  /// The text, when this is a `String`.
  std::optional<std::string_view> as_str() const;
  /// The type path with its vars, when this is a `Prefab`.
  const Pop* as_prefab() const;

  /// A deep copy (the same as copying).
  Constant clone() const { return *this; }

  /// The variant `A`, when it is the one held.
  template <class A>
  const A* get_if() const {
    return std::get_if<A>(&value);
  }
  /// The variant `A`, when it is the one held.
  template <class A>
  A* get_if() {
    return std::get_if<A>(&value);
  }
  /// True when the variant held is `A`.
  template <class A>
  bool is() const {
    return std::holds_alternative<A>(value);
  }
  /// The variant's number: its place in the declaration order, from 0.
  std::size_t tag() const { return value.index(); }

  /// Equal variants with equal contents: typed and untyped nulls differ, NaN equals NaN, 0
  /// equals -0, and prefab vars are compared by name whatever their order.
  friend bool operator==(const Constant& a, const Constant& b);
};

/// One element: a key and its optional association (`key = value`).
struct Element {
  /// The element itself, or the key of an association.
  Constant key;
  /// The associated value, when one is written.
  std::optional<Constant> value;

  /// Equal keys, and associations both absent or equal.
  friend bool operator==(const Element&, const Element&) = default;
};

/// The var overrides of a type path, in insertion order. The entries are kept in a vector, so an
/// empty map allocates nothing and copies and moves cheaply; an insertion may move the entries.
using PopVars =
    tsl::ordered_map<std::string, Constant, TextHash, std::equal_to<>, std::allocator<std::pair<std::string, Constant>>,
                     std::vector<std::pair<std::string, Constant>>>;

/// The same var names with equal values, whatever their order.
bool same_vars(const PopVars& a, const PopVars& b);

/// A type path (segments without slashes: "/obj/item" is "obj", "item") with var overrides.
struct Pop {
  /// The type path's segments.
  ast::TreePath path;
  /// The var overrides.
  PopVars vars;

  /// A type path with no vars.
  static Pop from_path(ast::TreePath path) { return Pop{std::move(path), {}}; }

  /// Paths equal segment by segment, and the same vars with equal values in any order.
  friend bool operator==(const Pop& a, const Pop& b);
};

/// Feeds values into a 64-bit hash; the order of feeding matters.
class Hasher {
 public:
  /// Feeds a 64-bit number.
  void u64(std::uint64_t value);
  /// Feeds bytes.
  void bytes(std::string_view data);
  /// The hash of everything fed so far.
  std::uint64_t finish() const;

 private:
  std::uint64_t state_ = 0xcbf29ce484222325ULL;
};

/// Feeds a constant into a hasher; equal constants feed alike, whatever the order of prefab vars.
void hash_append(Hasher& h, const Constant& c);
/// Feeds a type path and its vars, sorted by name.
void hash_append(Hasher& h, const Pop& pop);

/// The hash of a constant, consistent with its equality.
std::size_t hash_value(const Constant& c);
/// The hash of a type path with its vars, consistent with its equality.
std::size_t hash_value(const Pop& pop);

/// Hash functor for constants used as keys of hash sets and maps.
struct ConstantHash {
  /// The constant's hash.
  std::size_t operator()(const Constant& c) const { return hash_value(c); }
};

/// The debug text: `Null(None)`, `Float(1.0)`, `Prefab(Pop { path: ["obj"], vars: {} })`, ...
void debug_fmt(support::debug::Writer& w, const Constant& c);
/// `Pop { path: ["obj"], vars: {"a": Float(1.0)} }`.
void debug_fmt(support::debug::Writer& w, const Pop& pop);
/// `(key, None)` or `(key, Some(value))`.
void debug_fmt(support::debug::Writer& w, const Element& e);

/// The DM text of a constant, as `fmt::format("{}", c)` writes it.
std::string dm_text(const Constant& c);
/// The DM text of a type path with its vars: `/obj/item {name = "x"; amount = 2}`.
std::string dm_text(const Pop& pop);

}  // namespace quillet::constants

/// Constants as keys of standard hash containers.
template <>
struct std::hash<quillet::constants::Constant> {
  /// The constant's hash.
  std::size_t operator()(const quillet::constants::Constant& c) const { return quillet::constants::hash_value(c); }
};

/// A constant displays as its DM text.
template <>
struct fmt::formatter<quillet::constants::Constant> : fmt::formatter<std::string_view> {
  auto format(const quillet::constants::Constant& c, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillet::constants::dm_text(c), ctx);
  }
};

/// A type path with its vars displays as its DM text.
template <>
struct fmt::formatter<quillet::constants::Pop> : fmt::formatter<std::string_view> {
  auto format(const quillet::constants::Pop& pop, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillet::constants::dm_text(pop), ctx);
  }
};

/// A constructor displays as its DM name.
template <>
struct fmt::formatter<quillet::constants::ConstFn> : fmt::formatter<std::string_view> {
  auto format(quillet::constants::ConstFn fn, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillet::constants::dm_name(fn), ctx);
  }
};
