/*
 * Compares, hashes and prints folded constants and type paths with their overrides. Each of these
 * jobs branches on the variant held and recurses, because a constant can hold a type path whose
 * vars are constants again. Equality and hashing form a pair: whatever equality treats as the same
 * must feed the hasher the same, so a change to one needs a look at the other. The DM text is
 * built by appending to one string passed down the recursion, while the debug text goes through a
 * structural writer. Neither text sorts the vars, so two equal values can print differently.
 */
#include "quillet/constants/constants.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "quillet/lexer/lexer_literal.hpp"

namespace quillet::constants {

// ---------------------------------------------------------------------------------------------
// Constructors

namespace {

struct ConstFnName {
  std::string_view dm;
  std::string_view debug;
};

// The order must follow the enumerators of `ConstFn`, since lookups go by position in both
// directions. The assertion below checks the number of rows, not their order.
constexpr auto CONST_FN_TABLE = std::to_array<ConstFnName>({
    {"icon", "Icon"},
    {"matrix", "Matrix"},
    {"newlist", "Newlist"},
    {"sound", "Sound"},
    {"filter", "Filter"},
    {"file", "File"},
    {"generator", "Generator"},
});

// Indexed by the constructor's value.
static_assert(CONST_FN_TABLE.size() == static_cast<std::size_t>(ConstFn::Generator) + 1);

}  // namespace

std::string_view dm_name(ConstFn fn) { return CONST_FN_TABLE[static_cast<std::size_t>(fn)].dm; }
std::string_view debug_name(ConstFn fn) { return CONST_FN_TABLE[static_cast<std::size_t>(fn)].debug; }

// Matches the DM spelling exactly, case included: "matrix" is found in row 1 and gives
// `ConstFn::Matrix`, while "Matrix" gives nothing.
std::optional<ConstFn> const_fn_from_name(std::string_view name) {
  for (std::size_t i = 0; i < CONST_FN_TABLE.size(); ++i) {
    if (CONST_FN_TABLE[i].dm == name) return static_cast<ConstFn>(i);
  }
  return std::nullopt;
}

void debug_fmt(support::debug::Writer& w, ConstFn fn) { w.raw(debug_name(fn)); }

// ---------------------------------------------------------------------------------------------
// Accessors and truth

Constant Constant::prefab(ast::TreePath path) { return Constant(Prefab{Pop::from_path(std::move(path))}); }

bool Constant::is_truthy() const {
  if (is<Null>()) return false;
  if (const Float* f = get_if<Float>()) return f->value != 0.0f;  // NaN compares unequal: true
  if (const String* s = get_if<String>()) return !s->text.empty();
  // Reached by every remaining variant, so an empty list and a resource with an empty path both
  // count as true.
  return true;
}

std::optional<float> Constant::to_float() const {
  if (const Float* f = get_if<Float>()) return f->value;
  return std::nullopt;
}

// The view points into this constant's own text, so it must not be used after the constant is
// changed or destroyed.
std::optional<std::string_view> Constant::as_str() const {
  if (const String* s = get_if<String>()) return std::string_view(s->text);
  return std::nullopt;
}

// The pointer is borrowed from the constant, which keeps ownership; null means another variant is
// held.
const Pop* Constant::as_prefab() const {
  if (const Prefab* p = get_if<Prefab>()) return p->pop.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Equality

namespace {

// Treating NaN as equal to itself keeps equality reflexive; otherwise a constant holding NaN could
// never be found again as a hash key. `float_key` follows the same rule.
bool float_equal(float a, float b) {
  if (std::isnan(a)) return std::isnan(b);
  return a == b;
}

bool equal_alt(const Constant::Null& a, const Constant::Null& b) { return a.type_path == b.type_path; }
bool equal_alt(const Constant::New& a, const Constant::New& b) { return a.type_ == b.type_ && a.args == b.args; }
bool equal_alt(const Constant::List& a, const Constant::List& b) { return a.elements == b.elements; }
bool equal_alt(const Constant::Call& a, const Constant::Call& b) { return a.fn == b.fn && a.args == b.args; }
// Compares the type paths the boxes hold, so two separately built prefabs can be equal.
bool equal_alt(const Constant::Prefab& a, const Constant::Prefab& b) { return *a.pop == *b.pop; }
bool equal_alt(const Constant::String& a, const Constant::String& b) { return a.text == b.text; }
bool equal_alt(const Constant::Resource& a, const Constant::Resource& b) { return a.path == b.path; }
bool equal_alt(const Constant::Float& a, const Constant::Float& b) { return float_equal(a.value, b.value); }

}  // namespace

bool operator==(const Constant& a, const Constant& b) {
  // This check is what allows the dereference below: with equal indexes, `get_if` on `b` finds the
  // type visited in `a` and cannot return null.
  if (a.value.index() != b.value.index()) return false;
  return std::visit(
      [&b](const auto& left) {
        using A = std::remove_cvref_t<decltype(left)>;
        return equal_alt(left, *std::get_if<A>(&b.value));
      },
      a.value);
}

// Names are unique within a map, so equal sizes plus every name of `a` found in `b` mean the same
// set of names; no second pass from `b` is needed.
bool same_vars(const PopVars& a, const PopVars& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, value] : a) {
    auto it = b.find(std::string_view(name));
    if (it == b.end() || !(it->second == value)) return false;
  }
  return true;
}

bool operator==(const Pop& a, const Pop& b) { return a.path == b.path && same_vars(a.vars, b.vars); }

// ---------------------------------------------------------------------------------------------
// Hashing

void Hasher::u64(std::uint64_t value) {
  // Feeds the low byte first by shifting, so the result does not depend on the machine's byte
  // order. The number 1 goes in as one byte 01 and seven zero bytes, and the zero bytes still
  // change the state through the multiplication.
  for (int i = 0; i < 8; ++i) {
    state_ ^= (value >> (i * 8)) & 0xFF;
    state_ *= 0x100000001b3ULL;
  }
}

void Hasher::bytes(std::string_view data) {
  for (char c : data) {
    // Without the cast, a byte of 0x80 or above would be sign-extended where `char` is signed and
    // would flip the upper bits of the state as well.
    state_ ^= static_cast<unsigned char>(c);
    state_ *= 0x100000001b3ULL;
  }
}

std::uint64_t Hasher::finish() const {
  // A final avalanche so that nearby inputs spread over the buckets of a power-of-two table.
  std::uint64_t x = state_;
  // Multiplication carries differences only towards the higher bits; the shifts bring them back
  // down to the low bits that pick a bucket. Works on a copy, so feeding can go on afterwards.
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

namespace {

// A text is its bytes and then 0xFF, a byte that UTF-8 never holds, so that ("ab", "c") and
// ("a", "bc") feed differently.
void hash_text(Hasher& h, std::string_view text) {
  h.bytes(text);
  h.bytes("\xFF");
}

// The count and the flag for each value mark where things end: `list(a, b)` feeds a count of 2
// with two flags of 0, and `list(a = b)` a count of 1 with a flag of 1.
void hash_elements(Hasher& h, const Elements& elements) {
  h.u64(elements.size());
  for (const Element& e : elements) {
    hash_append(h, e.key);
    h.u64(e.value ? 1 : 0);
    if (e.value) hash_append(h, *e.value);
  }
}

// Every NaN gets one key; other values have 0 added first, so -0 and 0 share theirs.
std::uint64_t float_key(float value) {
  // Bit 32 is set here, and the other return value fits in 32 bits, so the key for NaN never
  // coincides with that of a number.
  if (std::isnan(value)) return 0x7FC00000ULL | (1ULL << 32);
  float canonical = value + 0.0f;
  return std::bit_cast<std::uint32_t>(canonical);
}

}  // namespace

void hash_append(Hasher& h, const Pop& pop) {
  h.u64(pop.path.size());
  for (const std::string& segment : pop.path) hash_text(h, segment);
  // Sorted by name so that the order of insertion does not count; the count is not fed.
  std::vector<const std::pair<std::string, Constant>*> sorted;
  // Sorts pointers to the entries, which avoids deep copies of the constants; they stay valid
  // because the map is not changed here.
  sorted.reserve(pop.vars.size());
  for (const auto& entry : pop.vars) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* entry : sorted) {
    hash_text(h, entry->first);
    hash_append(h, entry->second);
  }
}

void hash_append(Hasher& h, const Constant& c) {
  // The tag goes first so that variants with the same content differ, such as the string "a" and
  // the resource 'a'.
  h.u64(c.tag());
  if (const auto* n = c.get_if<Constant::Null>()) {
    // Typed and untyped nulls are unequal, so the presence of the path is fed before its segments.
    h.u64(n->type_path ? 1 : 0);
    if (n->type_path) {
      h.u64(n->type_path->size());
      for (const std::string& segment : *n->type_path) hash_text(h, segment);
    }
  } else if (const auto* nw = c.get_if<Constant::New>()) {
    h.u64(nw->type_ ? 1 : 0);
    if (nw->type_) hash_append(h, **nw->type_);
    h.u64(nw->args ? 1 : 0);
    if (nw->args) hash_elements(h, *nw->args);
  } else if (const auto* list = c.get_if<Constant::List>()) {
    hash_elements(h, list->elements);
  } else if (const auto* call = c.get_if<Constant::Call>()) {
    h.u64(static_cast<std::uint64_t>(call->fn));
    hash_elements(h, call->args);
  } else if (const auto* prefab = c.get_if<Constant::Prefab>()) {
    hash_append(h, *prefab->pop);
  } else if (const auto* s = c.get_if<Constant::String>()) {
    hash_text(h, s->text);
  } else if (const auto* r = c.get_if<Constant::Resource>()) {
    hash_text(h, r->path);
  } else if (const auto* f = c.get_if<Constant::Float>()) {
    h.u64(float_key(f->value));
  }
}

std::size_t hash_value(const Constant& c) {
  Hasher h;
  hash_append(h, c);
  return static_cast<std::size_t>(h.finish());
}

std::size_t hash_value(const Pop& pop) {
  Hasher h;
  hash_append(h, pop);
  return static_cast<std::size_t>(h.finish());
}

// ---------------------------------------------------------------------------------------------
// DM text

namespace {

// Declared ahead because `write_pop` and `write_dm` call each other.
void write_dm(std::string& out, const Constant& c);

void write_pop(std::string& out, const Pop& pop) {
  fmt::format_to(std::back_inserter(out), "{}", ast::FormatTreePath{pop.path});
  // The same layout as ast::FormatVars, written in place so that nested values need no copies.
  bool first = true;
  // The first var opens the brace and later ones add "; ", as in `/obj/item {name = "x"; amount =
  // 2}`. With no vars, `first` stays true and no braces are written.
  for (const auto& [name, value] : pop.vars) {
    out += first ? " {" : "; ";
    out += name;
    out += " = ";
    write_dm(out, value);
    first = false;
  }
  if (!first) out += '}';
}

void write_element(std::string& out, const Element& e) {
  write_dm(out, e.key);
  if (e.value) {
    out += " = ";
    write_dm(out, *e.value);
  }
}

// Elements separated by ", " (argument lists and calls).
void write_args(std::string& out, const Elements& elements) {
  out += '(';
  bool first = true;
  for (const Element& e : elements) {
    if (!first) out += ", ";
    write_element(out, e);
    first = false;
  }
  out += ')';
}

void write_dm(std::string& out, const Constant& c) {
  if (c.is<Constant::Null>()) {
    // The declared type path is dropped, so typed and untyped nulls give the same text although
    // they compare unequal.
    out += "null";
  } else if (const auto* nw = c.get_if<Constant::New>()) {
    out += "new";
    if (nw->type_) {
      out += ' ';
      write_pop(out, **nw->type_);
    }
    // Absent and empty arguments stay distinct: the first gives `new`, the second `new()`.
    if (nw->args) write_args(out, *nw->args);
  } else if (const auto* list = c.get_if<Constant::List>()) {
    // A list separates elements with "," alone, and with ", " after an element that has an
    // association.
    out += "list(";
    for (std::size_t i = 0; i < list->elements.size(); ++i) {
      // The separator depends on the element before it: with a value only on the first of three,
      // the result has the shape `list("a" = 1, "b","c")`.
      if (i > 0) out += list->elements[i - 1].value ? ", " : ",";
      write_element(out, list->elements[i]);
    }
    out += ')';
  } else if (const auto* call = c.get_if<Constant::Call>()) {
    out += dm_name(call->fn);
    write_args(out, call->args);
  } else if (const auto* prefab = c.get_if<Constant::Prefab>()) {
    write_pop(out, *prefab->pop);
  } else if (const auto* s = c.get_if<Constant::String>()) {
    lexer::write_quote(out, s->text);
  } else if (const auto* r = c.get_if<Constant::Resource>()) {
    out += '\'';
    out += r->path;
    out += '\'';
  } else if (const auto* f = c.get_if<Constant::Float>()) {
    lexer::write_format_float(out, f->value);
  }
}

}  // namespace

std::string dm_text(const Constant& c) {
  std::string out;
  write_dm(out, c);
  return out;
}

std::string dm_text(const Pop& pop) {
  std::string out;
  write_pop(out, pop);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Debug text

void debug_fmt(support::debug::Writer& w, const Element& e) { w.tuple("").item(e.key).item(e.value).finish(); }

namespace {

// The vars of a Pop as a debug map, in insertion order.
struct VarsForm {
  // Wraps the vars in a type of their own to select the map form below. It holds only a reference,
  // so the vars must outlive it.
  const PopVars& vars;
};

void debug_fmt(support::debug::Writer& w, const VarsForm& v) {
  auto m = w.map();
  for (const auto& [name, value] : v.vars) m.entry(name, value);
  m.finish();
}

// One overload for each variant, picked at compile time by the visit in `debug_fmt`; a new variant
// without one does not compile. The `if` chains in `write_dm` and `hash_append` give no such
// error: an unhandled variant would print nothing and feed only its tag.
void alt(support::debug::Writer& w, const Constant::Null& c) { w.tuple("Null").item(c.type_path).finish(); }
void alt(support::debug::Writer& w, const Constant::New& c) {
  w.record("New").field("type_", c.type_).field("args", c.args).finish();
}
void alt(support::debug::Writer& w, const Constant::List& c) { w.tuple("List").item(c.elements).finish(); }
void alt(support::debug::Writer& w, const Constant::Call& c) { w.tuple("Call").item(c.fn).item(c.args).finish(); }
void alt(support::debug::Writer& w, const Constant::Prefab& c) { w.tuple("Prefab").item(c.pop).finish(); }
void alt(support::debug::Writer& w, const Constant::String& c) { w.tuple("String").item(c.text).finish(); }
void alt(support::debug::Writer& w, const Constant::Resource& c) { w.tuple("Resource").item(c.path).finish(); }
void alt(support::debug::Writer& w, const Constant::Float& c) { w.tuple("Float").item(c.value).finish(); }

}  // namespace

void debug_fmt(support::debug::Writer& w, const Pop& pop) {
  w.record("Pop").field("path", pop.path).field("vars", VarsForm{pop.vars}).finish();
}

void debug_fmt(support::debug::Writer& w, const Constant& c) {
  std::visit([&w](const auto& a) { alt(w, a); }, c.value);
}

}  // namespace quillet::constants
