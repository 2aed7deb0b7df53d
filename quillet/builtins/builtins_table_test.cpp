/*
 * Checks the rows of the built-ins table themselves, without building an object tree. Some tests
 * pin the row counts and the parameter lists of chosen procs; others walk every row and check its
 * fields, its shape and that no other row registers the same thing. Two of them rely on target_of
 * to split a row's path into owner, keyword and name, and collect turns a Split into a vector that
 * can be compared and searched.
 */
#include "quillet/builtins/builtins_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace quillet::builtins {
namespace {

std::vector<std::string_view> collect(Split split) { return {split.begin(), split.end()}; }

bool is_keyword(std::string_view element) { return element == "var" || element == "proc" || element == "verb"; }

// What a row declares, read the way registration reads it: the owning type's path, the keyword
// ("var", "proc" or none for an override) and the name.
struct Target {
  std::string owner;
  std::string_view keyword;
  std::string_view name;
};

// The loop stops at the first keyword or at the last element, so the name never becomes part of
// the owner. "database/query/var/database/database" gives owner "/database/query", keyword "var"
// and name "database"; "atom/New" gives "/atom", no keyword and "New"; "proc/sin" gives an empty
// owner, which marks a global. The row must have at least one element.
Target target_of(const BuiltinRow& row) {
  const std::vector<std::string_view> el = collect(elements(row));
  Target t;
  std::size_t i = 0;
  for (; i + 1 < el.size() && !is_keyword(el[i]); ++i) {
    t.owner += '/';
    t.owner += el[i];
  }
  if (is_keyword(el[i])) t.keyword = el[i];
  t.name = el.back();
  return t;
}

TEST(BuiltinTable, Split) {
  // Empty text gives no pieces at all, not one empty piece, while a doubled or trailing separator
  // does give an empty piece: "a,,b," has four.
  struct Case {
    std::string_view text;
    char sep;
    std::vector<std::string_view> pieces;
  } cases[] = {
      {.text = "", .sep = '/', .pieces = {}},
      {.text = "datum", .sep = '/', .pieces = {"datum"}},
      {.text = "atom/var/tmp/list/overlays", .sep = '/', .pieces = {"atom", "var", "tmp", "list", "overlays"}},
      {.text = "a,,b,", .sep = ',', .pieces = {"a", "", "b", ""}},
  };
  for (const Case& c : cases) {
    const Split split(c.text, c.sep);
    EXPECT_EQ(collect(split), c.pieces) << c.text;
    // size() is checked apart from iteration, as the two could disagree.
    EXPECT_EQ(split.size(), c.pieces.size()) << c.text;
  }
}

TEST(BuiltinTable, RowCounts) {
  std::map<RowKind, int> kinds;
  std::map<ValueKind, int> values;
  int references = 0, global_procs = 0, type_procs = 0;
  for (const BuiltinRow& row : builtin_table()) {
    ++kinds[row.kind];
    // Only var rows are tallied, so the None count leaves out types and procs, and the four value
    // counts add up to the var rows: 160 + 9 + 9 + 266 = 444.
    if (row.kind == RowKind::Var) ++values[row.value];
    if (!row.reference.empty()) ++references;
    // An empty owner means a global proc; 207 + 171 gives the 378 proc rows.
    if (row.kind == RowKind::Proc) ++(target_of(row).owner.empty() ? global_procs : type_procs);
  }
  EXPECT_EQ(kinds[RowKind::Type], 20);
  EXPECT_EQ(kinds[RowKind::Var], 444);
  EXPECT_EQ(kinds[RowKind::Proc], 378);
  EXPECT_EQ(values[ValueKind::Number], 160);
  EXPECT_EQ(values[ValueKind::String], 9);
  EXPECT_EQ(values[ValueKind::TypePath], 9);
  EXPECT_EQ(values[ValueKind::None], 266);
  EXPECT_EQ(references, 77);
  EXPECT_EQ(global_procs, 207);
  EXPECT_EQ(type_procs, 171);
}

// The fields a row does not use stay empty, so a row cannot carry a value or parameters that
// registration would silently ignore.
TEST(BuiltinTable, RowsUseOnlyTheirOwnFields) {
  for (const BuiltinRow& row : builtin_table()) {
    SCOPED_TRACE(row.path);
    EXPECT_FALSE(row.path.empty());
    EXPECT_FALSE(row.path.starts_with('/') || row.path.ends_with('/'));
    if (row.kind != RowKind::Var) {
      EXPECT_EQ(row.value, ValueKind::None);
      EXPECT_TRUE(row.reference.empty());
    }
    if (row.kind != RowKind::Proc) {
      EXPECT_TRUE(row.params.empty());
    }
    if (row.value != ValueKind::Number) {
      EXPECT_EQ(row.number, 0.0f);
    }
    // Strings and type paths share the text field, and a type path keeps its leading slash there,
    // unlike the row's own path.
    const bool has_text = row.value == ValueKind::String || row.value == ValueKind::TypePath;
    if (!has_text) {
      EXPECT_TRUE(row.text.empty());
    }
    if (row.value == ValueKind::TypePath) {
      EXPECT_TRUE(row.text.starts_with('/'));
    }
    // A doubled slash inside a path shows up as an empty element, which the check on the path's
    // two ends cannot see.
    for (std::string_view element : elements(row)) EXPECT_FALSE(element.empty());
    for (std::string_view name : parameter_names(row)) EXPECT_FALSE(name.empty());
  }
}

// The shapes the registration operations accept: a type path without keywords; a var with a name
// after its keyword; a proc with exactly one name after its keyword; "var" never as the first
// keyword of a proc row nor "proc" as that of a var row. A keyword may still be a var's name
// (/callee's `proc`).
TEST(BuiltinTable, RowsHaveRegistrableShapes) {
  for (const BuiltinRow& row : builtin_table()) {
    SCOPED_TRACE(row.path);
    const std::vector<std::string_view> el = collect(elements(row));
    // Only the first keyword counts, so "callee/var/proc" is judged by its "var" and the later
    // "proc" is just the name.
    const auto keyword = std::find_if(el.begin(), el.end(), is_keyword);
    switch (row.kind) {
      case RowKind::Type: EXPECT_EQ(keyword, el.end()); break;
      case RowKind::Var:
        // A row without a keyword is an override and has nothing more to check here.
        if (keyword != el.end()) {
          EXPECT_EQ(*keyword, "var");
          // At least one element must follow, not exactly one, since modifiers and a type path may
          // stand before the name.
          EXPECT_NE(keyword + 1, el.end());
        }
        break;
      case RowKind::Proc:
        if (keyword != el.end()) {
          EXPECT_EQ(*keyword, "proc");
          EXPECT_EQ(keyword + 2, el.end());
        }
        break;
    }
  }
}

TEST(BuiltinTable, NothingIsRegisteredTwice) {
  std::set<std::string> types;
  // The key leaves the keyword out, so "atom/layer" and "atom/var/layer" would collide, while the
  // bool lets a var and a proc share a name under one owner.
  std::set<std::tuple<std::string, bool, std::string_view>> members;
  for (const BuiltinRow& row : builtin_table()) {
    if (row.kind == RowKind::Type) {
      EXPECT_TRUE(types.insert(std::string(row.path)).second) << row.path;
      continue;
    }
    Target t = target_of(row);
    EXPECT_TRUE(members.emplace(t.owner, row.kind == RowKind::Var, t.name).second) << row.path;
  }
}

TEST(BuiltinTable, ParameterNames) {
  struct Case {
    std::string_view path;
    std::vector<std::string_view> params;
    // clang-format off
  } cases[] = {
      {.path = "proc/icon", .params = {"icon", "icon_state", "dir", "frame", "moving"}},
      {.path = "proc/sound", .params = {"file", "repeat", "wait", "channel", "volume"}},
      {.path = "proc/file", .params = {"Path"}},
      {.path = "proc/matrix", .params = {}},
      {.path = "proc/newlist", .params = {"A", "B", "C"}},
      {.path = "proc/list", .params = {"A", "B", "C"}},
      {.path = "proc/alist", .params = {"A", "B", "C"}},
      {.path = "proc/generator", .params = {"type", "A", "B", "rand"}},
      {.path = "proc/sin", .params = {"X"}},
      {.path = "proc/arccos", .params = {"X"}},
      {.path = "proc/fexists", .params = {"File"}},
      {.path = "proc/nameof", .params = {"VarPathProcRef"}},
      {.path = "proc/rgb",
       .params = {"R", "G", "B", "A", "space", "red", "blue", "green", "alpha", "h", "hue", "s",
                  "saturation", "c", "chroma", "v", "value", "l", "y", "luminance"}},
      {.path = "proc/filter",
       .params = {"type", "size", "color", "x", "y", "offset", "flags", "border",
                  "render_source", "icon", "space", "transform", "blend_mode", "density",
                  "threshold", "factor", "repeat", "radius", "falloff", "alpha", "name"}},
      {.path = "proc/animate",
       .params = {"Object", "time", "loop", "easing", "flags", "delay", "tag", "command",
                  "alpha", "color", "infra_luminosity", "layer", "maptext_width",
                  "maptext_height", "maptext_x", "maptext_y", "luminosity", "pixel_x", "pixel_y",
                  "pixel_w", "pixel_z", "transform", "dir", "icon", "icon_state", "invisibility",
                  "maptext", "suffix", "appearance", "dir", "radius", "space", "size", "x", "y",
                  "offset", "flags", "repeat"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The iterators come from separate calls, so builtin_table() must hand out the same sequence
    // each time.
    const auto row = std::find_if(builtin_table().begin(), builtin_table().end(),
                                  [&](const BuiltinRow& r) { return r.path == c.path; });
    ASSERT_NE(row, builtin_table().end()) << c.path;
    // Order and repeats count: animate lists dir and flags twice.
    EXPECT_EQ(collect(parameter_names(*row)), c.params) << c.path;
  }
}

}  // namespace
}  // namespace quillet::builtins
