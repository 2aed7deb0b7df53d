#include "quillet/constants.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillet::constants {
namespace {

using debug::to_debug;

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
  Constant::New n{.type_ = std::nullopt, .args = std::move(args)};
  if (type) n.type_ = std::move(*type);
  return n;
}

// A plain float comparison finds NaN unequal even to itself, so the equality rows that use it show
// that Constant treats NaN as a case of its own. Negating it flips the sign bit and leaves it a
// NaN.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// One row pairs a value with its two expected texts: dm is what fmt writes, debug what to_debug
// writes. Either can hide what the other shows: -0 is 0 in dm but Float(-0.0) in debug, and -NaN
// is -1.#IND in dm but Float(NaN) in debug.
struct TextCase {
  const char* what;
  Constant value;
  std::string dm;
  std::string debug;
};

TEST(ConstantText, DmAndDebugForms) {
  TextCase cases[] = {
      {"1", num(1), "1", "Float(1.0)"},
      {"0", num(0), "0", "Float(0.0)"},
      {"-0", num(-0.0f), "0", "Float(-0.0)"},
      {"0.5", num(0.5f), "0.5", "Float(0.5)"},
      {"-3.25", num(-3.25f), "-3.25", "Float(-3.25)"},
      {"1e6", num(1e6f), "1e6", "Float(1000000.0)"},
      {"1e16", num(1e16f), "1e16", "Float(1e16)"},
      {"1.5e-5", num(1.5e-5f), "1.5e-5", "Float(1.5e-5)"},
      {"NaN", num(NaN), "1.#IND", "Float(NaN)"},
      {"-NaN", num(-NaN), "-1.#IND", "Float(NaN)"},
      {"inf", num(INF), "1.#INF", "Float(inf)"},
      {"-inf", num(-INF), "-1.#INF", "Float(-inf)"},
      {"untyped null", Constant::null(), "null", "Null(None)"},
      {"null of no path", Constant::Null{ast::TreePath{}}, "null", "Null(Some([]))"},
      {"typed null", Constant::Null{ast::TreePath{"obj", "item"}}, "null", "Null(Some([\"obj\", \"item\"]))"},
      {"new", new_of(std::nullopt, std::nullopt), "new", "New { type_: None, args: None }"},
      {"new /obj()", new_of(pop({"obj"}), Elements{}), "new /obj()",
       "New { type_: Some(Pop { path: [\"obj\"], vars: {} }), args: Some([]) }"},
      {"new /obj/item", new_of(pop({"obj", "item"}), std::nullopt), "new /obj/item",
       "New { type_: Some(Pop { path: [\"obj\", \"item\"], vars: {} }), args: None }"},
      {"new /obj(1)", new_of(pop({"obj"}), Elements{plain(num(1))}), "new /obj(1)",
       "New { type_: Some(Pop { path: [\"obj\"], vars: {} }), args: Some([(Float(1.0), None)]) }"},
      {"new /obj/item(1, \"a\" = 2)", new_of(pop({"obj", "item"}), Elements{plain(num(1)), assoc(str("a"), num(2))}),
       "new /obj/item(1, \"a\" = 2)",
       "New { type_: Some(Pop { path: [\"obj\", \"item\"], vars: {} }), args: Some([(Float(1.0), None), "
       "(String(\"a\"), Some(Float(2.0)))]) }"},
      {"new(1) without a type", new_of(std::nullopt, Elements{plain(num(1))}), "new(1)",
       "New { type_: None, args: Some([(Float(1.0), None)]) }"},
      {"list()", list({}), "list()", "List([])"},
      {"list(1,2,3)", list({plain(num(1)), plain(num(2)), plain(num(3))}), "list(1,2,3)",
       "List([(Float(1.0), None), (Float(2.0), None), (Float(3.0), None)])"},
      {"associations", list({assoc(str("a"), num(1)), assoc(str("b"), num(2))}), "list(\"a\" = 1, \"b\" = 2)",
       "List([(String(\"a\"), Some(Float(1.0))), (String(\"b\"), Some(Float(2.0)))])"},
      {"association first", list({assoc(str("a"), num(1)), plain(num(2)), plain(num(3))}), "list(\"a\" = 1, 2,3)",
       "List([(String(\"a\"), Some(Float(1.0))), (Float(2.0), None), (Float(3.0), None)])"},
      {"nested list", list({plain(list({plain(num(1))})), assoc(num(2), list({}))}), "list(list(1),2 = list())",
       "List([(List([(Float(1.0), None)]), None), (Float(2.0), Some(List([])))])"},
      {"icon()", Constant::Call{ConstFn::Icon, {}}, "icon()", "Call(Icon, [])"},
      {"icon('a.dmi', \"on\")", Constant::Call{ConstFn::Icon, {plain(Constant::resource("a.dmi")), plain(str("on"))}},
       "icon('a.dmi', \"on\")", "Call(Icon, [(Resource(\"a.dmi\"), None), (String(\"on\"), None)])"},
      {"matrix(1, 2)", Constant::Call{ConstFn::Matrix, {plain(num(1)), plain(num(2))}}, "matrix(1, 2)",
       "Call(Matrix, [(Float(1.0), None), (Float(2.0), None)])"},
      {"generator", Constant::Call{ConstFn::Generator, {}}, "generator()", "Call(Generator, [])"},
      {"prefab", prefab({"obj", "item"}), "/obj/item", "Prefab(Pop { path: [\"obj\", \"item\"], vars: {} })"},
      {"prefab with vars", prefab({"obj", "item"}, {{"a", num(1)}, {"b", num(2)}}), "/obj/item {a = 1; b = 2}",
       "Prefab(Pop { path: [\"obj\", \"item\"], vars: {\"a\": Float(1.0), \"b\": Float(2.0)} })"},
      {"prefab vars keep insertion order", prefab({"obj"}, {{"name", str("x")}, {"amount", num(2)}}),
       "/obj {name = \"x\"; amount = 2}",
       "Prefab(Pop { path: [\"obj\"], vars: {\"name\": String(\"x\"), \"amount\": Float(2.0)} })"},
      {"prefab holding a list", prefab({"obj"}, {{"l", list({plain(num(1)), plain(num(2))})}}), "/obj {l = list(1,2)}",
       "Prefab(Pop { path: [\"obj\"], vars: {\"l\": List([(Float(1.0), None), (Float(2.0), None)])} })"},
      {"prefab of no path", prefab({}), "", "Prefab(Pop { path: [], vars: {} })"},
      {"empty string", str(""), "\"\"", "String(\"\")"},
      {"plain string", str("text"), "\"text\"", "String(\"text\")"},
      {"string with a quote", str("a\"b"), "{\"a\"b\"}", "String(\"a\\\"b\")"},
      {"string with a line feed", str("a\nb"), "{\"a\nb\"}", "String(\"a\\nb\")"},
      {"string with a quote before a brace", str("a\"}b\n"), "@@a\"}b\n@", "String(\"a\\\"}b\\n\")"},
      {"string escapes in debug", str("t\t\\'\x01"), "\"t\t\\'\x01\"", "String(\"t\\t\\\\'\\u{1}\")"},
      {"resource", Constant::resource("icons/obj/a.dmi"), "'icons/obj/a.dmi'", "Resource(\"icons/obj/a.dmi\")"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(fmt::format("{}", c.value), c.dm) << c.what;
    EXPECT_EQ(to_debug(c.value), c.debug) << c.what;
  }
  // A Pop has the DM text of a prefab of it.
  EXPECT_EQ(fmt::format("{}", pop({"obj"}, {{"a", num(1)}})), "/obj {a = 1}");
}

TEST(ConstantText, ConstFnNames) {
  struct Case {
    ConstFn fn;
    const char* dm;
    const char* debug;
  } cases[] = {
      {ConstFn::Icon, "icon", "Icon"},       {ConstFn::Matrix, "matrix", "Matrix"}, {ConstFn::Newlist, "newlist", "Newlist"},
      {ConstFn::Sound, "sound", "Sound"},    {ConstFn::Filter, "filter", "Filter"}, {ConstFn::File, "file", "File"},
      {ConstFn::Generator, "generator", "Generator"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dm_name(c.fn), c.dm);
    EXPECT_EQ(debug_name(c.fn), c.debug);
    EXPECT_EQ(const_fn_from_name(c.dm), c.fn);
  }
  EXPECT_EQ(const_fn_from_name("Icon"), std::nullopt);
}

// The flag equal is the expected result of both a == b and b == a; where it is true, the hashes
// must match as well.
struct EqualityCase {
  const char* what;
  Constant a;
  Constant b;
  bool equal;
};

TEST(ConstantEquality, EqualConstantsHashAlike) {
  EqualityCase cases[] = {
      {"0 and -0", num(0), num(-0.0f), true},
      {"NaN and NaN of the other sign", num(NaN), num(-NaN), true},
      {"NaN and a number", num(NaN), num(1), false},
      {"a number and NaN", num(1), num(NaN), false},
      {"1 and the string \"1\"", num(1), str("1"), false},
      {"string and resource of one text", str("a"), Constant::resource("a"), false},
      {"untyped null and null of no path", Constant::null(), Constant::Null{ast::TreePath{}}, false},
      {"nulls of one path", Constant::Null{ast::TreePath{"obj"}}, Constant::Null{ast::TreePath{"obj"}}, true},
      {"null paths split apart", Constant::Null{ast::TreePath{"a", "b"}}, Constant::Null{ast::TreePath{"ab"}}, false},
      {"prefab vars in either order", prefab({"obj", "item"}, {{"a", num(1)}, {"b", num(2)}}),
       prefab({"obj", "item"}, {{"b", num(2)}, {"a", num(1)}}), true},
      {"prefab vars nested in either order", list({plain(prefab({"o"}, {{"x", num(1)}, {"y", str("s")}}))}),
       list({plain(prefab({"o"}, {{"y", str("s")}, {"x", num(1)}}))}), true},
      {"prefab var values differ", prefab({"obj"}, {{"a", num(1)}}), prefab({"obj"}, {{"a", num(2)}}), false},
      {"prefab var names differ", prefab({"obj"}, {{"a", num(1)}}), prefab({"obj"}, {{"ab", num(1)}}), false},
      {"prefab with one var more", prefab({"obj"}, {{"a", num(1)}}), prefab({"obj"}, {{"a", num(1)}, {"b", num(1)}}), false},
      {"prefab paths differ", prefab({"obj"}), prefab({"mob"}), false},
      {"prefab vars with 0 and -0", prefab({"obj"}, {{"a", num(0)}}), prefab({"obj"}, {{"a", num(-0.0f)}}), true},
      {"list order counts", list({plain(num(1)), plain(num(2))}), list({plain(num(2)), plain(num(1))}), false},
      {"association present or not", list({plain(num(1))}), list({assoc(num(1), Constant::null())}), false},
      {"new without and with empty args", new_of(std::nullopt, std::nullopt), new_of(std::nullopt, Elements{}), false},
      {"new of prefab vars in either order", new_of(pop({"obj"}, {{"a", num(1)}, {"b", num(2)}}), Elements{}),
       new_of(pop({"obj"}, {{"b", num(2)}, {"a", num(1)}}), Elements{}), true},
      {"new with and without type", new_of(pop({"obj"}), std::nullopt), new_of(std::nullopt, std::nullopt), false},
      {"calls of different constructors", Constant::Call{ConstFn::Icon, {}}, Constant::Call{ConstFn::Sound, {}}, false},
      {"calls of one constructor", Constant::Call{ConstFn::Icon, {plain(num(1))}}, Constant::Call{ConstFn::Icon, {plain(num(1))}}, true},
      {"prefab and the string of its path", prefab({"obj"}), str("/obj"), false},
  };
  for (const EqualityCase& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what << " (swapped)";
    if (c.equal) {
      EXPECT_EQ(hash_value(c.a), hash_value(c.b)) << c.what;
    }
  }
}

// DM text can't stand in for equality: these two prefabs are equal, yet each prints its vars in
// its own insertion order.
TEST(ConstantEquality, PrefabVarOrderShowsOnlyInText) {
  Constant ab = prefab({"obj", "item"}, {{"a", num(1)}, {"b", num(2)}});
  Constant ba = prefab({"obj", "item"}, {{"b", num(2)}, {"a", num(1)}});
  EXPECT_EQ(fmt::format("{}", ab), "/obj/item {a = 1; b = 2}");
  EXPECT_EQ(fmt::format("{}", ba), "/obj/item {b = 2; a = 1}");
  // hash_value also takes a Pop on its own, and must ignore var order there too.
  EXPECT_EQ(hash_value(*ab.as_prefab()), hash_value(*ba.as_prefab()));

  // The set needs hash and equality to agree: ConstantHash has to give equal constants one hash
  // before == gets the chance to merge them.
  std::unordered_set<Constant, ConstantHash> set;
  set.insert(ab);
  set.insert(ba);
  set.insert(num(0));
  set.insert(num(-0.0f));
  set.insert(num(NaN));
  set.insert(num(-NaN));
  set.insert(Constant::null());
  set.insert(Constant::Null{ast::TreePath{}});
  // Eight inserts leave five entries: ab and ba merge, 0 and -0 merge, NaN and -NaN merge, while
  // the untyped null and the null of an empty path stay apart.
  EXPECT_EQ(set.size(), 5u);
  // The stored entry is ab, because inserting the equal ba changed nothing; a new key with the
  // vars in the other order must still find it.
  EXPECT_TRUE(set.contains(prefab({"obj", "item"}, {{"b", num(2)}, {"a", num(1)}})));
}

TEST(ConstantTruth, IsTruthy) {
  struct Case {
    const char* what;
    Constant value;
    bool truthy;
  } cases[] = {
      {"null", Constant::null(), false},
      {"typed null", Constant::Null{ast::TreePath{"obj"}}, false},
      {"0", num(0), false},
      {"-0", num(-0.0f), false},
      {"1", num(1), true},
      {"-1", num(-1), true},
      {"NaN", num(NaN), true},
      {"tiny", num(1e-40f), true},
      {"empty string", str(""), false},
      {"string", str("0"), true},
      {"empty resource", Constant::resource(""), true},
      {"empty list", list({}), true},
      {"new", new_of(std::nullopt, std::nullopt), true},
      {"call", Constant::Call{ConstFn::Matrix, {}}, true},
      {"prefab", prefab({}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.is_truthy(), c.truthy) << c.what;
}

// The value nests a prefab, a list and a new inside one list, and the copy is then edited at
// several depths. Anything that clone shared with the original at those places would show up in
// the original's text.
TEST(ConstantCopy, DeepCopySharesNothing) {
  Constant original = list({assoc(str("k"), prefab({"obj"}, {{"l", list({plain(num(1))})}, {"n", str("x")}})),
                            plain(new_of(pop({"mob"}, {{"v", num(2)}}), Elements{plain(num(3))}))});
  // Debug text serves as the snapshot because it shows the order of vars, which == ignores.
  const std::string before = to_debug(original);
  Constant copy = original.clone();
  EXPECT_EQ(copy, original);
  EXPECT_EQ(to_debug(copy), before);

  // get_if hands out a pointer into copy, so edits made through this reference change the copy in
  // place.
  auto& elements = copy.get_if<Constant::List>()->elements;
  Pop& inner = *elements[0].value->get_if<Constant::Prefab>()->pop;
  // Overwriting n leaves it in its place after l, while added goes to the end; the last check of
  // this test relies on both.
  inner.vars.insert_or_assign("n", str("changed"));
  inner.vars.insert_or_assign("added", num(9));
  // The first star opens the optional, the second the Box inside it. The optional is filled
  // because this new was built with the type /mob.
  Pop& new_type = **elements[1].key.get_if<Constant::New>()->type_;
  new_type.path.push_back("sub");
  // Growing the list may move its elements in memory, so this comes after the edits made through
  // references, and the final check indexes elements afresh.
  elements.push_back(plain(num(4)));

  EXPECT_EQ(to_debug(original), before);
  // Proves that the edits did reach the copy; without that, an unchanged original would say
  // nothing about sharing.
  EXPECT_NE(copy, original);
  // The copy keeps the order of the vars it was made from.
  EXPECT_EQ(fmt::format("{}", *elements[0].value), "/obj {l = list(1); n = \"changed\"; added = 9}");
}

TEST(ConstantAccessors, TypedViews) {
  EXPECT_EQ(num(2).to_float(), 2.0f);
  EXPECT_EQ(str("a").to_float(), std::nullopt);
  EXPECT_EQ(str("a").as_str(), "a");
  // A resource holds text too, but as_str answers for strings only.
  EXPECT_EQ(Constant::resource("a").as_str(), std::nullopt);
  // ASSERT rather than EXPECT, so that a null pointer ends the test before the next line
  // dereferences the same expression.
  ASSERT_NE(Constant::prefab({"obj"}).as_prefab(), nullptr);
  EXPECT_EQ(Constant::prefab({"obj"}).as_prefab()->path, (ast::TreePath{"obj"}));
  EXPECT_EQ(num(1).as_prefab(), nullptr);
  // The tag numbers are pinned here, 0 for null and 7 for a number, so a change to either fails
  // the test.
  EXPECT_EQ(Constant::null().tag(), 0u);
  EXPECT_EQ(num(1).tag(), 7u);
  EXPECT_TRUE(Constant().is<Constant::Null>());
}

}  // namespace
}  // namespace quillet::constants
