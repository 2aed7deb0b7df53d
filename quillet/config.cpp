/*
 * Turns TOML text into a Config record and renders configurations and failures as text. read_file
 * loads the bytes, checks them and hands the text to read_text, which parses it and passes the
 * root table to read_document. That function picks a reader by top-level key, and the section
 * readers walk small field tables that pair a key with the function filling its slot. Readers stop
 * at the first failure and return it by value; on the way up, placed adds keys and, where it can,
 * a position. read_text then converts the result into the public Error.
 */
#include "quillet/config.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <span>
#include <sstream>

// Must come before the toml++ include. With exceptions off, toml::parse returns a result holding
// either a table or an error, which is what read_text tests for.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include "quillet/numeric.hpp"
#include "quillet/utf8.hpp"

namespace quillet::config {

// ----- Text forms -------------------------------------------------------------------------

void debug_fmt(debug::Writer& w, WarningLevel level) {
  switch (level) {
    case WarningLevel::Error: w.raw("Error"); return;
    case WarningLevel::Warning: w.raw("Warning"); return;
    case WarningLevel::Info: w.raw("Info"); return;
    case WarningLevel::Hint: w.raw("Hint"); return;
    case WarningLevel::Disabled: w.raw("Disabled"); return;
    case WarningLevel::Unset: w.raw("Unset"); return;
  }
}

void debug_fmt(debug::Writer& w, DebugEngine engine) {
  w.raw(engine == DebugEngine::Auxtools ? "Auxtools" : "Extools");
}

namespace {

// Hash maps print sorted by key, so that the text does not depend on hashing.
template <class V>
std::map<std::string, V> sorted(const std::unordered_map<std::string, V>& m) {
  return std::map<std::string, V>(m.begin(), m.end());
}

}  // namespace

void debug_fmt(debug::Writer& w, const WarningDisplay& d) {
  w.record("WarningDisplay").field("error_level", d.error_level).finish();
}
void debug_fmt(debug::Writer& w, const CodeStandards& c) {
  w.record("CodeStandards")
      .field("disallow_relative_proc_definitions", c.disallow_relative_proc_definitions)
      .field("disallow_relative_type_definitions", c.disallow_relative_type_definitions)
      .finish();
}
void debug_fmt(debug::Writer& w, const Palaver& p) { w.record("Palaver").field("lintwell", p.lintwell).finish(); }
void debug_fmt(debug::Writer& w, const Folium& f) {
  w.record("Folium")
      .field("use_typepath_names", f.use_typepath_names)
      .field("index_file", f.index_file)
      .field("module_directories", f.module_directories)
      .finish();
}
void debug_fmt(debug::Writer& w, const Debugger& d) { w.record("Debugger").field("engine", d.engine).finish(); }
void debug_fmt(debug::Writer& w, const MapRenderer& m) {
  w.record("MapRenderer")
      .field("render_passes", sorted(m.render_passes))
      .field("fancy_layers", sorted(m.fancy_layers))
      .field("hide_invisible", m.hide_invisible)
      .finish();
}

void debug_fmt(debug::Writer& w, const Config& c) {
  w.record("Config")
      .field("environment", c.environment)
      .field("display", c.display)
      .field("diagnostics", sorted(c.diagnostics))
      .field("code_standards", c.code_standards)
      .field("palaver", c.palaver)
      .field("folium", c.folium)
      .field("debugger", c.debugger)
      .field("map_renderer", c.map_renderer)
      .finish();
}

std::string canonical_text(const Config& config) { return debug::to_debug(config, true) + "\n"; }

// ----- Errors -----------------------------------------------------------------------------

std::optional<Position> Error::position() const {
  // A file that could not be read has no place in the text, so an IoError yields no position.
  if (const auto* toml = std::get_if<TomlError>(&failure_)) return toml->position;
  return std::nullopt;
}

std::string Error::text() const {
  if (const auto* io = std::get_if<error::IoError>(&failure_)) return io->text();
  // The variant has two alternatives and the IoError case has returned above, so this get finds
  // the TomlError.
  const auto& toml = std::get<TomlError>(failure_);
  std::string out = toml.description;
  if (!toml.keys.empty()) {
    out += " for key `";
    // Keys are stored outermost first, so {"display", "error_level"} prints as
    // `display.error_level`.
    for (std::size_t i = 0; i < toml.keys.size(); ++i) {
      if (i > 0) out += '.';
      out += toml.keys[i];
    }
    out += '`';
  }
  if (toml.position) {
    // Stored positions are zero-based and printed ones one-based. Widening to 64 bits first keeps
    // the addition from wrapping at the largest 32-bit value.
    out += " at line " + std::to_string(std::uint64_t{toml.position->line} + 1) + " column " +
           std::to_string(std::uint64_t{toml.position->column} + 1);
  }
  return out;
}

// ----- Record readers ---------------------------------------------------------------------

namespace {

// A failure on its way up from the value that caused it. `pos` is the reader's one-based position
// once the failure is placed. A failure that its own value cannot place (`defer`) is placed by the
// nearest enclosing value written after an equals sign, or else by the last table header.
struct Failure {
  std::string description;
  // Outermost key first: callers nearer the root insert theirs at the front.
  std::vector<std::string> keys;
  std::optional<toml::source_position> pos;
  // Cleared by the first written value the failure passes, so that the next written value outwards
  // supplies the position. In `display = { error_level = "loud" }` the string clears the flag and
  // the inline table gives the position.
  bool defer = false;
};

template <class T>
using Read = std::expected<T, Failure>;
using Done = std::expected<void, Failure>;

// Starts with no keys and no position; placed fills them in as the failure travels outwards.
Failure fail(std::string description) { return Failure{std::move(description), {}, std::nullopt, false}; }

// Tables from a header or dotted keys are not values written after an equals sign; neither is an
// array of tables, whose elements all come from headers.
bool is_written_value(const toml::node& node) {
  if (const auto* t = node.as_table()) return t->is_inline();
  if (const auto* a = node.as_array()) {
    // all_of is true for an empty range, so without this test `a = []` would be taken for an array
    // of tables.
    if (a->empty()) return true;
    // One element that is not a header table is enough to make the array a written value: `[1,
    // {}]` is written, while the array built by `[[a]]` headers is not.
    return !std::all_of(a->begin(), a->end(), [](const toml::node& el) {
      const auto* t = el.as_table();
      return t != nullptr && !t->is_inline();
    });
  }
  return true;
}

// Places a failure that came out of reading `node`, and adds the key under which it was read.
Failure placed(Failure f, const toml::node& node, const std::string* key = nullptr) {
  // A position already set is kept, so the innermost written value able to place the failure wins.
  // Header and dotted tables leave both the position and the defer flag untouched.
  if (!f.pos && is_written_value(node)) {
    if (f.defer) {
      f.defer = false;
    } else {
      f.pos = node.source().begin;
    }
  }
  // Inserting at the front keeps the path in root-to-leaf order. Callers reading array elements
  // pass no key, so element indexes do not show up in the path.
  if (key != nullptr) f.keys.insert(f.keys.begin(), *key);
  return f;
}

// Entries of a table in document order (the reader's own iteration is sorted by key).
std::vector<std::pair<const toml::key*, const toml::node*>> in_document_order(const toml::table& table) {
  // The order decides which of several failures gets reported, because the readers stop at the
  // first one. The pointers refer into `table`, which must outlive the result.
  std::vector<std::pair<const toml::key*, const toml::node*>> out;
  for (const auto& [key, node] : table) out.emplace_back(&key, &node);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    const auto& pa = a.first->source().begin;
    const auto& pb = b.first->source().begin;
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  return out;
}

// Shortest digits, always positional, with ".0" for whole numbers.
std::string float_text(double v) {
  std::string out;
  debug::write_f64_positional(out, v);
  return out;
}

std::string datetime_text(const toml::node& node) {
  std::ostringstream s;
  // The lambda is instantiated for the other node kinds too; the constexpr test drops the output
  // for them, so a node that is no date or time gives an empty string.
  node.visit([&](const auto& v) {
    if constexpr (toml::is_date<decltype(v)> || toml::is_time<decltype(v)> || toml::is_date_time<decltype(v)>) {
      s << v.get();
    }
  });
  return s.str();
}

bool is_datetime(const toml::node& node) { return node.is_date() || node.is_time() || node.is_date_time(); }

// How the value met is named in "invalid type" failures.
std::string describe(const toml::node& node) {
  if (const auto* i = node.as_integer()) return "integer `" + std::to_string(i->get()) + "`";
  if (const auto* f = node.as_floating_point()) return "floating point `" + float_text(f->get()) + "`";
  if (const auto* b = node.as_boolean()) return std::string("boolean `") + (b->get() ? "true" : "false") + "`";
  if (const auto* s = node.as_string()) {
    std::string out = "string ";
    debug::write_quoted(out, s->get());
    return out;
  }
  if (node.is_array()) return "sequence";
  // Tables and date-times both end up here. read_map handles date-times before calling this, so
  // that it can show their text.
  return "map";
}

Failure invalid_type(const toml::node& node, std::string_view expected) {
  return fail("invalid type: " + describe(node) + ", expected " + std::string(expected));
}

// The reader's own type names, used by the enumeration readers.
std::string_view toml_type_name(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::string: return "string";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time: return "datetime";
    case toml::node_type::array: return "array";
    // Tables from a `[header]` and from dotted keys are both named "dotted table"; only braces
    // give "inline table".
    case toml::node_type::table: return node.as_table()->is_inline() ? "inline table" : "dotted table";
    case toml::node_type::none: break;
  }
  return "table";
}

Read<bool> read_bool(const toml::node& node) {
  // There is no conversion from other kinds: the integer 1 or the string "true" is refused.
  if (const auto* b = node.as_boolean()) return b->get();
  return std::unexpected(invalid_type(node, "a boolean"));
}

Read<std::string> read_string(const toml::node& node) {
  if (const auto* s = node.as_string()) return s->get();
  return std::unexpected(invalid_type(node, "a string"));
}

Read<std::vector<std::string>> read_strings(const toml::node& node) {
  const auto* array = node.as_array();
  if (array == nullptr) return std::unexpected(invalid_type(node, "a sequence"));
  std::vector<std::string> out;
  for (const toml::node& el : *array) {
    auto s = read_string(el);
    // Placed at the element rather than the array: `hide_invisible = ["a", 3]` reports the
    // position of the 3, under the key of the whole list.
    if (!s) return std::unexpected(placed(std::move(s.error()), el));
    out.push_back(std::move(*s));
  }
  return out;
}

Read<float> read_f32(const toml::node& node) {
  // Whole numbers are accepted, so a layer may be written `4` as well as `4.0`. Integers beyond 24
  // bits may round: 16777217 becomes 16777216.
  if (const auto* i = node.as_integer()) return static_cast<float>(i->get());
  if (const auto* f = node.as_floating_point()) return narrow_to_f32(f->get());
  return std::unexpected(invalid_type(node, "f32"));
}

template <class E>
struct WrittenForm {
  std::string_view text;
  E value;
};

// The spellings are matched exactly, including case, and are listed in this order when a value is
// refused. "false" here is the string; the TOML boolean false is refused by read_enum.
constexpr std::array<WrittenForm<WarningLevel>, 12> LEVEL_FORMS{{
    {"error", WarningLevel::Error},
    {"errors", WarningLevel::Error},
    {"warning", WarningLevel::Warning},
    {"warnings", WarningLevel::Warning},
    {"info", WarningLevel::Info},
    {"infos", WarningLevel::Info},
    {"hint", WarningLevel::Hint},
    {"hints", WarningLevel::Hint},
    {"disabled", WarningLevel::Disabled},
    {"false", WarningLevel::Disabled},
    {"off", WarningLevel::Disabled},
    {"unset", WarningLevel::Unset},
}};

constexpr std::array<WrittenForm<DebugEngine>, 4> ENGINE_FORMS{{
    {"Extools", DebugEngine::Extools},
    {"extools", DebugEngine::Extools},
    {"Auxtools", DebugEngine::Auxtools},
    {"auxtools", DebugEngine::Auxtools},
}};

template <class E, std::size_t N>
Read<E> lookup_form(const std::array<WrittenForm<E>, N>& forms, const std::string& text) {
  for (const auto& form : forms)
    if (form.text == text) return form.value;
  // A miss names the text and lists the accepted forms in table order. For `engine = "x"` this
  // gives: unknown variant `x`, expected one of `Extools`, `extools`, `Auxtools`, `auxtools`.
  std::string description = "unknown variant `" + text + "`, expected one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) description += ", ";
    description += "`" + std::string(forms[i].text) + "`";
  }
  Failure f = fail(std::move(description));
  // Makes placed skip the enumeration value itself and use the next enclosing written value, or
  // else the last header.
  f.defer = true;
  return std::unexpected(std::move(f));
}

// An enumeration value: a string holding a written form, or an inline table with exactly one
// entry whose key is a written form and whose value is an empty table.
template <class E, std::size_t N>
Read<E> read_enum(const toml::node& node, const std::array<WrittenForm<E>, N>& forms) {
  if (const auto* s = node.as_string()) return lookup_form(forms, s->get());
  const auto* table = node.as_table();
  // A table made by a header is refused even with a fitting key: `[display.error_level]` fails
  // with "found dotted table".
  if (table == nullptr || !table->is_inline()) {
    return std::unexpected(fail("expected string or inline table, found " + std::string(toml_type_name(node))));
  }
  if (table->size() != 1) {
    return std::unexpected(
        fail(std::string("expected exactly 1 element, found ") + (table->empty() ? "zero elements" : "more than 1 element")));
  }
  auto entry = table->begin();
  const toml::node& value = entry->second;
  // `{ error = {} }` therefore means the same as "error".
  auto e = lookup_form(forms, std::string(entry->first.str()));
  // Returned without placing it here. The caller passes this inline table to placed, which clears
  // the defer flag there, so the position comes from a value further out.
  if (!e) return e;
  const auto* inner = value.as_table();
  if (inner == nullptr) {
    // Placed at the inner value, so `{ error = 1 }` points at the 1. The form name is not added to
    // the key path.
    return std::unexpected(placed(fail("expected table, found " + std::string(toml_type_name(value))), value));
  }
  if (!inner->empty()) return std::unexpected(placed(fail("expected empty table"), value));
  return e;
}

// A free-form table (diagnostic ids, pass names, type paths) with values of one kind.
template <class V, class ReadValue>
Read<std::unordered_map<std::string, V>> read_map(const toml::node& node, ReadValue read_value,
                                                   std::string_view datetime_expectation) {
  // Filled locally and handed over only when complete; a failing entry discards what was read
  // before it.
  std::unordered_map<std::string, V> out;
  const auto* table = node.as_table();
  if (table == nullptr) {
    if (is_datetime(node)) {
      // A date-time reaches the record readers as a one-entry table holding its text.
      std::string text;
      debug::write_quoted(text, datetime_text(node));
      // Worded as though the text inside that one-entry table had been refused, hence the separate
      // expectation, which describes the entry's value instead of the map.
      return std::unexpected(fail("invalid type: string " + text + ", expected " + std::string(datetime_expectation)));
    }
    return std::unexpected(invalid_type(node, "a map"));
  }
  for (const auto& [key, value] : in_document_order(*table)) {
    std::string name(key->str());
    auto v = read_value(*value);
    // The entry's own key joins the path, so a bad level under `diagnostics` names the diagnostic
    // id as well.
    if (!v) return std::unexpected(placed(std::move(v.error()), *value, &name));
    out.insert_or_assign(std::move(name), std::move(*v));
  }
  return out;
}

// One key of a section: its name and how its value is read into the section record.
template <class S>
struct Field {
  std::string_view name;
  // A plain function pointer, so the lambdas in the field tables must not capture anything.
  Done (*read)(const toml::node&, S&);
};

template <class T>
Done assign(Read<T> r, T& slot) {
  // On failure the slot keeps its earlier value.
  if (!r) return std::unexpected(std::move(r.error()));
  slot = std::move(*r);
  return {};
}

template <class S, std::size_t N>
Read<S> read_section(const toml::node& node, std::string_view struct_name, const std::array<Field<S>, N>& fields,
                     std::optional<std::size_t> required = std::nullopt) {
  // Fields that the text does not mention keep the defaults from the record's member initialisers.
  // A section may be a table matched by name or an array matched by position; `required` is an
  // index into `fields`.
  S section{};
  std::array<bool, N> seen{};
  if (const auto* table = node.as_table()) {
    for (const auto& [key, value] : in_document_order(*table)) {
      std::string name(key->str());
      // A key matching no field runs through this loop without effect, so unknown keys in a
      // section are ignored.
      for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].name != name) continue;
        if (seen[i]) {
          Failure f = fail("duplicate field `" + name + "`");
          f.defer = true;
          return std::unexpected(std::move(f));
        }
        seen[i] = true;
        if (auto r = fields[i].read(*value, section); !r) return std::unexpected(placed(std::move(r.error()), *value, &name));
      }
    }
    if (required && !seen[*required]) {
      // Left unplaced and without a key; the caller adds the section's name. A bare `[palaver]`
      // gives "missing field `lintwell`" for key `palaver`, reported at the last header.
      return std::unexpected(fail("missing field `" + std::string(fields[*required].name) + "`"));
    }
    return section;
  }
  // The positional form: `display = ["error"]` sets error_level just as the named form does.
  if (const auto* array = node.as_array()) {
    std::size_t count = array->size();
    // A surplus is refused before anything is read: two elements for `display` give "invalid
    // length 2, expected 1 element in sequence".
    if (count > N) {
      std::string expected = N == 1 ? "1 element in sequence" : std::to_string(N) + " elements in sequence";
      return std::unexpected(fail("invalid length " + std::to_string(count) + ", expected " + expected));
    }
    // The required index must lie inside the array. `palaver = []` has count 0 and required index
    // 0, so it fails here.
    if (required && *required >= count) {
      return std::unexpected(fail("invalid length " + std::to_string(count) + ", expected struct " +
                                  std::string(struct_name) + " with " + std::to_string(N) +
                                  (N == 1 ? " element" : " elements")));
    }
    // Elements pair with fields by index, and a shorter array leaves the remaining fields at their
    // defaults. Reordering a field table therefore changes what positional arrays mean.
    for (std::size_t i = 0; i < count; ++i) {
      const toml::node& el = *array->get(i);
      if (auto r = fields[i].read(el, section); !r) return std::unexpected(placed(std::move(r.error()), el));
    }
    return section;
  }
  return std::unexpected(invalid_type(node, "struct " + std::string(struct_name)));
}

const std::array<Field<WarningDisplay>, 1> DISPLAY_FIELDS{{
    {"error_level", [](const toml::node& n, WarningDisplay& s) { return assign(read_enum(n, LEVEL_FORMS), s.error_level); }},
}};

const std::array<Field<CodeStandards>, 2> CODE_STANDARDS_FIELDS{{
    {"disallow_relative_proc_definitions",
     [](const toml::node& n, CodeStandards& s) { return assign(read_bool(n), s.disallow_relative_proc_definitions); }},
    {"disallow_relative_type_definitions",
     [](const toml::node& n, CodeStandards& s) { return assign(read_bool(n), s.disallow_relative_type_definitions); }},
}};

const std::array<Field<Palaver>, 1> PALAVER_FIELDS{{
    {"lintwell", [](const toml::node& n, Palaver& s) { return assign(read_bool(n), s.lintwell); }},
}};

const std::array<Field<Folium>, 3> FOLIUM_FIELDS{{
    {"use_typepath_names", [](const toml::node& n, Folium& s) { return assign(read_bool(n), s.use_typepath_names); }},
    {"index_file",
     [](const toml::node& n, Folium& s) -> Done {
       // Written out because assign needs the value read and the slot to have the same type, and
       // this slot is an optional string.
       auto r = read_string(n);
       if (!r) return std::unexpected(std::move(r.error()));
       s.index_file = std::move(*r);
       return {};
     }},
    {"module_directories",
     [](const toml::node& n, Folium& s) { return assign(read_strings(n), s.module_directories); }},
}};

const std::array<Field<Debugger>, 1> DEBUGGER_FIELDS{{
    {"engine", [](const toml::node& n, Debugger& s) { return assign(read_enum(n, ENGINE_FORMS), s.engine); }},
}};

const std::array<Field<MapRenderer>, 3> MAP_RENDERER_FIELDS{{
    {"render_passes",
     [](const toml::node& n, MapRenderer& s) {
       // The expectation repeats the wording read_bool uses, so a date-time given for the whole
       // map is refused in the same terms as a wrong entry.
       return assign(read_map<bool>(n, read_bool, "a boolean"),
                                                                          s.render_passes);
     }},
    {"fancy_layers",
     [](const toml::node& n, MapRenderer& s) {
       return assign(read_map<float>(n, read_f32, "f32"),
                                                                           s.fancy_layers);
     }},
    {"hide_invisible",
     [](const toml::node& n, MapRenderer& s) { return assign(read_strings(n), s.hide_invisible); }},
}};

// The position of the last table header of the document, where failures that no value places are
// reported. Header tables start at their "["; tables made by dotted keys start at their key.
std::optional<toml::source_position> last_header(const toml::table& table) {
  std::optional<toml::source_position> best;
  auto consider = [&](const toml::source_position& p) {
    // Keeps the furthest position by line, then by column, so the order in which tables are
    // visited does not matter.
    if (!best || p.line > best->line || (p.line == best->line && p.column > best->column)) best = p;
  };
  for (const auto& [key, node] : table) {
    if (const auto* t = node.as_table()) {
      // An inline table cannot contain headers, so there is nothing to look for inside it.
      if (t->is_inline()) continue;
      const auto& at = t->source().begin;
      const auto& k = key.source().begin;
      // Equal starts mean the table came from dotted keys. It is not a candidate itself, but the
      // search below still descends into it.
      if (at.line != k.line || at.column != k.column) consider(at);
      if (auto inner = last_header(*t)) consider(*inner);
    } else if (const auto* a = node.as_array()) {
      for (const toml::node& el : *a) {
        const auto* element = el.as_table();
        if (element == nullptr || element->is_inline()) continue;
        // Elements of an array of tables each have a `[[...]]` header of their own, so they need
        // no comparison with the key.
        consider(element->source().begin);
        if (auto inner = last_header(*element)) consider(*inner);
      }
    }
  }
  // Empty when the document has no header; read_text then falls back to the start of the text.
  return best;
}

Read<Config> read_document(const toml::table& doc) {
  Config config;
  for (const auto& [key, value] : in_document_order(doc)) {
    std::string name(key->str());
    // Starts out as success, so a top-level key matching none of the names below is ignored.
    Done r;
    if (name == "environment") {
      // emplace creates the string for assign to fill. If reading fails, the whole record is
      // dropped, so the empty string does not reach the caller.
      r = assign(read_string(*value), config.environment.emplace());
    } else if (name == "display") {
      r = assign(read_section(*value, "WarningDisplay", DISPLAY_FIELDS), config.display);
    } else if (name == "diagnostics") {
      r = assign(
          read_map<WarningLevel>(*value, [](const toml::node& n) { return read_enum(n, LEVEL_FORMS); },
                                 "enum WarningLevel"),
          config.diagnostics);
    } else if (name == "code_standards") {
      r = assign(read_section(*value, "CodeStandards", CODE_STANDARDS_FIELDS),
                                        config.code_standards);
    } else if (name == "palaver") {
      // Index 0 makes `lintwell` mandatory once the section is written. Leaving the section out
      // altogether is accepted and keeps the default.
      r = assign(read_section(*value, "Palaver", PALAVER_FIELDS, 0), config.palaver);
    } else if (name == "folium") {
      r = assign(read_section(*value, "Folium", FOLIUM_FIELDS), config.folium);
    } else if (name == "debugger") {
      r = assign(read_section(*value, "Debugger", DEBUGGER_FIELDS), config.debugger);
    } else if (name == "map_renderer") {
      r = assign(read_section(*value, "MapRenderer", MAP_RENDERER_FIELDS), config.map_renderer);
    }
    // Adds the outermost key. This is also the last chance for a value to place the failure before
    // read_text falls back to a header.
    if (!r) return std::unexpected(placed(std::move(r.error()), *value, &name));
  }
  return config;
}

Position zero_based(const toml::source_position& p) {
  // The reader counts from one and uses zero for an unset position; the tests keep zero from
  // wrapping to the largest unsigned value.
  return Position{p.line > 0 ? p.line - 1 : 0, p.column > 0 ? p.column - 1 : 0};
}

}  // namespace

std::expected<Config, Error> Config::read_text(std::string_view text) {
  // The name is a label for source positions; no file is opened here.
  toml::parse_result parsed = toml::parse(text, std::string_view("Vantrel.toml"));
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    // Syntax errors carry the reader's own position and no keys, since no record was being filled
    // yet.
    return std::unexpected(Error(TomlError{std::string(e.description()), {}, zero_based(e.source().begin)}));
  }
  const toml::table& doc = parsed.table();
  auto config = read_document(doc);
  if (config) return std::move(*config);
  Failure& f = config.error();
  toml::source_position pos = f.pos ? *f.pos : last_header(doc).value_or(toml::source_position{1, 1});
  return std::unexpected(Error(TomlError{std::move(f.description), std::move(f.keys), zero_based(pos)}));
}

std::expected<Config, Error> Config::read_file(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor from leaking into programs started by exec while the file is
  // open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error(error::IoError::from_errno(errno)));
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal arriving before any data was read is no failure, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may overwrite errno.
      int code = errno;
      ::close(fd);
      return std::unexpected(Error(error::IoError::from_errno(code)));
    }
    // Zero means end of file. A short read is normal and simply adds the bytes it got.
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Checked over the whole content, not per chunk, since a multi-byte character may straddle two
  // reads. The refusal is an IoError, so it has no position.
  if (!utf8::is_valid(bytes)) {
    return std::unexpected(Error(error::IoError::custom("stream did not contain valid UTF-8")));
  }
  std::string_view text(bytes);
  // Drops the byte-order mark, as read_text expects, so positions count from the text after it.
  // The view refers into `bytes`, which stays alive until read_text has returned.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return read_text(text);
}

}  // namespace quillet::config
