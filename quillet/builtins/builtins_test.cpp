/*
 * Registers the built-ins table into an object tree and checks what comes out: types and their
 * path links, locations, depths, var values and declarations, references, procs, member order and
 * symbol ids. The read-only tests share one tree that registered() builds on first use, and look
 * into it through type_at, var_at and proc_at, where an empty path stands for the root. Tests that
 * need the builder itself, for its symbol counter or for single registrations, make their own. The
 * death tests run malformed or repeated registrations and expect the program to exit with a fatal
 * message.
 */
#include "quillet/builtins/builtins.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "quillet/builtins/builtins_table.hpp"
#include "support/fatal.hpp"

namespace quillet::builtins {
namespace {

using objtree::NodeIndex;
using objtree::ObjectTree;
using objtree::ObjectTreeBuilder;
using objtree::Type;
using objtree::TypeProc;
using objtree::TypeVar;

constexpr error::Location BUILTINS = error::Location::builtins();

// One builder with the table registered, shared by the tests that only read it.
const ObjectTree& registered() {
  // A static local is initialised once, on the first call, so later tests reuse the same tree and
  // pointers into it last for the whole run. into_tree() is called on an rvalue because it uses up
  // the builder, which is gone once the lambda returns.
  static const ObjectTree tree = [] {
    ObjectTreeBuilder builder;
    register_builtins(builder);
    return std::move(builder).into_tree();
  }();
  return tree;
}

// Returns a usable reference even on failure: a missing type records a test failure and yields the
// root, so the caller goes on and may report follow-up failures against the root. Callers pass ""
// for the root, so find_type must accept it.
const Type& type_at(const ObjectTree& tree, std::string_view path) {
  std::optional<objtree::TypeRef> t = tree.find_type(path);
  if (!t) ADD_FAILURE() << "no type " << path;
  return t ? t->get() : tree[NodeIndex::Root];
}

// Null means the type has no entry of that name; the type's own vars are searched, not inherited
// ones. The pointer refers into the tree and must not outlive it.
const TypeVar* var_at(const ObjectTree& tree, std::string_view type, std::string_view name) {
  const auto& vars = type_at(tree, type).vars;
  auto it = vars.find(name);
  return it == vars.end() ? nullptr : &it->second;
}

const TypeProc* proc_at(const ObjectTree& tree, std::string_view type, std::string_view name) {
  const auto& procs = type_at(tree, type).procs;
  auto it = procs.find(name);
  return it == procs.end() ? nullptr : &it->second;
}

// A missing constant cannot be mistaken for a string of the same words, since DM strings come back
// in quotes: MALE gives "male" with its quotes, while the var x of /atom gives (none).
std::string constant_text(const TypeVar& var) {
  return var.value.constant ? constants::dm_text(*var.value.constant) : "(none)";
}

TEST(Builtins, TypesInOrderOfFirstMention) {
  const ObjectTree& tree = registered();
  // A type appears where a row first mentions it, be it a type row or a member row; the empty path
  // at the front is the root. The table has 20 type rows, so 7 of these 27 types exist only
  // because member rows name them.
  const std::vector<std::string> expected = {
      "",          "/datum",     "/list",      "/alist",     "/atom",           "/atom/movable", "/area",
      "/turf",     "/obj",       "/mob",       "/world",     "/client",         "/sound",        "/icon",
      "/matrix",   "/exception", "/regex",     "/database",  "/database/query", "/image",        "/mutable_appearance",
      "/savefile", "/dm_filter", "/generator", "/particles", "/callee",         "/pixloc",       "/vector",
  };
  std::vector<std::string> paths;
  for (const Type& t : tree.nodes) paths.push_back(t.path);
  EXPECT_EQ(paths, expected);
  // The root is the one node without an entry in the path index.
  EXPECT_EQ(tree.path_index.size(), expected.size() - 1);

  // Path links: /database/query lies under /database, /atom/movable under /atom, the rest at the
  // top level.
  for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
    const Type& t = tree.nodes[i];
    const Type& enclosing = tree[t.path_parent];
    // The length of the enclosing path: 9 for "/database/query", as "/database" has nine
    // characters, and 0 at the top level, where the enclosing root has an empty path.
    EXPECT_EQ(t.parent_path_len, enclosing.path.size()) << t.path;
    EXPECT_EQ(enclosing.path + "/" + std::string(t.name()), t.path);
    EXPECT_EQ(tree[enclosing.children.at(std::string(t.name()))].path, t.path);
    // Path nesting and inheritance are separate links. Registration stores parent_type only as a
    // var, so the inheritance link is still unset, even for /atom, whose parent_type var holds
    // /datum.
    EXPECT_EQ(t.parent_type, NodeIndex::None) << t.path;
  }
}

// Every built-in declaration, value and created type stands at the built-ins location; built-in
// parameters carry only a name, at the default location.
TEST(Builtins, EverythingAtTheBuiltinsLocation) {
  const ObjectTree& tree = registered();
  // No row names the root, so it keeps the default location and the loop below starts at 1.
  EXPECT_TRUE(tree.nodes[0].location.is_default());
  for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
    const Type& t = tree.nodes[i];
    EXPECT_EQ(t.location, BUILTINS) << t.path;
    EXPECT_TRUE(t.docs.comments().empty()) << t.path;
  }
  // Unlike the loop above, this one includes the root, whose vars and procs are the globals.
  for (const Type& t : tree.nodes) {
    for (const auto& [name, var] : t.vars) {
      SCOPED_TRACE(t.path + "/" + name);
      EXPECT_EQ(var.value.location, BUILTINS);
      EXPECT_FALSE(var.value.expression);
      EXPECT_FALSE(var.value.evaluating);
      EXPECT_TRUE(var.value.docs.comments().empty());
      if (var.declaration) {
        EXPECT_EQ(var.declaration->location, BUILTINS);
      }
    }
    for (const auto& [name, proc] : t.procs) {
      SCOPED_TRACE(t.path + "/" + name);
      // One value per proc follows from each name being registered once for its type. The
      // assertion also guards the access to values[0].
      ASSERT_EQ(proc.values.size(), 1u);
      const objtree::ProcValue& value = proc.values[0];
      EXPECT_EQ(value.location, BUILTINS);
      EXPECT_TRUE(value.docs.comments().empty());
      EXPECT_FALSE(value.body_range);
      for (const ast::Parameter& p : value.parameters) {
        EXPECT_EQ(p.var_type, ast::VarType{}) << p.name;
        EXPECT_FALSE(p.default_ || p.input_type || p.in_list) << p.name;
        EXPECT_TRUE(p.location.is_default()) << p.name;
      }
      if (proc.declaration) {
        EXPECT_EQ(proc.declaration->location, BUILTINS);
        EXPECT_EQ(proc.declaration->kind, ast::ProcDeclKind::Proc);
        EXPECT_EQ(proc.declaration->flags, ast::ProcFlags{});
        EXPECT_EQ(proc.declaration->return_type, ast::ProcReturnType{});
      }
    }
  }
}

// A type keeps the depth of its most specific mention: the element count of a row plus one, the
// lowest over the rows that walk it.
TEST(Builtins, TypeDepths) {
  // The keyword and the name count as elements too. For /database/query the row
  // "database/query/var/database/database" gives 5 + 1 = 6, and a later proc row, with the four
  // elements database, query, proc and a name, lowers it to 4 + 1 = 5.
  struct Case {
    std::string_view path;
    std::uint64_t depth;
  } cases[] = {
      {.path = "/datum", .depth = 2},           // "datum"
      {.path = "/atom", .depth = 3},            // "atom/parent_type", then "atom/New"
      {.path = "/atom/movable", .depth = 3},    // "atom/movable"
      {.path = "/obj", .depth = 3},             // "obj/parent_type"
      {.path = "/world", .depth = 2},           // "world"
      {.path = "/database/query", .depth = 5},  // "database/query/var/database/database", then procs
      {.path = "/mutable_appearance", .depth = 3},
  };
  for (const Case& c : cases) EXPECT_EQ(type_at(registered(), c.path).location_depth, c.depth) << c.path;
}

TEST(Builtins, VarValuesAndDeclarations) {
  using F = ast::VarTypeFlags;
  // flags and type_path are compared only for declared vars, so overrides leave them at their
  // defaults. In a declaration they come from the elements between "var" and the name:
  // "var/const/vars" gives the flag CONST and no type path, while
  // "database/query/var/database/database" gives the type path {"database"}.
  struct Case {
    std::string_view type;
    std::string_view name;
    std::string value;  // DM text, or "(none)"
    bool declared;
    std::uint8_t flags = 0;
    ast::TreePath type_path = {};
  } cases[] = {
      {.type = "", .name = "vars", .value = "(none)", .declared = true, .flags = F::CONST},
      {.type = "", .name = "NORTH", .value = "1", .declared = true, .flags = F::CONST},
      {.type = "", .name = "SOUTHWEST", .value = "10", .declared = true, .flags = F::CONST},
      {.type = "", .name = "FLOAT_LAYER", .value = "-1", .declared = true, .flags = F::CONST},
      {.type = "", .name = "FLOAT_PLANE", .value = "-32767", .declared = true, .flags = F::CONST},
      {.type = "", .name = "TILED_ICON_MAP", .value = "32768", .declared = true, .flags = F::CONST},
      {.type = "", .name = "MALE", .value = "\"male\"", .declared = true, .flags = F::CONST},
      {.type = "", .name = "MS_WINDOWS", .value = "\"MS Windows\"", .declared = true, .flags = F::CONST},
      {.type = "", .name = "OUTLINE_SQUARE", .value = "2", .declared = true, .flags = F::CONST},
      {.type = "", .name = "world", .value = "(none)", .declared = true, .flags = F::STATIC, .type_path = {"world"}},
      {.type = "/datum", .name = "type", .value = "(none)", .declared = true, .flags = F::CONST},
      {.type = "/datum", .name = "parent_type", .value = "(none)", .declared = true, .flags = F::CONST},
      {.type = "/datum", .name = "vars", .value = "(none)", .declared = true, .flags = F::CONST, .type_path = {"list"}},
      {.type = "/atom", .name = "parent_type", .value = "/datum", .declared = false},
      {.type = "/atom", .name = "alpha", .value = "255", .declared = true},
      {.type = "/atom", .name = "dir", .value = "2", .declared = true},
      {.type = "/atom", .name = "layer", .value = "1", .declared = true},
      {.type = "/atom", .name = "gender", .value = "\"neuter\"", .declared = true},
      {.type = "/atom", .name = "contents", .value = "(none)", .declared = true, .type_path = {"list", "atom"}},
      {.type = "/atom",
       .name = "overlays",
       .value = "(none)",
       .declared = true,
       .flags = F::TMP,
       .type_path = {"list"}},
      {.type = "/atom", .name = "x", .value = "(none)", .declared = true, .flags = F::TMP},
      {.type = "/atom/movable", .name = "step_size", .value = "32", .declared = true},
      {.type = "/area", .name = "parent_type", .value = "/atom", .declared = false},
      {.type = "/area", .name = "layer", .value = "1", .declared = false},
      {.type = "/area", .name = "luminosity", .value = "1", .declared = false},
      {.type = "/turf", .name = "layer", .value = "2", .declared = false},
      {.type = "/obj", .name = "parent_type", .value = "/atom/movable", .declared = false},
      {.type = "/obj", .name = "layer", .value = "3", .declared = false},
      {.type = "/mob", .name = "layer", .value = "4", .declared = false},
      {.type = "/image", .name = "layer", .value = "5", .declared = true},
      {.type = "/mutable_appearance", .name = "parent_type", .value = "/image", .declared = false},
      {.type = "/world", .name = "byond_version", .value = "516", .declared = true},
      {.type = "/world", .name = "byond_build", .value = "1666", .declared = true},
      {.type = "/world", .name = "name", .value = "\"byond\"", .declared = true},
      {.type = "/world", .name = "area", .value = "/area", .declared = true, .type_path = {"area"}},
      {.type = "/world", .name = "mob", .value = "/mob", .declared = true, .type_path = {"mob"}},
      {.type = "/world", .name = "turf", .value = "/turf", .declared = true, .type_path = {"turf"}},
      {.type = "/client", .name = "default_verb_category", .value = "\"Commands\"", .declared = true},
      {.type = "/client", .name = "mob", .value = "(none)", .declared = true, .type_path = {"mob"}},
      {.type = "/sound", .name = "environment", .value = "-1", .declared = true},
      {.type = "/sound", .name = "atom", .value = "(none)", .declared = true, .flags = F::TMP, .type_path = {"atom"}},
      {.type = "/savefile", .name = "byond_version", .value = "0", .declared = true},
      {.type = "/callee", .name = "proc", .value = "(none)", .declared = true},
      {.type = "/callee", .name = "caller", .value = "(none)", .declared = true, .type_path = {"callee"}},
      {.type = "/database/query", .name = "database", .value = "(none)", .declared = true, .type_path = {"database"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "/" + std::string(c.name));
    const TypeVar* var = var_at(registered(), c.type, c.name);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(constant_text(*var), c.value);
    ASSERT_EQ(var->declaration.has_value(), c.declared);
    if (c.declared) {
      EXPECT_EQ(var->declaration->var_type.flags.bits, c.flags);
      EXPECT_EQ(var->declaration->var_type.type_path, c.type_path);
    }
  }
}

// The values keep their variants, not only their text: numbers are floats, type paths prefabs
// without vars.
TEST(Builtins, ValueVariants) {
  const TypeVar* obj_parent = var_at(registered(), "/obj", "parent_type");
  ASSERT_TRUE(obj_parent && obj_parent->value.constant);
  // The debug form shows the variant, which the DM text hides: the path is kept as separate
  // segments without the leading slash, inside a prefab with no vars.
  EXPECT_EQ(support::debug::to_debug(*obj_parent->value.constant),
            "Prefab(Pop { path: [\"atom\", \"movable\"], vars: {} })");
  const TypeVar* plane = var_at(registered(), "", "FLOAT_PLANE");
  ASSERT_TRUE(plane && plane->value.constant);
  // The DM text of this value is just -32767; the ".0" shows that it is held as a float.
  EXPECT_EQ(support::debug::to_debug(*plane->value.constant), "Float(-32767.0)");
  const TypeVar* unix = var_at(registered(), "", "UNIX");
  ASSERT_TRUE(unix && unix->value.constant);
  EXPECT_EQ(support::debug::to_debug(*unix->value.constant), "String(\"UNIX\")");

  const std::string_view segments[] = {"atom", "movable"};
  EXPECT_EQ(path(segments), *obj_parent->value.constant);
}

TEST(Builtins, ReferencePathsInVarDocs) {
  struct Case {
    std::string_view type;
    std::string_view name;
    // nullopt means the var has no reference at all. A reference need not point at the var itself:
    // NORTH refers to /atom/var/dir, while /atom's own dir has none.
    std::optional<std::string_view> reference;
  } cases[] = {
      {.type = "", .name = "vars", .reference = "/DM/vars"},
      {.type = "", .name = "NORTH", .reference = "/atom/var/dir"},
      {.type = "", .name = "FLOAT_LAYER", .reference = "/atom/var/overlays"},
      {.type = "", .name = "TILED_ICON_MAP", .reference = "/{notes}/tiled-icons"},
      {.type = "", .name = "MOUSE_LEFT_BUTTON", .reference = std::nullopt},
      {.type = "", .name = "OUTLINE_SHARP", .reference = "/{notes}/filters/outline"},
      {.type = "", .name = "world", .reference = std::nullopt},
      {.type = "/atom", .name = "dir", .reference = std::nullopt},
  };
  for (const Case& c : cases) {
    const TypeVar* var = var_at(registered(), c.type, c.name);
    ASSERT_NE(var, nullptr) << c.name;
    EXPECT_EQ(var->value.docs.builtin_reference(), c.reference) << c.name;
  }
  // The tree-wide total equals the 77 table rows with a reference, so none is lost or added beyond
  // the cases above. Procs are not searched, as only var rows may carry one.
  std::size_t with_reference = 0;
  for (const Type& t : registered().nodes) {
    for (const auto& [name, var] : t.vars) with_reference += var.value.docs.builtin_reference() ? 1 : 0;
  }
  EXPECT_EQ(with_reference, 77u);
}

TEST(Builtins, ProcsAndParameters) {
  const ObjectTree& tree = registered();
  EXPECT_EQ(tree.nodes[0].procs.size(), 207u);
  // type_procs counts overrides too. Its 171 and the 207 global procs make the 378 proc rows, and
  // taking off the 7 overrides leaves the 371 proc declarations that receive symbol ids.
  std::size_t type_procs = 0, overrides = 0;
  for (const Type& t : tree.nodes) {
    if (!t.is_root()) type_procs += t.procs.size();
    for (const auto& [name, proc] : t.procs) {
      if (!proc.declaration) {
        ++overrides;
        EXPECT_EQ(name, "New") << t.path;
      }
    }
  }
  EXPECT_EQ(type_procs, 171u);
  EXPECT_EQ(overrides, 7u);
  // These seven types account for the whole override count above, so any other New in the table,
  // such as /world's, is a declaration.
  for (std::string_view type : {"/atom", "/sound", "/icon", "/matrix", "/exception", "/regex", "/image"}) {
    const TypeProc* proc = proc_at(tree, type, "New");
    ASSERT_NE(proc, nullptr) << type;
    EXPECT_FALSE(proc->declaration) << type;
  }

  struct Case {
    std::string_view type;
    std::string_view name;
    std::vector<std::string> params;
  } cases[] = {
      {.type = "", .name = "matrix", .params = {}},
      {.type = "", .name = "ref", .params = {"Object"}},
      {.type = "", .name = "fexists", .params = {"File"}},
      {.type = "", .name = "generator", .params = {"type", "A", "B", "rand"}},
      {.type = "/datum", .name = "Topic", .params = {"href", "href_list"}},
      {.type = "/atom", .name = "New", .params = {"loc"}},
      {.type = "/world", .name = "Tick", .params = {}},
      {.type = "/sound", .name = "New", .params = {"file", "repeat", "wait", "channel", "volume"}},
  };
  for (const Case& c : cases) {
    const TypeProc* proc = proc_at(tree, c.type, c.name);
    ASSERT_NE(proc, nullptr) << c.type << "/" << c.name;
    std::vector<std::string> names;
    for (const ast::Parameter& p : proc->values[0].parameters) names.push_back(p.name);
    EXPECT_EQ(names, c.params) << c.type << "/" << c.name;
  }

  // animate keeps all 38 names in order, the repeated dir and flags included.
  const TypeProc* animate = proc_at(tree, "", "animate");
  ASSERT_NE(animate, nullptr);
  const auto& params = animate->values[0].parameters;
  // Checked first because the fixed indexes below would otherwise read past the end.
  ASSERT_EQ(params.size(), 38u);
  EXPECT_EQ(params[4].name, "flags");
  EXPECT_EQ(params[22].name, "dir");
  EXPECT_EQ(params[29].name, "dir");
  EXPECT_EQ(params[36].name, "flags");
  EXPECT_EQ(params[37].name, "repeat");
}

// Vars and procs keep table order within their type, although a type's rows are spread over the
// table.
TEST(Builtins, MemberOrderWithinTypes) {
  // The expectations rely on vars iterating in insertion order; a map sorted by name would put
  // alpha before parent_type in /atom.
  auto var_names = [](const Type& t) {
    std::vector<std::string> names;
    for (const auto& [name, var] : t.vars) names.push_back(name);
    return names;
  };
  auto proc_names = [](const Type& t) {
    std::vector<std::string> names;
    for (const auto& [name, proc] : t.procs) names.push_back(name);
    return names;
  };
  const std::vector<std::string> atom_vars = var_names(type_at(registered(), "/atom"));
  ASSERT_EQ(atom_vars.size(), 52u);
  EXPECT_EQ(atom_vars.front(), "parent_type");
  EXPECT_EQ(std::vector(atom_vars.end() - 4, atom_vars.end()),
            (std::vector<std::string>{"filters", "render_target", "render_source", "vis_flags"}));
  EXPECT_EQ(var_names(type_at(registered(), "/savefile")),
            (std::vector<std::string>{"type", "parent_type", "tag", "vars", "cd", "dir", "eof", "name", "byond_build",
                                      "byond_version"}));
  // RemoveAll comes after Swap, which shows that the order is the table's and not alphabetical.
  EXPECT_EQ(proc_names(type_at(registered(), "/list")),
            (std::vector<std::string>{"Add", "Copy", "Cut", "Find", "Insert", "Join", "Remove", "Splice", "Swap",
                                      "RemoveAll"}));
  const std::vector<std::string> root_vars = var_names(registered().nodes[0]);
  ASSERT_EQ(root_vars.size(), 84u);
  EXPECT_EQ(root_vars.front(), "vars");
  EXPECT_EQ(root_vars.back(), "world");
  const std::vector<std::string> world_procs = proc_names(type_at(registered(), "/world"));
  EXPECT_EQ(world_procs.front(), "New");
  EXPECT_EQ(world_procs.back(), "Tick");
}

// Symbol ids: the root has 0; every type, var declaration and proc declaration takes the next one
// in table order, a type created by a var or proc row just before that row's own declaration.
TEST(Builtins, SymbolIdsFollowTableOrder) {
  ObjectTreeBuilder builder;
  register_builtins(builder);
  const ObjectTree& tree = builder.tree();

  std::vector<std::uint32_t> in_order;
  // Paths already met, so that a type's id is collected only at its first mention.
  std::set<std::string> seen_types;
  for (const BuiltinRow& row : builtin_table()) {
    const std::vector<std::string_view> el(elements(row).begin(), elements(row).end());
    const auto keyword = std::find_if(el.begin(), el.end(), objtree::is_decl_keyword);
    // The owning type's segments: all of a type row, those before the keyword of a declaration,
    // all but the name of an override.
    const auto owner_end = row.kind == RowKind::Type ? el.end() : keyword != el.end() ? keyword : el.end() - 1;
    std::string owner;
    // Each prefix is visited, outermost first, since one row can create several types:
    // "database/query/var/database/database" visits /database and then /database/query, whose ids
    // must come before the id of the var itself. For "proc/sin" the loop does not run and the
    // owner stays empty, meaning the root.
    for (auto it = el.begin(); it != owner_end; ++it) {
      owner += '/';
      owner += *it;
      if (seen_types.insert(owner).second) in_order.push_back(type_at(tree, owner).symbol_id);
    }
    // Type rows and overrides have no declaration and so take no id of their own, though an
    // override may just have created its type.
    if (row.kind == RowKind::Type || keyword == el.end()) continue;
    const Type& t = type_at(tree, owner);
    const std::string name(el.back());
    in_order.push_back(*keyword == "var" ? t.vars.at(name).declaration->symbol_id
                                         : t.procs.at(name).declaration->symbol_id);
  }
  // 27 types, 433 var declarations (444 rows less 11 overrides), 371 proc declarations.
  std::vector<std::uint32_t> expected(27 + 433 + 371);
  // Counts from 1 to 831, as 0 belongs to the root. Equality with in_order shows that the ids have
  // no gaps, repeats or swaps, and the next free id is then 832.
  std::iota(expected.begin(), expected.end(), 1u);
  EXPECT_EQ(in_order, expected);
  EXPECT_EQ(builder.next_symbol_id(), 832u);
  EXPECT_EQ(tree.nodes[0].symbol_id, 0u);
}

// The registration operations on their own, beyond what the table exercises.
TEST(Builtins, RegistrationOperations) {
  ObjectTreeBuilder builder;
  const std::string_view obj_movable[] = {"obj", "movable"};
  const NodeIndex movable = add_builtin_type(builder, obj_movable);
  // Registering a type again returns the existing node, so a type row may follow a member row that
  // already created its type.
  EXPECT_EQ(add_builtin_type(builder, obj_movable), movable);
  EXPECT_EQ(builder.tree()[movable].path, "/obj/movable");
  EXPECT_EQ(builder.tree()[movable].location_depth, 3u);
  // Taken after both types exist: the root has 0, /obj 1 and /obj/movable 2, so this is 3, and ids
  // handed out from here on belong to vars and procs.
  const std::uint32_t after_types = builder.next_symbol_id();

  // A declaration followed by an override: the entry keeps its declaration, takes the value.
  const std::string_view declare_layer[] = {"obj", "var", "const", "tmp", "layer"};
  // "const" and "tmp" after the keyword become flags; only "layer" is the name.
  add_builtin_var(builder, declare_layer, constants::Constant::number(1));
  const std::string_view override_layer[] = {"obj", "layer"};
  TypeVar& layer = add_builtin_var(builder, override_layer, constants::Constant::number(3));
  ASSERT_TRUE(layer.declaration);
  EXPECT_EQ(layer.declaration->var_type.flags.bits, ast::VarTypeFlags::CONST | ast::VarTypeFlags::TMP);
  // The declaration holds the first id after the types. The override took none, which the counter
  // check further down confirms: it has moved by one only.
  EXPECT_EQ(layer.declaration->symbol_id, after_types);
  EXPECT_EQ(constant_text(layer), "3");

  // An override followed by a declaration: no declaration is added, and no symbol id is taken;
  // a registration without a value clears the one before.
  const std::string_view override_dir[] = {"obj", "dir"};
  add_builtin_var(builder, override_dir, constants::Constant::number(2));
  const std::string_view declare_dir[] = {"obj", "var", "dir"};
  TypeVar& dir = add_builtin_var(builder, declare_dir, std::nullopt);
  EXPECT_FALSE(dir.declaration);
  EXPECT_FALSE(dir.value.constant);
  EXPECT_EQ(builder.next_symbol_id(), after_types + 1);
  const auto& obj_vars = type_at(builder.tree(), "/obj").vars;
  // Four registrations leave two entries: a repeat updates its entry in place, so layer keeps its
  // position at the front.
  ASSERT_EQ(obj_vars.size(), 2u);
  EXPECT_EQ(obj_vars.begin()->first, "layer");

  // A verb marked final; a second declaration keeps the first declaration, its error dropped
  // unseen, and its value goes to the front as every declared value does.
  const std::string_view verb[] = {"obj", "verb", "final", "Use"};
  const std::string_view user[] = {"user"};
  add_builtin_proc(builder, verb, user);
  const std::string_view again[] = {"obj", "proc", "Use"};
  add_builtin_proc(builder, again, {});
  const TypeProc* use = proc_at(builder.tree(), "/obj", "Use");
  ASSERT_TRUE(use && use->declaration);
  EXPECT_EQ(use->declaration->kind, ast::ProcDeclKind::Verb);
  EXPECT_TRUE(use->declaration->flags.is_final());
  ASSERT_EQ(use->values.size(), 2u);
  // Newest first: values[0] is the second registration, without parameters, and values[1] the
  // first one, with "user".
  EXPECT_TRUE(use->values[0].parameters.empty());
  ASSERT_EQ(use->values[1].parameters.size(), 1u);
  EXPECT_EQ(use->values[1].parameters[0].name, "user");
}

// The checks that guard the table stop the program with their message.
TEST(BuiltinsDeathTest, MalformedRegistrationsStop) {
  using Op = void (*)(std::span<const std::string_view>);
  // Lambdas without captures convert to the plain function pointer Op. Each makes its own builder
  // inside the call, so a case starts from an empty tree and leaves nothing behind for the next.
  const Op as_type = [](std::span<const std::string_view> el) {
    ObjectTreeBuilder builder;
    add_builtin_type(builder, el);
  };
  const Op as_var = [](std::span<const std::string_view> el) {
    ObjectTreeBuilder builder;
    add_builtin_var(builder, el, std::nullopt);
  };
  const Op as_proc = [](std::span<const std::string_view> el) {
    ObjectTreeBuilder builder;
    add_builtin_proc(builder, el, {});
  };
  struct Case {
    Op op;
    // Modifiers are not names: in {"var", "const", "tmp"} and {"verb", "final"} everything after
    // the keyword is taken as a flag, which leaves no name. An empty list would mean the root
    // itself, which cannot be registered as a var.
    std::vector<std::string_view> elements;
    // A regular expression searched for in what the program writes to stderr, hence the escaped
    // parentheses. The last case expects the spurious element printed in quotes, with a backslash
    // before the quote inside it.
    std::string message;
  } cases[] = {
      {.op = as_type,
       .elements = {"obj", "var", "x"},
       .message = "assertion failed: !is_var_decl\\(child\\) && !is_proc_decl\\(child\\)"},
      {.op = as_var, .elements = {}, .message = "1:1: error: cannot register root path"},
      {.op = as_var, .elements = {"obj", "proc", "x"}, .message = "proc looks like a var"},
      {.op = as_var, .elements = {"obj", "var"}, .message = "var must have a name"},
      {.op = as_var, .elements = {"var", "const", "tmp"}, .message = "var must have a name"},
      {.op = as_proc, .elements = {"obj", "var", "x"}, .message = "var looks like a proc"},
      {.op = as_proc, .elements = {"obj", "proc"}, .message = "proc must have a name"},
      {.op = as_proc, .elements = {"verb", "final"}, .message = "proc must have a name"},
      {.op = as_proc,
       .elements = {"obj", "proc", "Use", "it\"s"},
       .message = "proc name must be a single identifier \\(spurious \"it\\\\\"s\"\\)"},
  };
  for (const Case& c : cases) {
    // EXPECT_EXIT runs the operation in a child process, so the exit ends only that child and the
    // loop goes on with the next case. Both the exit status and the message must match.
    EXPECT_EXIT(c.op(c.elements), testing::ExitedWithCode(support::FATAL_EXIT_STATUS), c.message) << c.message;
  }
}

// The table registers each name once; registering it on a builder that already holds it is a
// fault, not a silent replacement.
TEST(BuiltinsDeathTest, RegisteringTheTableTwiceStops) {
  // add_builtin_var itself accepts a name twice, as the operations test shows, so this stop comes
  // from register_builtins. The first call must succeed; the second ends at the row
  // "var/const/vars".
  EXPECT_EXIT(
      {
        ObjectTreeBuilder builder;
        register_builtins(builder);
        register_builtins(builder);
      },
      testing::ExitedWithCode(support::FATAL_EXIT_STATUS), "built-in var registered twice: var/const/vars");
}

}  // namespace
}  // namespace quillet::builtins
