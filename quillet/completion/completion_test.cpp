// Tree completion on trees built through the builder, with the built-ins registered first as the
// environment load does: parent types, the cycles among them, which vars are folded and the
// order of the messages. Then whole environments (testdata/complete) parsed and completed.

#include "quillet/completion/completion.hpp"

#include <gtest/gtest.h>
#include <oneapi/tbb/task_arena.h>

#include <string>
#include <vector>

#include "quillet/builtins/builtins.hpp"
#include "quillet/environment/environment.hpp"
#include "quillet/folder/constants_fold.hpp"
#include "quillet/indents/indents.hpp"
#include "quillet/parser/parser.hpp"
#include "quillet/preprocessor/preprocessor.hpp"
#include "testing/ast_build.hpp"
#include "testing/golden.hpp"
#include "testing/stack.hpp"

namespace quillet::objtree {
namespace {

using error::Location;
using namespace test_support;
using F = ast::VarTypeFlags;

// Messages print only line and column, so one registered at line(7) starts with "7:1: error:". The
// tests give their declarations different lines to tell from the message text which var it came
// from.
Location line(std::uint32_t n) { return Location{1, n, 1}; }

// The built-ins must be there before completion looks up parents: a type such as /foo falls back
// to /datum, and that lookup goes through the tree's path index. `finish` consumes the builder, so
// a second completion needs a second call.
ObjectTreeBuilder with_builtins() {
  ObjectTreeBuilder b = ObjectTreeBuilder::without_reservation();
  builtins::register_builtins(b);
  return b;
}

// Keeps the order of registration, so comparing the whole vector checks the order of the
// diagnostics as well as their text. Notes are part of the text, each on a line of its own after
// the error.
std::vector<std::string> messages(const error::Context& ctx) {
  std::vector<std::string> out;
  for (const error::DMError& e : ctx.errors()) out.push_back(e.to_string());
  return out;
}

// Keeps two cases apart: a type that hangs from the root gives "(global)", while the root itself,
// having no parent at all, gives "(none)".
std::string parent_of(const ObjectTree& tree, std::string_view path) {
  std::optional<TypeRef> t = tree.find_type(path);
  if (!t) return "(no such type)";
  std::optional<TypeRef> parent = t->parent_type();
  return parent ? fmt::format("{}", *parent) : "(none)";
}

// `type` must exist in the tree; the empty path names the root. Only the type's own vars are
// searched, so an inherited var gives "(no var)", while a var that is there without a constant
// gives "(unfolded)".
std::string constant_of(const ObjectTree& tree, std::string_view type, std::string_view var) {
  const auto& vars = tree.find_type(type)->get().vars;
  auto it = vars.find(var);
  if (it == vars.end()) return "(no var)";
  return it->second.value.constant ? constants::dm_text(*it->second.value.constant) : "(unfolded)";
}

struct ParentCase {
  const char* type;
  const char* parent;
};

// Goes on after a mismatch, so one run shows each wrong parent, with the type's path added to the
// failure.
void expect_parents(const ObjectTree& tree, std::span<const ParentCase> cases) {
  for (const ParentCase& c : cases) EXPECT_EQ(parent_of(tree, c.type), c.parent) << c.type;
}

TEST(TreeCompletion, BuiltinsAloneCompleteSilently) {
  error::Context ctx;
  ObjectTree tree = completion::finish(with_builtins(), ctx, false);
  EXPECT_EQ(messages(ctx), std::vector<std::string>{});
  // The path alone does not explain these parents: /obj and /mob get /atom/movable from the table
  // of fixed parents, and /mutable_appearance, whose path would give it /datum, gets /image
  // through a parent_type of its own.
  const ParentCase cases[] = {
      {.type = "/datum", .parent = "(global)"},
      {.type = "/list", .parent = "(global)"},
      {.type = "/atom", .parent = "/datum"},
      {.type = "/atom/movable", .parent = "/atom"},
      {.type = "/obj", .parent = "/atom/movable"},
      {.type = "/mob", .parent = "/atom/movable"},
      {.type = "/turf", .parent = "/atom"},
      {.type = "/area", .parent = "/atom"},
      {.type = "/client", .parent = "(global)"},
      {.type = "/callee", .parent = "(global)"},
      {.type = "/image", .parent = "/datum"},
      {.type = "/mutable_appearance", .parent = "/image"},
      {.type = "/database/query", .parent = "/database"},
  };
  expect_parents(tree, cases);
  // Parent resolution starts at index 1 and leaves the root alone. The walks up a chain stop at a
  // parent that is not in the tree, so the root must keep None.
  EXPECT_EQ(tree[NodeIndex::Root].parent_type, NodeIndex::None);
  EXPECT_EQ(constant_of(tree, "/obj", "layer"), "3");
  // `world` is static: not folded.
  EXPECT_EQ(constant_of(tree, "", "world"), "(unfolded)");
}

TEST(TreeCompletion, ParentTypesFromPathsAndValues) {
  ObjectTreeBuilder b = with_builtins();
  // Brings in the enclosing /obj/a too, which the cases below check and which /p/typepath names as
  // its parent.
  add_type(b, "/obj/a/b");
  add_type(b, "/foo", line(2));
  override_var(b, "/p/declared", "parent_type", str("/obj"), line(3));
  override_var(b, "/p/unknown", "parent_type", str("/nothing"), line(4));
  // A typepath counts as a parent only when it carries no var overrides, so this one is refused
  // and the type keeps its default, the enclosing /p.
  override_var(b, "/p/vars", "parent_type", path_with("/obj", {{"a", num(1)}}), line(5));
  override_var(b, "/p/typepath", "parent_type", path("/obj/a"), line(6));
  // Has neither a constant nor an expression, which gives the "missing" message. Only /client may
  // leave the value out silently.
  declare(b, "/p/missing", "parent_type", std::nullopt, line(7));
  // Reported twice: once when the parent is resolved, and again when the var itself is folded with
  // the others.
  override_var(b, "/p/unfoldable", "parent_type", call("foo"), line(8));
  override_var(b, "/p/number", "parent_type", num(1), line(9));
  // /datum must hang from the root, so writing an expression here is an error, whereas the same
  // override on /atom below is passed over silently because its parent comes from the fixed table.
  override_var(b, "/datum", "parent_type", path("/obj"), line(10));
  override_var(b, "/atom", "parent_type", path("/obj"), line(11));
  error::Context ctx;
  ObjectTree tree = completion::finish(std::move(b), ctx, false);

  const ParentCase cases[] = {
      {.type = "/obj/a/b", .parent = "/obj/a"},     {.type = "/obj/a", .parent = "/obj"},
      {.type = "/foo", .parent = "/datum"},         {.type = "/p/declared", .parent = "/obj"},
      {.type = "/p/unknown", .parent = "(global)"}, {.type = "/p/vars", .parent = "/p"},
      {.type = "/p/typepath", .parent = "/obj/a"},  {.type = "/p/missing", .parent = "/p"},
      {.type = "/p/unfoldable", .parent = "/p"},    {.type = "/p/number", .parent = "/p"},
      {.type = "/datum", .parent = "(global)"},     {.type = "/atom", .parent = "/datum"},
  };
  // A refused value leaves the default, as with /p/number under /p. A well-formed path that names
  // no type, as in /p/unknown, puts the type under the root instead.
  expect_parents(tree, cases);
  // In path order; the parent_type overrides themselves are then folded like any var.
  EXPECT_EQ(messages(ctx),
            (std::vector<std::string>{
                "10:1: error: not allowed to change /datum/parent_type",
                "7:1: error: missing /p/missing/parent_type",
                "9:1: error: value of /p/number/parent_type must be a string or typepath, got 1",
                "8:1: error: non-constant function call: foo",
                "4:1: error: bad parent type for /p/unknown: /nothing",
                "5:1: error: value of /p/vars/parent_type must be a string or typepath, got /obj {a = 1}",
                // /p/unknown now hangs from the root, where parent_type is not declared.
                "4:1: error: undefined var 'parent_type' on type '/p/unknown'",
                "8:1: error: non-constant function call: foo",
            }));
}

TEST(TreeCompletion, ParentCyclesAreBrokenAtTheSmallestPath) {
  ObjectTreeBuilder b = with_builtins();
  // The shortest cycle: the walk holds a single type, which is therefore also the smallest member.
  override_var(b, "/self", "parent_type", path("/self"), line(1));
  override_var(b, "/two/b", "parent_type", path("/two/c"), line(2));
  override_var(b, "/two/c", "parent_type", path("/two/b"), line(3));
  // A parent that is a descendant: /down/e's default parent is /down.
  override_var(b, "/down", "parent_type", path("/down/e"), line(4));
  // Takes /down as its parent from its path alone, which closes the cycle with the override above.
  // Only /down is cut, so /down/e stays below it.
  add_type(b, "/down/e");
  // The member with the smallest path is not the first one met.
  override_var(b, "/x/y", "parent_type", path("/w"), line(5));
  override_var(b, "/w", "parent_type", path("/x/y"), line(6));
  // A var on a cycle member still folds once the cycle is broken.
  declare(b, "/two/b", "v", num(1), line(7));
  // `v` is declared on /two/b and is found only by walking up from /two/c. That works because the
  // cut gives /two/b the root and leaves /two/c pointing at /two/b.
  declare(b, "/two/c", "w", ident("v"), line(8));
  error::Context ctx;
  ObjectTree tree = completion::finish(std::move(b), ctx, false);

  EXPECT_EQ(messages(ctx), (std::vector<std::string>{
                               "4:1: error: bad parent type for /down: /down/e",
                               "1:1: error: bad parent type for /self: /self",
                               "2:1: error: bad parent type for /two/b: /two/c",
                               "6:1: error: bad parent type for /w: /x/y",
                               // Completion goes on over the broken chains: parent_type is declared on
                               // /datum, which none of them reaches any more.
                               "1:1: error: undefined var 'parent_type' on type '/self'",
                               "2:1: error: undefined var 'parent_type' on type '/two/b'",
                               "3:1: error: undefined var 'parent_type' on type '/two/c'",
                               "4:1: error: undefined var 'parent_type' on type '/down'",
                               "5:1: error: undefined var 'parent_type' on type '/x/y'",
                               "6:1: error: undefined var 'parent_type' on type '/w'",
                           }));
  // One member of each cycle moves to the root and the others keep the parent they had, so /x/y
  // still hangs from /w.
  const ParentCase cases[] = {
      {.type = "/self", .parent = "(global)"}, {.type = "/two/b", .parent = "(global)"},
      {.type = "/two/c", .parent = "/two/b"},  {.type = "/down", .parent = "(global)"},
      {.type = "/down/e", .parent = "/down"},  {.type = "/w", .parent = "(global)"},
      {.type = "/x/y", .parent = "/w"},
  };
  expect_parents(tree, cases);
  EXPECT_EQ(constant_of(tree, "/two/c", "w"), "1");
}

TEST(TreeCompletion, ParentChainsDeeperThanAPathAreCut) {
  // /t0 stands two steps below the root (through /datum), /tK K+2; each var's fold walks the chain.
  ObjectTreeBuilder b = with_builtins();
  // With the root at depth 0 and /datum at 1, /t0 is at 2 and /t254 at 256, the deepest allowed.
  // /t255 would be at 257, so it is cut and counts as 1. From there /t510 is at 256, and /t511 is
  // cut in turn.
  add_type(b, "/t0");
  for (int k = 1; k < 600; ++k)
    override_var(b, fmt::format("/t{}", k), "parent_type", path(fmt::format("/t{}", k - 1)), line(k));
  error::Context ctx;
  ObjectTree tree = completion::finish(std::move(b), ctx, false);

  std::vector<std::string> cuts;
  // The cuts are not the only messages: the types from /t255 on no longer reach /datum, where
  // parent_type is declared, so folding their overrides reports an undefined var. Those are left
  // out here.
  for (const std::string& m : messages(ctx)) {
    if (m.find("bad parent type") != std::string::npos) cuts.push_back(m);
  }
  EXPECT_EQ(cuts, (std::vector<std::string>{
                      "255:1: error: bad parent type for /t255: /t254\n- parent types nest more than 256 deep",
                      "511:1: error: bad parent type for /t511: /t510\n- parent types nest more than 256 deep",
                  }));
  const ParentCase cases[] = {
      {.type = "/t254", .parent = "/t253"},
      {.type = "/t255", .parent = "(global)"},
      {.type = "/t256", .parent = "/t255"},
      {.type = "/t511", .parent = "(global)"},
  };
  expect_parents(tree, cases);
}

TEST(TreeCompletion, WhichVarsAreFolded) {
  ObjectTreeBuilder b = with_builtins();
  // Not const, so the pass over the root's own vars skips it without a message.
  declare(b, "", "global", num(1), line(1));
  declare(b, "", "const_global", num(2), line(2), F::CONST);
  // An override without any declaration is not skipped as a plain global is: it goes to the fold,
  // which finds no declaration and reports it.
  override_var(b, "", "root_override", num(3), line(3));
  declare(b, "/obj/thing", "plain", num(4), line(4));
  declare(b, "/obj/thing", "static_var", num(5), line(5), F::STATIC);
  declare(b, "/obj/thing", "protected_var", num(6), line(6), F::PROTECTED);
  // Const is tested before static and protected, so this var is folded although the plain
  // protected one above is not.
  declare(b, "/obj/thing", "protected_const", num(7), line(7), F::PROTECTED | F::CONST);
  override_var(b, "/obj/thing", "undeclared", num(8), line(8));
  // A global that completion skips is still folded when another var names it.
  declare(b, "/obj/thing", "uses_global", ident("global"), line(9));
  // Overrides follow the declaration in force above them.
  override_var(b, "/obj/thing/sub", "static_var", num(10), line(10));
  // The declaration in force is the plain one on /obj/thing, so this override is folded to its own
  // value, 11, not to the inherited 4.
  override_var(b, "/obj/thing/sub", "plain", num(11), line(11));
  error::Context ctx;
  ObjectTree tree = completion::finish(std::move(b), ctx, false);

  struct Case {
    const char* type;
    const char* var;
    const char* expected;
  };
  // "(unfolded)" covers two outcomes, a var that was skipped and a var whose fold failed. The
  // messages checked below separate them: only root_override and undeclared have one.
  const Case cases[] = {
      {.type = "", .var = "global", .expected = "1"},  // folded on demand, by uses_global
      {.type = "", .var = "const_global", .expected = "2"},
      {.type = "", .var = "root_override", .expected = "(unfolded)"},
      {.type = "/obj/thing", .var = "plain", .expected = "4"},
      {.type = "/obj/thing", .var = "static_var", .expected = "(unfolded)"},
      {.type = "/obj/thing", .var = "protected_var", .expected = "(unfolded)"},
      {.type = "/obj/thing", .var = "protected_const", .expected = "7"},
      {.type = "/obj/thing", .var = "undeclared", .expected = "(unfolded)"},
      {.type = "/obj/thing", .var = "uses_global", .expected = "1"},
      {.type = "/obj/thing/sub", .var = "static_var", .expected = "(unfolded)"},
      {.type = "/obj/thing/sub", .var = "plain", .expected = "11"},
  };
  for (const Case& c : cases) EXPECT_EQ(constant_of(tree, c.type, c.var), c.expected) << c.type << " " << c.var;
  // In type order, then var order.
  EXPECT_EQ(messages(ctx), (std::vector<std::string>{
                               "3:1: error: undefined var 'root_override' on type ''",
                               "8:1: error: undefined var 'undeclared' on type '/obj/thing'",
                           }));
}

TEST(TreeCompletion, AfterAFatalParseOnlyParents) {
  ObjectTreeBuilder b = with_builtins();
  declare(b, "/obj/thing", "plain", num(4), line(4));
  override_var(b, "/obj/thing", "undeclared", num(8), line(8));
  override_var(b, "/obj/thing", "parent_type", str("/nothing"), line(9));
  error::Context ctx;
  // The last argument stands for a fatal parse error: parents are still resolved and reported, and
  // folding does not start.
  ObjectTree tree = completion::finish(std::move(b), ctx, true);
  EXPECT_EQ(parent_of(tree, "/obj"), "/atom/movable");
  EXPECT_EQ(constant_of(tree, "/obj/thing", "plain"), "(unfolded)");
  EXPECT_EQ(messages(ctx), std::vector<std::string>{"9:1: error: bad parent type for /obj/thing: /nothing"});
}

// The environment parsed and completed: each type that the source mentions, with its parent and
// the vars the source gives it (the constant's DM text, or "(unfolded)"), then every diagnostic
// kept, in order.
std::string completed_environment(const std::filesystem::path& env) {
  error::Context ctx;
  auto pp = preprocessor::Preprocessor::from_environment(ctx, env, evaluate_condition);
  // A failure becomes the result text, so it shows up as a difference from the golden file.
  if (!pp) return pp.error().to_string();
  auto tokens =
      std::make_unique<indents::IndentProcessor>(ctx, std::make_unique<preprocessor::Preprocessor>(std::move(*pp)));
  parser::EnvironmentParse parsed =
      parser::Parser::parse_environment(ctx, std::move(tokens), builtins::environment_builder());
  ObjectTree tree = completion::finish(std::move(parsed.builder), ctx, parsed.had_fatal_error);

  // Built-ins are recognised by the file of their location and kept out of the text.
  auto from_source = [](Location l) { return l.file != error::FILEID_BUILTINS; };
  std::string out;
  for (std::uint32_t i = 0; i < tree.node_count(); ++i) {
    TypeRef t = tree.type_ref(static_cast<NodeIndex>(i));
    std::string vars;
    for (const auto& [name, var] : t->vars) {
      if (!from_source(var.value.location)) continue;
      vars += var.value.constant ? fmt::format("  {} = {}\n", name, *var.value.constant)
                                 : fmt::format("  {} (unfolded)\n", name);
    }
    // A built-in type is still listed when the source gives it a var. The root is listed only in
    // that case, whatever its location.
    if (vars.empty() && (t.is_root() || !from_source(t->location))) continue;
    std::optional<TypeRef> parent = t.parent_type();
    out += fmt::format("{} parent={}\n{}", t, parent ? fmt::format("{}", *parent) : "", vars);
  }
  out += "diagnostics:\n";
  for (const error::DMError& e : ctx.errors()) out += e.to_string() + "\n";
  return out;
}

// Runs `body` in an arena of `threads` threads, on a stack as large as the tool's workers have.
template <class Body>
void with_threads(int threads, Body body) {
  // `execute` returns only when `body` is done, so callers may capture locals by reference and
  // read them afterwards. Parallel loops started inside the body share at most `threads` threads.
  test_support::run_with_stack(test_support::WORKER_STACK, [&] { tbb::task_arena(threads).execute(body); });
}

TEST(TreeCompletion, Environments) {
  const auto root = test_support::source_dir() / "quillet/completion/testdata/complete";
  test_support::expect_fixture_goldens(root, 3, [&](const std::string& name) {
    // The environment is opened by a relative path below, so this object has to live through both
    // runs.
    test_support::InFixtureDir in(root / name);
    std::string alone;
    std::string pooled;
    with_threads(1, [&] { alone = completed_environment("env.dme"); });
    with_threads(4, [&] { pooled = completed_environment("env.dme"); });
    // Compared here, and only the one-thread text goes on to the golden check, so a result that
    // depends on threading fails at this line and not as a golden mismatch.
    EXPECT_EQ(pooled, alone) << name;
    return alone;
  });
}

// Every var's constant in type and var order, then the messages.
std::string completed_vars(const ObjectTree& tree, const error::Context& ctx) {
  std::string out;
  // Covers the built-in types too. The root's path is empty, so a global prints with a bare slash,
  // as in "/global_plain = 3".
  for (const Type& type : tree.nodes) {
    for (const auto& [name, var] : type.vars) {
      out += fmt::format("{}/{} = {}\n", type.path, name,
                         var.value.constant ? constants::dm_text(*var.value.constant) : "(unfolded)");
    }
  }
  // With the messages in the same text, a diagnostic that is registered in a different order
  // breaks the comparison as surely as a different constant.
  for (const std::string& m : messages(ctx)) out += m + "\n";
  return out;
}

TEST(TreeCompletion, SameResultsWithAnyNumberOfThreads) {
  // Enough types for several rounds of folding on the pool, with vars that name vars of types
  // folded before them, after them (in the same round and in later ones), each other, and globals
  // that only a use folds; a forward chain too long for its first links to fold; an initialiser
  // nested deeper than a fold on a worker may go.
  constexpr int TYPES = 5000;
  constexpr int CHAIN_START = 2000;
  constexpr int CHAIN_END = 3000;
  auto type = [](int i) { return fmt::format("/obj/t{}", i); };
  // Builds from scratch for each run, since `finish` consumes the builder and folding writes
  // constants into the tree made from it.
  auto build = [&] {
    ObjectTreeBuilder b = with_builtins();
    declare(b, "", "global_plain", num(3), line(1));
    for (int i = 0; i < TYPES; ++i) {
      const auto at = line(static_cast<std::uint32_t>(i + 10));
      declare(b, type(i), "w", num(i), at);
      // Names a type folded earlier: `back` on t(i) is (i - 7) + 1, so t4998 gets 4992. The lower
      // bound keeps i - 7 from going negative.
      if (i % 7 == 0 && i >= 7) {
        declare(b, type(i), "back", binary(ast::BinaryOp::Add, static_field(path(type(i - 7)), "w"), num(1)), at);
      }
      // Names a type that comes later in index order: `ahead` on t(i) is 2 * (i + 11), so t4972
      // gets 9966. The upper bound keeps the named type among those created.
      if (i % 11 == 0 && i + 11 < TYPES) {
        declare(b, type(i), "ahead", binary(ast::BinaryOp::Mul, static_field(path(type(i + 11)), "w"), num(2)), at);
      }
      // Each link needs the next type's `v`, so t(i) would be 3000 - i. Folding t2999 takes one
      // step and gives 1, but t2000 would have to follow 1000 links and fails as nested too
      // deeply.
      if (i >= CHAIN_START && i < CHAIN_END) {
        declare(b, type(i), "v", binary(ast::BinaryOp::Add, static_field(path(type(i + 1)), "v"), num(1)), at);
      }
    }
    declare(b, type(CHAIN_END), "v", num(0), line(2));
    // The two halves of this cycle are 4495 types apart, more than the 2048 of one round, so they
    // are folded in different rounds.
    declare(b, type(5), "r", static_field(path(type(4500)), "r"), line(3));
    declare(b, type(4500), "r", static_field(path(type(5)), "r"), line(4));
    // The global has no constant when this type's round starts, so the fold on the pool cannot use
    // it. The pass in order then folds this var and the global with it.
    declare(b, type(4100), "uses_global", ident("global_plain"), line(5));
    // Has a declared type but no value, so `through_typed` below can reach `k` only through the
    // declared type /obj/t11, which gives 4.
    declare(b, type(10), "typed", std::nullopt, line(6), 0, {"obj", "t11"});
    declare(b, type(11), "k", num(4), line(7), F::CONST);
    declare(b, type(10), "through_typed", field(ident("typed"), "k"), line(8));
    ast::Expression deep = num(1);
    // Each turn wraps the sum so far in parentheses and adds 1, so 500 turns around the initial 1
    // make 501.
    for (int i = 0; i < 500; ++i) deep = binary(ast::BinaryOp::Add, num(1), paren(std::move(deep)));
    declare(b, type(4600), "deep", std::move(deep), line(9));
    return b;
  };
  auto complete = [&](int threads) {
    std::string out;
    with_threads(threads, [&] {
      // Context and tree live and die inside the arena; only the finished text leaves it.
      error::Context ctx;
      ObjectTree tree = completion::finish(build(), ctx, false);
      out = completed_vars(tree, ctx);
    });
    return out;
  };
  // The one-thread text is the reference for the other runs. Equal texts would not show that the
  // intended cases occurred, so the searches below look for them in it.
  const std::string alone = complete(1);
  EXPECT_EQ(complete(4), alone);
  EXPECT_EQ(complete(3), alone);
  // The cases were met: the chain's first links, the cycle, and the folds that succeed.
  EXPECT_NE(alone.find("/obj/t2000/v = (unfolded)"), std::string::npos);
  // The closing newline matters: without it "= 1" would also match a value such as 10 or 1000.
  EXPECT_NE(alone.find("/obj/t2999/v = 1\n"), std::string::npos);
  EXPECT_NE(alone.find("error: constant expression nested too deeply"), std::string::npos);
  EXPECT_NE(alone.find("error: recursive constant reference: r"), std::string::npos);
  EXPECT_NE(alone.find("/global_plain = 3\n"), std::string::npos);
  EXPECT_NE(alone.find("/obj/t10/through_typed = 4\n"), std::string::npos);
  EXPECT_NE(alone.find("/obj/t4600/deep = 501\n"), std::string::npos);
  EXPECT_NE(alone.find("/obj/t4998/back = 4992\n"), std::string::npos);
  EXPECT_NE(alone.find("/obj/t4972/ahead = 9966\n"), std::string::npos);
}

}  // namespace
}  // namespace quillet::objtree
