#include "quillet/constants/constants.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillet::constants {
namespace {

using support::debug::to_debug;

Constant num(float v) { return Constant::number(v); }
Constant str(std::string s) { return Constant::string(std::move(s)); }
Element plain(Constant key) { return Element{std::move(key), std::nullopt}; }
Element assoc(Constant key, Constant value) { return Element{std::move(key), std::move(value)}; }
Pop pop(ast::TreePath path, std::vector<std::pair<std::string, Constant>> vars = {}) {
  Pop p = Pop::from_path(std::move(path));
  for (auto& [name, value] : vars) p.vars.insert_or_assign(name, std::move(value));
  return p;
}
Constant prefab(ast::TreePath path, std::vector<std::pair<std::string, Constant>> vars = {}) {
  return Constant::Prefab{pop(std::move(path), std::move(vars))};
}
Constant list(std::vector<Element> elements) { return Constant::List{std::move(elements)}; }
Constant new_of(std::optional<Pop> type, std::optional<Elements> args) {
  std::optional<support::Box<Pop>> boxed;
  if (type) boxed.emplace(std::move(*type));
  return Constant::New{.type_ = std::move(boxed), .args = std::move(args)};
}

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

struct TextCase {
  const char* what;
  Constant value;
  std::string dm;
  std::string debug;
};

TEST(ConstantText, DmAndDebugForms) {
  TextCase cases[] = {
      {.what = "1", .value = num(1), .dm = "1", .debug = "Float(1.0)"},
      {.what = "0", .value = num(0), .dm = "0", .debug = "Float(0.0)"},
      {.what = "-0", .value = num(-0.0f), .dm = "0", .debug = "Float(-0.0)"},
      {.what = "0.5", .value = num(0.5f), .dm = "0.5", .debug = "Float(0.5)"},
      {.what = "-3.25", .value = num(-3.25f), .dm = "-3.25", .debug = "Float(-3.25)"},
      {.what = "1e6", .value = num(1e6f), .dm = "1e6", .debug = "Float(1000000.0)"},
      {.what = "1e16", .value = num(1e16f), .dm = "1e16", .debug = "Float(1e16)"},
      {.what = "1.5e-5", .value = num(1.5e-5f), .dm = "1.5e-5", .debug = "Float(1.5e-5)"},
      {.what = "NaN", .value = num(NaN), .dm = "1.#IND", .debug = "Float(NaN)"},
      {.what = "-NaN", .value = num(-NaN), .dm = "-1.#IND", .debug = "Float(NaN)"},
      {.what = "inf", .value = num(INF), .dm = "1.#INF", .debug = "Float(inf)"},
      {.what = "-inf", .value = num(-INF), .dm = "-1.#INF", .debug = "Float(-inf)"},
      {.what = "untyped null", .value = Constant::null(), .dm = "null", .debug = "Null(None)"},
      {.what = "null of no path", .value = Constant::Null{ast::TreePath{}}, .dm = "null", .debug = "Null(Some([]))"},
      {.what = "typed null",
       .value = Constant::Null{ast::TreePath{"obj", "item"}},
       .dm = "null",
       .debug = "Null(Some([\"obj\", \"item\"]))"},
      {.what = "new",
       .value = new_of(std::nullopt, std::nullopt),
       .dm = "new",
       .debug = "New { type_: None, args: None }"},
      {.what = "new /obj()",
       .value = new_of(pop({"obj"}), Elements{}),
       .dm = "new /obj()",
       .debug = "New { type_: Some(Pop { path: [\"obj\"], vars: {} }), args: Some([]) }"},
      {.what = "new /obj/item",
       .value = new_of(pop({"obj", "item"}), std::nullopt),
       .dm = "new /obj/item",
       .debug = "New { type_: Some(Pop { path: [\"obj\", \"item\"], vars: {} }), args: None }"},
      {.what = "new /obj(1)",
       .value = new_of(pop({"obj"}), Elements{plain(num(1))}),
       .dm = "new /obj(1)",
       .debug = "New { type_: Some(Pop { path: [\"obj\"], vars: {} }), args: Some([(Float(1.0), None)]) }"},
      {.what = "new /obj/item(1, \"a\" = 2)",
       .value = new_of(pop({"obj", "item"}), Elements{plain(num(1)), assoc(str("a"), num(2))}),
       .dm = "new /obj/item(1, \"a\" = 2)",
       .debug = "New { type_: Some(Pop { path: [\"obj\", \"item\"], vars: {} }), args: Some([(Float(1.0), None), "
                "(String(\"a\"), Some(Float(2.0)))]) }"},
      {.what = "new(1) without a type",
       .value = new_of(std::nullopt, Elements{plain(num(1))}),
       .dm = "new(1)",
       .debug = "New { type_: None, args: Some([(Float(1.0), None)]) }"},
      {.what = "list()", .value = list({}), .dm = "list()", .debug = "List([])"},
      {.what = "list(1,2,3)",
       .value = list({plain(num(1)), plain(num(2)), plain(num(3))}),
       .dm = "list(1,2,3)",
       .debug = "List([(Float(1.0), None), (Float(2.0), None), (Float(3.0), None)])"},
      {.what = "associations",
       .value = list({assoc(str("a"), num(1)), assoc(str("b"), num(2))}),
       .dm = "list(\"a\" = 1, \"b\" = 2)",
       .debug = "List([(String(\"a\"), Some(Float(1.0))), (String(\"b\"), Some(Float(2.0)))])"},
      {.what = "association first",
       .value = list({assoc(str("a"), num(1)), plain(num(2)), plain(num(3))}),
       .dm = "list(\"a\" = 1, 2,3)",
       .debug = "List([(String(\"a\"), Some(Float(1.0))), (Float(2.0), None), (Float(3.0), None)])"},
      {.what = "nested list",
       .value = list({plain(list({plain(num(1))})), assoc(num(2), list({}))}),
       .dm = "list(list(1),2 = list())",
       .debug = "List([(List([(Float(1.0), None)]), None), (Float(2.0), Some(List([])))])"},
      {.what = "icon()", .value = Constant::Call{ConstFn::Icon, {}}, .dm = "icon()", .debug = "Call(Icon, [])"},
      {.what = "icon('a.dmi', \"on\")",
       .value = Constant::Call{ConstFn::Icon, {plain(Constant::resource("a.dmi")), plain(str("on"))}},
       .dm = "icon('a.dmi', \"on\")",
       .debug = "Call(Icon, [(Resource(\"a.dmi\"), None), (String(\"on\"), None)])"},
      {.what = "matrix(1, 2)",
       .value = Constant::Call{ConstFn::Matrix, {plain(num(1)), plain(num(2))}},
       .dm = "matrix(1, 2)",
       .debug = "Call(Matrix, [(Float(1.0), None), (Float(2.0), None)])"},
      {.what = "generator",
       .value = Constant::Call{ConstFn::Generator, {}},
       .dm = "generator()",
       .debug = "Call(Generator, [])"},
      {.what = "prefab",
       .value = prefab({"obj", "item"}),
       .dm = "/obj/item",
       .debug = "Prefab(Pop { path: [\"obj\", \"item\"], vars: {} })"},
      {.what = "prefab with vars",
       .value = prefab({"obj", "item"}, {{"a", num(1)}, {"b", num(2)}}),
       .dm = "/obj/item {a = 1; b = 2}",
       .debug = "Prefab(Pop { path: [\"obj\", \"item\"], vars: {\"a\": Float(1.0), \"b\": Float(2.0)} })"},
      {.what = "prefab vars keep insertion order",
       .value = prefab({"obj"}, {{"name", str("x")}, {"amount", num(2)}}),
       .dm = "/obj {name = \"x\"; amount = 2}",
       .debug = "Prefab(Pop { path: [\"obj\"], vars: {\"name\": String(\"x\"), \"amount\": Float(2.0)} })"},
      {.what = "prefab holding a list",
       .value = prefab({"obj"}, {{"l", list({plain(num(1)), plain(num(2))})}}),
       .dm = "/obj {l = list(1,2)}",
       .debug = "Prefab(Pop { path: [\"obj\"], vars: {\"l\": List([(Float(1.0), None), (Float(2.0), None)])} })"},
      {.what = "prefab of no path", .value = prefab({}), .dm = "", .debug = "Prefab(Pop { path: [], vars: {} })"},
      {.what = "empty string", .value = str(""), .dm = "\"\"", .debug = "String(\"\")"},
      {.what = "plain string", .value = str("text"), .dm = "\"text\"", .debug = "String(\"text\")"},
      {.what = "string with a quote", .value = str("a\"b"), .dm = "{\"a\"b\"}", .debug = "String(\"a\\\"b\")"},
      {.what = "string with a line feed", .value = str("a\nb"), .dm = "{\"a\nb\"}", .debug = "String(\"a\\nb\")"},
      {.what = "string with a quote before a brace",
       .value = str("a\"}b\n"),
       .dm = "@@a\"}b\n@",
       .debug = "String(\"a\\\"}b\\n\")"},
      {.what = "string escapes in debug",
       .value = str("t\t\\'\x01"),
       .dm = "\"t\t\\'\x01\"",
       .debug = "String(\"t\\t\\\\'\\u{1}\")"},
      {.what = "resource",
       .value = Constant::resource("icons/obj/a.dmi"),
       .dm = "'icons/obj/a.dmi'",
       .debug = "Resource(\"icons/obj/a.dmi\")"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(fmt::format("{}", c.value), c.dm) << c.what;
    EXPECT_EQ(to_debug(c.value), c.debug) << c.what;
  }
  // A Pop has the DM text of a prefab of it, which the path and var-block helpers also write.
  Pop p = pop({"obj", "item"}, {{"a", num(1)}, {"s", str("x\"y")}});
  EXPECT_EQ(fmt::format("{}", p), "/obj/item {a = 1; s = {\"x\"y\"}}");
  EXPECT_EQ(fmt::format("{}{}", ast::FormatTreePath{p.path}, ast::FormatVars{p.vars}), fmt::format("{}", p));
}

TEST(ConstantText, ConstFnNames) {
  struct Case {
    ConstFn fn;
    const char* dm;
    const char* debug;
  } cases[] = {
      {.fn = ConstFn::Icon, .dm = "icon", .debug = "Icon"},
      {.fn = ConstFn::Matrix, .dm = "matrix", .debug = "Matrix"},
      {.fn = ConstFn::Newlist, .dm = "newlist", .debug = "Newlist"},
      {.fn = ConstFn::Sound, .dm = "sound", .debug = "Sound"},
      {.fn = ConstFn::Filter, .dm = "filter", .debug = "Filter"},
      {.fn = ConstFn::File, .dm = "file", .debug = "File"},
      {.fn = ConstFn::Generator, .dm = "generator", .debug = "Generator"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dm_name(c.fn), c.dm);
    EXPECT_EQ(debug_name(c.fn), c.debug);
    EXPECT_EQ(const_fn_from_name(c.dm), c.fn);
  }
  EXPECT_EQ(const_fn_from_name("Icon"), std::nullopt);
}

struct EqualityCase {
  const char* what;
  Constant a;
  Constant b;
  bool equal;
};

TEST(ConstantEquality, EqualConstantsHashAlike) {
  EqualityCase cases[] = {
      {.what = "0 and -0", .a = num(0), .b = num(-0.0f), .equal = true},
      {.what = "NaN and NaN of the other sign", .a = num(NaN), .b = num(-NaN), .equal = true},
      {.what = "NaN and a number", .a = num(NaN), .b = num(1), .equal = false},
      {.what = "a number and NaN", .a = num(1), .b = num(NaN), .equal = false},
      {.what = "1 and the string \"1\"", .a = num(1), .b = str("1"), .equal = false},
      {.what = "string and resource of one text", .a = str("a"), .b = Constant::resource("a"), .equal = false},
      {.what = "untyped null and null of no path",
       .a = Constant::null(),
       .b = Constant::Null{ast::TreePath{}},
       .equal = false},
      {.what = "nulls of one path",
       .a = Constant::Null{ast::TreePath{"obj"}},
       .b = Constant::Null{ast::TreePath{"obj"}},
       .equal = true},
      {.what = "null paths split apart",
       .a = Constant::Null{ast::TreePath{"a", "b"}},
       .b = Constant::Null{ast::TreePath{"ab"}},
       .equal = false},
      {.what = "prefab vars in either order",
       .a = prefab({"obj", "item"}, {{"a", num(1)}, {"b", num(2)}}),
       .b = prefab({"obj", "item"}, {{"b", num(2)}, {"a", num(1)}}),
       .equal = true},
      {.what = "prefab vars nested in either order",
       .a = list({plain(prefab({"o"}, {{"x", num(1)}, {"y", str("s")}}))}),
       .b = list({plain(prefab({"o"}, {{"y", str("s")}, {"x", num(1)}}))}),
       .equal = true},
      {.what = "prefab var values differ",
       .a = prefab({"obj"}, {{"a", num(1)}}),
       .b = prefab({"obj"}, {{"a", num(2)}}),
       .equal = false},
      {.what = "prefab var names differ",
       .a = prefab({"obj"}, {{"a", num(1)}}),
       .b = prefab({"obj"}, {{"ab", num(1)}}),
       .equal = false},
      {.what = "prefab with one var more",
       .a = prefab({"obj"}, {{"a", num(1)}}),
       .b = prefab({"obj"}, {{"a", num(1)}, {"b", num(1)}}),
       .equal = false},
      {.what = "prefab paths differ", .a = prefab({"obj"}), .b = prefab({"mob"}), .equal = false},
      {.what = "prefab vars with 0 and -0",
       .a = prefab({"obj"}, {{"a", num(0)}}),
       .b = prefab({"obj"}, {{"a", num(-0.0f)}}),
       .equal = true},
      {.what = "list order counts",
       .a = list({plain(num(1)), plain(num(2))}),
       .b = list({plain(num(2)), plain(num(1))}),
       .equal = false},
      {.what = "association present or not",
       .a = list({plain(num(1))}),
       .b = list({assoc(num(1), Constant::null())}),
       .equal = false},
      {.what = "new without and with empty args",
       .a = new_of(std::nullopt, std::nullopt),
       .b = new_of(std::nullopt, Elements{}),
       .equal = false},
      {.what = "new of prefab vars in either order",
       .a = new_of(pop({"obj"}, {{"a", num(1)}, {"b", num(2)}}), Elements{}),
       .b = new_of(pop({"obj"}, {{"b", num(2)}, {"a", num(1)}}), Elements{}),
       .equal = true},
      {.what = "new with and without type",
       .a = new_of(pop({"obj"}), std::nullopt),
       .b = new_of(std::nullopt, std::nullopt),
       .equal = false},
      {.what = "calls of different constructors",
       .a = Constant::Call{ConstFn::Icon, {}},
       .b = Constant::Call{ConstFn::Sound, {}},
       .equal = false},
      {.what = "calls of one constructor",
       .a = Constant::Call{ConstFn::Icon, {plain(num(1))}},
       .b = Constant::Call{ConstFn::Icon, {plain(num(1))}},
       .equal = true},
      {.what = "prefab and the string of its path", .a = prefab({"obj"}), .b = str("/obj"), .equal = false},
  };
  for (const EqualityCase& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what << " (swapped)";
    if (c.equal) {
      EXPECT_EQ(hash_value(c.a), hash_value(c.b)) << c.what;
    }
  }
}

TEST(ConstantEquality, PrefabVarOrderShowsOnlyInText) {
  Constant ab = prefab({"obj", "item"}, {{"a", num(1)}, {"b", num(2)}});
  Constant ba = prefab({"obj", "item"}, {{"b", num(2)}, {"a", num(1)}});
  EXPECT_EQ(fmt::format("{}", ab), "/obj/item {a = 1; b = 2}");
  EXPECT_EQ(fmt::format("{}", ba), "/obj/item {b = 2; a = 1}");
  EXPECT_EQ(hash_value(*ab.as_prefab()), hash_value(*ba.as_prefab()));

  std::unordered_set<Constant, ConstantHash> set;
  set.insert(ab);
  set.insert(ba);
  set.insert(num(0));
  set.insert(num(-0.0f));
  set.insert(num(NaN));
  set.insert(num(-NaN));
  set.insert(Constant::null());
  set.insert(Constant::Null{ast::TreePath{}});
  EXPECT_EQ(set.size(), 5u);
  EXPECT_TRUE(set.contains(prefab({"obj", "item"}, {{"b", num(2)}, {"a", num(1)}})));
}

TEST(ConstantTruth, IsTruthy) {
  struct Case {
    const char* what;
    Constant value;
    bool truthy;
  } cases[] = {
      {.what = "null", .value = Constant::null(), .truthy = false},
      {.what = "typed null", .value = Constant::Null{ast::TreePath{"obj"}}, .truthy = false},
      {.what = "0", .value = num(0), .truthy = false},
      {.what = "-0", .value = num(-0.0f), .truthy = false},
      {.what = "1", .value = num(1), .truthy = true},
      {.what = "-1", .value = num(-1), .truthy = true},
      {.what = "NaN", .value = num(NaN), .truthy = true},
      {.what = "tiny", .value = num(1e-40f), .truthy = true},
      {.what = "empty string", .value = str(""), .truthy = false},
      {.what = "string", .value = str("0"), .truthy = true},
      {.what = "empty resource", .value = Constant::resource(""), .truthy = true},
      {.what = "empty list", .value = list({}), .truthy = true},
      {.what = "new", .value = new_of(std::nullopt, std::nullopt), .truthy = true},
      {.what = "call", .value = Constant::Call{ConstFn::Matrix, {}}, .truthy = true},
      {.what = "prefab", .value = prefab({}), .truthy = true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.is_truthy(), c.truthy) << c.what;
}

TEST(ConstantCopy, DeepCopySharesNothing) {
  Constant original = list({assoc(str("k"), prefab({"obj"}, {{"l", list({plain(num(1))})}, {"n", str("x")}})),
                            plain(new_of(pop({"mob"}, {{"v", num(2)}}), Elements{plain(num(3))}))});
  const std::string before = to_debug(original);
  Constant copy = original.clone();
  EXPECT_EQ(copy, original);
  EXPECT_EQ(to_debug(copy), before);

  auto& elements = copy.get_if<Constant::List>()->elements;
  Pop& inner = *elements[0].value->get_if<Constant::Prefab>()->pop;
  inner.vars.insert_or_assign("n", str("changed"));
  inner.vars.insert_or_assign("added", num(9));
  Pop& new_type = **elements[1].key.get_if<Constant::New>()->type_;
  new_type.path.push_back("sub");
  elements.push_back(plain(num(4)));

  EXPECT_EQ(to_debug(original), before);
  EXPECT_NE(copy, original);
  // The copy keeps the order of the vars it was made from.
  EXPECT_EQ(fmt::format("{}", *elements[0].value), "/obj {l = list(1); n = \"changed\"; added = 9}");
}

TEST(ConstantAccessors, TypedViews) {
  EXPECT_EQ(num(2).to_float(), 2.0f);
  EXPECT_EQ(str("a").to_float(), std::nullopt);
  EXPECT_EQ(str("a").as_str(), "a");
  EXPECT_EQ(Constant::resource("a").as_str(), std::nullopt);
  ASSERT_NE(Constant::prefab({"obj"}).as_prefab(), nullptr);
  EXPECT_EQ(Constant::prefab({"obj"}).as_prefab()->path, (ast::TreePath{"obj"}));
  EXPECT_EQ(num(1).as_prefab(), nullptr);
  EXPECT_EQ(Constant::null().tag(), 0u);
  EXPECT_EQ(num(1).tag(), 7u);
  EXPECT_TRUE(Constant().is<Constant::Null>());
}

}  // namespace
}  // namespace quillet::constants
