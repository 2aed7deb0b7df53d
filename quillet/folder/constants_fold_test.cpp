// The folder on syntax trees built by hand: names, typed nulls, static fields, proc references,
// relative type paths and the names of the current type against an object tree; `defined()` and
// `fexists()` as `#if` folds them; the bound on nested folds. Text-level cases (operators, calls,
// rgb(), every message without a tree) are in the golden table of constants_fold_eval_test.cpp.

#include "quillet/folder/constants_fold.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "quillet/base/context.hpp"
#include "quillet/builtins/builtins.hpp"
#include "quillet/completion/completion.hpp"
#include "testing/ast_build.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/stack.hpp"

namespace quillet::constants {
namespace {

using error::Location;
using objtree::NodeIndex;
using objtree::ObjectTree;
using objtree::ObjectTreeBuilder;
using namespace test_support;

Location line(std::uint32_t n) { return Location{1, n, 1}; }

// Where the folder of a test reports its errors.
constexpr Location USE{1, 99, 1};

std::string describe(const FoldResult& r) {
  if (!r) return r.error().to_string();
  return support::debug::to_debug(*r);
}

std::string describe(const ObjectTree& tree, const std::expected<VarLookup, error::DMError>& r) {
  if (!r) return r.error().to_string();
  if (const auto* v = std::get_if<VarLookup::Value>(&r->value)) return support::debug::to_debug(v->constant);
  NodeIndex next = std::get<VarLookup::Absent>(r->value).next;
  return next == NodeIndex::None ? "Absent(None)" : fmt::format("Absent({})", tree.type_ref(next));
}

// The tree the lookup cases share: the built-ins, then these declarations. Parent types are set;
// nothing is folded yet (the completion runs as after a fatal parse).
ObjectTree lookup_tree() {
  ObjectTreeBuilder b = ObjectTreeBuilder::without_reservation();
  builtins::register_builtins(b);
  using F = ast::VarTypeFlags;
  declare(b, "/obj", "N", num(4), line(10), F::CONST);
  declare(b, "/obj", "P", num(7), line(11));
  declare(b, "/obj", "x", num(1), line(12));
  declare(b, "/obj", "S", num(5), line(13), F::STATIC);
  declare(b, "/obj", "PR", num(6), line(14), F::PROTECTED);
  declare(b, "/obj", "PC", num(8), line(15), F::PROTECTED | F::CONST);
  declare(b, "/obj", "Z", ident("S"), line(16));
  declare(b, "/obj", "A", ident("B"), line(17));
  declare(b, "/obj", "B", ident("A"), line(18));
  declare(b, "/obj", "F", call("foo"), line(19));
  declare(b, "/obj", "C", ident("F"), line(20));
  declare(b, "/obj", "K", num(2), line(21), F::CONST);
  declare(b, "/obj", "M", binary(ast::BinaryOp::Mul, ident("K"), num(3)), line(22));
  override_var(b, "/obj/item", "x", num(2), line(30));
  declare(b, "/obj/item", "typed", std::nullopt, line(31), 0, {"obj", "item"});
  declare(b, "/obj/item", "untyped", std::nullopt, line(32));
  declare(b, "/obj/item", "hinted", null_expr(), line(33), 0, {"obj", "item"});
  declare(b, "/obj/item", "implied", term(ast::Term::ImpliedTypeMacro{}), line(34), 0, {"obj", "item"});
  declare(b, "/obj/item", "plain_null", null_expr(), line(35));
  declare(b, "/obj/item", "keyed", term(ast::Term::List{args({assign(ident("x"), num(1)), ident("x")})}), line(36));
  override_var(b, "/obj/item", "nowhere", num(1), line(37));
  add_type(b, "/obj/item/thing");
  add_type(b, "/obj/other/thing");
  error::Context ctx;
  objtree::NodeIndex obj = add_type(b, "/obj");
  (void)b.register_proc(ctx, line(40), obj, "attack", ast::ProcDeclBuilder{ast::ProcDeclKind::Verb, {}}, {}, {}, {});
  (void)b.register_proc(ctx, line(41), add_type(b, "/obj/item"), "attack", std::nullopt, {}, {}, {});
  (void)b.register_proc(ctx, line(42), add_type(b, "/obj/item"), "foo", ast::ProcDeclBuilder{}, {}, {}, {});
  return completion::finish(std::move(b), ctx, /*had_fatal_error=*/true);
}

NodeIndex index_of(const ObjectTree& tree, std::string_view path) { return tree.find_type(path)->index(); }

TEST(ConstantIdentLookup, FoldsOnDemandByTheDeclarationInForce) {
  struct Case {
    const char* type;
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      // A const var and a var using it: both are folded and stored.
      {.type = "/obj", .name = "M", .expected = "Float(6.0)"},
      {.type = "/obj", .name = "PC", .expected = "Float(8.0)"},
      // The error of S comes back located at the var being folded.
      {.type = "/obj", .name = "Z", .expected = "16:1: error: non-const-evaluable variable: S"},
      {.type = "/obj", .name = "S", .expected = "13:1: error: non-const-evaluable variable: S"},
      {.type = "/obj", .name = "PR", .expected = "14:1: error: non-const-evaluable variable: PR"},
      // A failure passes through the var that names the failing one.
      {.type = "/obj", .name = "C", .expected = "20:1: error: non-constant function call: foo"},
      // No initialiser: the null of the declared type, empty when none was declared.
      {.type = "/obj/item", .name = "typed", .expected = "Null(Some([\"obj\", \"item\"]))"},
      {.type = "/obj/item", .name = "untyped", .expected = "Null(Some([]))"},
      // The declared type is the hint of `null` and `__IMPLIED_TYPE__`.
      {.type = "/obj/item", .name = "hinted", .expected = "Null(Some([\"obj\", \"item\"]))"},
      {.type = "/obj/item", .name = "plain_null", .expected = "Null(None)"},
      {.type = "/obj/item", .name = "implied", .expected = "Prefab(Pop { path: [\"obj\", \"item\"], vars: {} })"},
      // `x = 1` as an argument is the key "x"; a bare x is looked up (2 on /obj/item).
      {.type = "/obj/item",
       .name = "keyed",
       .expected = "List([(String(\"x\"), Some(Float(1.0))), (Float(2.0), None)])"},
      // No value of its own: ask the parent type; declared nowhere: nothing to ask.
      {.type = "/obj/item/thing", .name = "x", .expected = "Absent(/obj/item)"},
      {.type = "/obj", .name = "nope", .expected = "Absent(None)"},
      {.type = "/obj/item", .name = "nowhere", .expected = "Absent(None)"},
  };
  for (const Case& c : cases) {
    ObjectTree tree = lookup_tree();
    EXPECT_EQ(describe(tree, constant_ident_lookup(tree, index_of(tree, c.type), c.name, false, nullptr)), c.expected)
        << c.type << " " << c.name;
  }
}

TEST(ConstantIdentLookup, StoresWhatFoldsAndNothingThatFails) {
  ObjectTree tree = lookup_tree();
  const NodeIndex obj = index_of(tree, "/obj");
  auto stored = [&](std::string_view name) -> std::string {
    const auto& value = tree[obj].vars.find(name)->second.value;
    EXPECT_FALSE(value.evaluating) << name;
    return value.constant ? dm_text(*value.constant) : "(none)";
  };
  ASSERT_TRUE(constant_ident_lookup(tree, obj, "M", false, nullptr).has_value());
  EXPECT_EQ(stored("M"), "6");
  EXPECT_EQ(stored("K"), "2");

  // A = B and B = A: each reports its own name, and neither stays marked or gets a value.
  EXPECT_EQ(describe(tree, constant_ident_lookup(tree, obj, "A", false, nullptr)),
            "17:1: error: recursive constant reference: A");
  EXPECT_EQ(describe(tree, constant_ident_lookup(tree, obj, "B", false, nullptr)),
            "18:1: error: recursive constant reference: B");
  EXPECT_EQ(stored("A"), "(none)");
  EXPECT_EQ(stored("B"), "(none)");

  // A failure is folded again, and fails again, every time it is asked for.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(describe(tree, constant_ident_lookup(tree, obj, "C", false, nullptr)),
              "20:1: error: non-constant function call: foo");
  }
  EXPECT_EQ(stored("F"), "(none)");
}

TEST(ConstantFolder, NamesTypesAndPathsAgainstTheTree) {
  using ast::PathOp;
  struct Case {
    const char* scope;
    ast::Expression expression;
    std::string expected;
  };
  const std::string obj_item = "Prefab(Pop { path: [\"obj\", \"item\"], vars: {} })";
  Case cases[] = {
      // The nearest type with an entry of its own gives the value.
      {.scope = "/obj/item/thing", .expression = ident("x"), .expected = "Float(2.0)"},
      {.scope = "/obj", .expression = ident("x"), .expected = "Float(1.0)"},
      {.scope = "/obj", .expression = ident("nope"), .expected = "99:1: error: unknown variable: nope"},
      // An error inside another var's initialiser is reported where the name is used.
      {.scope = "/obj", .expression = ident("Z"), .expected = "99:1: error: non-const-evaluable variable: S"},
      // Through a typed null only const vars are read; an untyped null has no fields.
      {.scope = "/obj/item", .expression = field(ident("typed"), "N"), .expected = "Float(4.0)"},
      {.scope = "/obj/item",
       .expression = field(ident("typed"), "P"),
       .expected = "99:1: error: non-const variable: P"},
      {.scope = "/obj/item",
       .expression = field(ident("typed"), "S"),
       .expected = "99:1: error: non-const-evaluable variable: S"},
      {.scope = "/obj/item",
       .expression = field(ident("untyped"), "N"),
       .expected = "99:1: error: unknown variable: N"},
      {.scope = "/obj/item",
       .expression = field(ident("plain_null"), "N"),
       .expected = "99:1: error: non-constant expression follower: null Field(Dot, \"N\")"},
      // `::` reads a var of a type path without vars, or names a proc.
      {.scope = "", .expression = static_field(path("/obj/item"), "x"), .expected = "Float(2.0)"},
      {.scope = "", .expression = static_field(path("/obj"), "P"), .expected = "Float(7.0)"},
      {.scope = "",
       .expression = static_field(path_with("/obj/item", {{"a", num(1)}}), "x"),
       .expected = "99:1: error: non typepath /obj/item {a = 1} used with ::"},
      {.scope = "",
       .expression = static_field(str("a"), "x"),
       .expected = "99:1: error: non typepath \"a\" used with ::"},
      {.scope = "",
       .expression = static_field(path("/nothing"), "x"),
       .expected = "99:1: error: /nothing was not a valid type"},
      {.scope = "",
       .expression = proc_ref(path("/obj/item"), "attack"),
       .expected = "Prefab(Pop { path: [\"obj\", \"item\", \"verb\", \"attack\"], vars: {} })"},
      {.scope = "",
       .expression = proc_ref(path("/obj/item"), "foo"),
       .expected = "Prefab(Pop { path: [\"obj\", \"item\", \"proc\", \"foo\"], vars: {} })"},
      {.scope = "", .expression = proc_ref(path("/obj"), "nope"), .expected = "99:1: error: unknown proc: nope"},
      // The names of the current type.
      {.scope = "/obj/item", .expression = ident("type"), .expected = obj_item},
      {.scope = "/obj/item", .expression = term(ast::Term::TypeMacro{}), .expected = obj_item},
      {.scope = "/obj/item",
       .expression = ident("parent_type"),
       .expected = "Prefab(Pop { path: [\"obj\"], vars: {} })"},
      {.scope = "", .expression = ident("type"), .expected = "Prefab(Pop { path: [], vars: {} })"},
      {.scope = "", .expression = ident("parent_type"), .expected = "99:1: error: no parent type for (global)"},
      // Relative type paths: '.' climbs the enclosing path, ':' searches below, "proc" and "verb"
      // end the walk.
      {.scope = "/obj", .expression = path(".item"), .expected = obj_item},
      {.scope = "/obj/item/thing",
       .expression = path(".other"),
       .expected = "Prefab(Pop { path: [\"obj\", \"other\"], vars: {} })"},
      {.scope = "/obj",
       .expression = path(".nothing"),
       .expected = "99:1: error: could not resolve .nothing relative to /obj"},
      {.scope = "",
       .expression = path(".nothing"),
       .expected = "99:1: error: could not resolve .nothing relative to (global)"},
      {.scope = "/obj",
       .expression = path(":thing"),
       .expected = "Prefab(Pop { path: [\"obj\", \"item\", \"thing\"], vars: {} })"},
      {.scope = "",
       .expression = path("/obj/item:proc/attack"),
       .expected = "Prefab(Pop { path: [\"obj\", \"item\", \"proc\", \"attack\"], vars: {} })"},
      {.scope = "",
       .expression = path("/obj/item/thing:proc/attack/ignored"),
       .expected = "Prefab(Pop { path: [\"obj\", \"item\", \"proc\", \"attack\"], vars: {} })"},
      {.scope = "",
       .expression = path("/obj/item/thing:verb/foo"),
       .expected = "Prefab(Pop { path: [\"obj\", \"item\", \"verb\", \"foo\"], vars: {} })"},
      {.scope = "", .expression = path("/obj:proc"), .expected = "Prefab(Pop { path: [\"obj\", \"proc\"], vars: {} })"},
      {.scope = "",
       .expression = path("/obj:proc/nope"),
       .expected = "99:1: error: could not resolve /obj:proc/nope relative to (global)"},
      // An absolute path is taken as written; a var given twice keeps its place and the later
      // value.
      {.scope = "", .expression = path("/no/such"), .expected = "Prefab(Pop { path: [\"no\", \"such\"], vars: {} })"},
      {.scope = "/obj",
       .expression = path_with(".item", {{"a", num(1)}, {"b", num(2)}, {"a", num(3)}}),
       .expected = "Prefab(Pop { path: [\"obj\", \"item\"], vars: {\"a\": Float(3.0), \"b\": Float(2.0)} })"},
  };
  for (Case& c : cases) {
    ObjectTree tree = lookup_tree();
    ConstantFolder folder{.tree = &tree, .location = USE, .current_type = index_of(tree, c.scope)};
    EXPECT_EQ(describe(folder.expr(c.expression)), c.expected)
        << c.scope << " " << support::debug::to_debug(c.expression);
  }
}

TEST(ConstantFolder, TypedNullReadIgnoresWhatWasFoldedBefore) {
  // Whether P has been folded already must not change the answer.
  ObjectTree tree = lookup_tree();
  const NodeIndex item = index_of(tree, "/obj/item");
  ASSERT_EQ(describe(tree, constant_ident_lookup(tree, index_of(tree, "/obj"), "P", false, nullptr)), "Float(7.0)");
  ConstantFolder folder{.tree = &tree, .location = USE, .current_type = item};
  EXPECT_EQ(describe(folder.expr(field(ident("typed"), "P"))), "99:1: error: non-const variable: P");
  // A built-in var read through a typed null is no different.
  EXPECT_EQ(describe(folder.expr(field(ident("typed"), "layer"))), "99:1: error: non-const variable: layer");
}

TEST(ConstantFolder, FieldOfATypedNullWithoutATree) {
  ConstantFolder folder{.location = USE};
  Constant typed(Constant::Null{ast::TreePath{"obj", "item"}});
  EXPECT_EQ(describe(folder.follow(typed, ast::Follow::Field{ast::MemberAccess::SafeDot, "x"})),
            "99:1: error: unknown typepath /obj/item");
  ObjectTree tree = lookup_tree();
  folder.tree = &tree;
  Constant unknown(Constant::Null{ast::TreePath{"nothing"}});
  EXPECT_EQ(describe(folder.follow(unknown, ast::Follow::Field{ast::MemberAccess::Dot, "x"})),
            "99:1: error: unknown typepath /nothing");
}

// The macros in force, as the folder sees them.
class DefinedSet final : public DefinedNames {
 public:
  explicit DefinedSet(std::set<std::string, std::less<>> names) : names_(std::move(names)) {}
  bool is_defined(std::string_view name) const override { return names_.contains(name); }

 private:
  std::set<std::string, std::less<>> names_;
};

// `#if` folds: the defined macros and the context, whose file list gives the directory of the
// condition's file.
class ConditionFold : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.write("sub/a.txt", "x");
    file_ = ctx_.file_list().register_file(scratch_.path() / "sub" / "code.dm");
    root_file_ = ctx_.file_list().register_file("/");
  }

  std::string fold(const ast::Expression& e, error::FileId file) {
    ConstantFolder folder{.context = &ctx_, .defines = &defines_, .location = Location{file, 3, 1}};
    return describe(folder.expr(e));
  }

  test_support::ScratchDir scratch_;
  error::Context ctx_;
  error::FileId file_ = 0;
  error::FileId root_file_ = 0;
  DefinedSet defines_{{"FOO"}};
};

TEST_F(ConditionFold, DefinedAndFexists) {
  struct Case {
    ast::Expression expression;
    std::string expected;
  };
  Case cases[] = {
      {.expression = call("defined", args({ident("FOO")})), .expected = "Float(1.0)"},
      {.expression = call("defined", args({ident("BAR")})), .expected = "Float(0.0)"},
      {.expression = call("defined", args({paren(ident("FOO"))})),
       .expected = "3:1: error: malformed defined() call, argument given isn't an Ident."},
      {.expression = call("defined", args({str("FOO")})),
       .expected = "3:1: error: malformed defined() call, argument given isn't an Ident."},
      {.expression = call("defined", args()),
       .expected = "3:1: error: malformed defined() call, must have 1 argument and instead has 0"},
      // Relative to the directory of the condition's own file.
      {.expression = call("fexists", args({str("a.txt")})), .expected = "Float(1.0)"},
      {.expression = call("fexists", args({str("b.txt")})), .expected = "Float(0.0)"},
      {.expression = call("fexists", args({str("../sub/a.txt")})), .expected = "Float(1.0)"},
      // The empty name would be the directory itself, and a NUL would cut the name short.
      {.expression = call("fexists", args({str("")})), .expected = "Float(0.0)"},
      {.expression = call("fexists", args({str(std::string("a.txt\0x", 7))})), .expected = "Float(0.0)"},
      {.expression = call("fexists", args({ident("FOO")})),
       .expected = "3:1: error: malformed fexists() call, argument given isn't a string."},
      {.expression = call("fexists", args({str("a"), str("b")})),
       .expected = "3:1: error: malformed fexists() call, must have 1 argument and instead has 2"},
  };
  for (Case& c : cases) EXPECT_EQ(fold(c.expression, file_), c.expected) << support::debug::to_debug(c.expression);
  EXPECT_EQ(fold(call("fexists", args({str("a.txt")})), root_file_), "3:1: error: fexists() file has no parent: \"/\"");
}

TEST_F(ConditionFold, NeedBothTheTableAndTheContext) {
  // fexists() reads the file list, so a fold with the table but no context treats it as any call.
  ConstantFolder folder{.defines = &defines_, .location = USE};
  EXPECT_EQ(describe(folder.expr(call("fexists", args({str("a.txt")})))),
            "99:1: error: non-constant function call: fexists");
  EXPECT_EQ(describe(folder.expr(call("defined", args({ident("FOO")})))), "Float(1.0)");
  ConstantFolder without{.context = &ctx_, .location = USE};
  EXPECT_EQ(describe(without.expr(call("defined", args({ident("FOO")})))),
            "99:1: error: non-constant function call: defined");
}

TEST(ConstantFolder, LongVarChainsFailInsteadOfOverflowingTheStack) {
  // v0 = 1 and v(i) = v(i-1) + 1, declared last first, so that folding the first var declared
  // walks the whole chain.
  constexpr int CHAIN = 5000;
  ObjectTreeBuilder b = ObjectTreeBuilder::without_reservation();
  for (int i = CHAIN; i > 0; --i) {
    declare(b, "", "v" + std::to_string(i), binary(ast::BinaryOp::Add, ident("v" + std::to_string(i - 1)), num(1)),
            line(static_cast<std::uint32_t>(i)));
  }
  declare(b, "", "v0", num(1), line(1));
  ObjectTree tree = std::move(b).into_tree();
  std::string deep;
  std::string shallow;
  test_support::run_with_stack(test_support::WORKER_STACK, [&] {
    deep = describe(tree, constant_ident_lookup(tree, NodeIndex::Root, "v" + std::to_string(CHAIN), false, nullptr));
    // A chain within the bound folds in one go.
    shallow = describe(tree, constant_ident_lookup(tree, NodeIndex::Root, "v500", false, nullptr));
  });
  EXPECT_EQ(deep, fmt::format("{}:1: error: constant expression nested too deeply", CHAIN));
  EXPECT_EQ(shallow, "Float(501.0)");
}

TEST(ConstantFolder, DeepestExpressionsFoldOnAWorkerStack) {
  // The deepest expressions the parser builds: operators and parentheses, nested lists, nested
  // var blocks. They are built, folded and dropped on the worker's stack.
  std::vector<std::string> results;
  test_support::run_with_stack(test_support::WORKER_STACK, [&] {
    const std::size_t depth = ast::MAX_EXPRESSION_DEPTH;
    ast::Expression operators = num(1);
    ast::Expression lists = num(1);
    ast::Expression blocks = num(1);
    for (std::size_t i = 1; i < depth; ++i) {
      operators = (i % 2 == 0) ? paren(std::move(operators)) : binary(ast::BinaryOp::Add, num(1), std::move(operators));
      ast::Term::List list;
      list.args.push_back(std::move(lists));
      lists = term(std::move(list));
      ast::Prefab block = prefab_path("/a");
      block.vars.emplace_back("v", std::move(blocks));
      blocks = term(ast::Term::Prefab{std::move(block)});
    }
    for (const ast::Expression* e : {&operators, &lists, &blocks}) {
      ConstantFolder folder{.location = USE};
      FoldResult r = folder.expr(*e);
      results.push_back(r ? dm_text(*r).substr(0, 12) : r.error().to_string());
    }
  });
  EXPECT_EQ(results, (std::vector<std::string>{"1001", "list(list(li", "/a {v = /a {"}));
}

}  // namespace
}  // namespace quillet::constants
