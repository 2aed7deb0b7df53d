/*
 * Checks how the tree is built and then how it is searched. The builder tests feed declarations
 * with made-up locations straight to an ObjectTreeBuilder and read back the types, vars, procs and
 * symbol ids, or compare the registered diagnostics as text. The lookup tests share a small
 * fixture tree and run tables of paths through the find and navigate calls. A last test checks
 * that a bad index ends the process.
 */
#include "quillet/objtree/objtree.hpp"

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillet/base/context.hpp"
#include "support/fatal.hpp"
#include "testing/ast_build.hpp"
#include "testing/stack.hpp"

namespace quillet::objtree {
namespace {

using error::Location;

std::string path_of(const ObjectTreeBuilder& b, NodeIndex i) { return b.tree()[i].path; }

ast::Expression int_expr(std::int32_t v) { return ast::Expression::base({}, ast::Term::Int{v}); }

// A collection holding one line comment with the given text, enough to tell whose docs ended up on
// an entry.
docs::DocCollection doc(std::string text) {
  docs::DocCollection d;
  d.push(docs::DocComment{docs::DocCommentKind::Line, docs::DocCommentTarget::FollowingItem, std::move(text)});
  return d;
}

// Each kept diagnostic as "severity id: text" (the text form with its notes).
std::vector<std::string> diagnostics(const error::Context& ctx) {
  std::vector<std::string> out;
  for (const error::DMError& e : ctx.errors()) {
    // A diagnostic without an id shows "-" in its place, so a duplicate definition begins "error
    // -:" while the override hint carries its id.
    out.push_back(fmt::format("{} {}: {}", e.severity(), e.errortype().value_or("-"), e.to_string()));
  }
  return out;
}

TEST(ObjectTreeBuilder, StartsWithTheRootAlone) {
  ObjectTreeBuilder b;
  const ObjectTree& t = b.tree();
  ASSERT_EQ(t.node_count(), 1u);
  const Type& root = t[NodeIndex::Root];
  EXPECT_EQ(root.path, "");
  // The root's parent_path_len is the NO_PARENT_PATH marker, so name() returns empty before it
  // computes any offset.
  EXPECT_EQ(root.name(), "");
  EXPECT_EQ(root.parent_path_len, NO_PARENT_PATH);
  EXPECT_TRUE(root.location.is_default());
  EXPECT_EQ(root.location_depth, 0u);
  EXPECT_EQ(root.path_parent, NodeIndex::None);
  EXPECT_EQ(root.parent_type, NodeIndex::None);
  EXPECT_EQ(root.symbol_id, 0u);
  EXPECT_TRUE(root.vars.empty() && root.procs.empty() && root.children.empty() && root.docs.size() == 0);
  EXPECT_TRUE(t.path_index.empty());
  // The root's id 0 is not drawn from the counter, so the first id handed out is 1.
  EXPECT_EQ(b.next_symbol_id(), 1u);
  // A library may reserve more than was asked for, hence "at least" and not "equal".
  EXPECT_GE(t.nodes.capacity(), NODE_RESERVATION);

  // The throw-away builders of `#if` conditions and map values reserve nothing, and are otherwise
  // the same.
  ObjectTreeBuilder small = ObjectTreeBuilder::without_reservation();
  // The exact capacity is the library's choice; the loose bound just tells this builder apart from
  // one with the full reservation.
  EXPECT_LT(small.tree().nodes.capacity(), 64u);
  EXPECT_EQ(small.tree().node_count(), 1u);
  EXPECT_EQ(small.next_symbol_id(), 1u);
}

TEST(ObjectTreeBuilder, SubtypeOrAddBuildsPathsOnce) {
  ObjectTreeBuilder b;
  NodeIndex obj = b.subtype_or_add(Location{1, 1, 1}, NodeIndex::Root, "obj", 1);
  NodeIndex item = b.subtype_or_add(Location{1, 2, 1}, obj, "item", 2);
  // The same child at the same depth gives back the same index. The different location passed here
  // must not stick, which the check of the item's location below confirms.
  EXPECT_EQ(b.subtype_or_add(Location{1, 9, 9}, obj, "item", 2), item);
  EXPECT_EQ(b.tree().node_count(), 3u);

  // References to types are taken after the last addition, since adding a type may move the node
  // list.
  const Type& o = b.tree()[obj];
  EXPECT_EQ(o.path, "/obj");
  EXPECT_EQ(o.name(), "obj");
  // In "/obj" the slash before the name is at offset 0, the length of the root's empty path.
  EXPECT_EQ(o.parent_path_len, 0u);
  EXPECT_EQ(o.path_parent, NodeIndex::Root);
  EXPECT_EQ(o.parent_type, NodeIndex::None);
  const Type& i = b.tree()[item];
  EXPECT_EQ(i.path, "/obj/item");
  EXPECT_EQ(i.name(), "item");
  // In "/obj/item" the slash before "item" is at offset 4, the length of "/obj".
  EXPECT_EQ(i.parent_path_len, 4u);
  EXPECT_EQ(i.path_parent, obj);
  EXPECT_EQ(i.location, (Location{1, 2, 1}));

  EXPECT_EQ(b.tree()[NodeIndex::Root].children.at("obj"), obj);
  EXPECT_EQ(o.children.at("item"), item);
  // Three nodes but two entries, because the root is left out of the path index.
  EXPECT_EQ(b.tree().path_index.size(), 2u);
  EXPECT_EQ(b.tree().path_index.at("/obj/item"), item);
}

// All steps mention the same type in one builder, so each expectation depends on the steps before
// it and their order matters. The recorded depth goes from 3 to 1 and then stays, as neither 1 nor
// 2 is strictly lower than 1.
TEST(ObjectTreeBuilder, LowerDepthTakesTheLocation) {
  // One mention of the type, with the location and depth the type should hold right after it.
  struct Step {
    Location location;
    std::uint64_t depth;
    Location expected;
    std::uint64_t expected_depth;
  };
  const Location deep{1, 5, 9}, top{1, 20, 1}, later_top{1, 30, 1}, middle{1, 40, 3};
  const Step steps[] = {
      // First met inside a nested block, then written at top level (the more specific mention),
      // then at the same depth again (the first mention keeps it), then deeper (no change).
      {.location = deep, .depth = 3, .expected = deep, .expected_depth = 3},
      {.location = top, .depth = 1, .expected = top, .expected_depth = 1},
      {.location = later_top, .depth = 1, .expected = top, .expected_depth = 1},
      {.location = middle, .depth = 2, .expected = top, .expected_depth = 1},
  };
  ObjectTreeBuilder b;
  for (const Step& s : steps) {
    NodeIndex t = b.subtype_or_add(s.location, NodeIndex::Root, "obj", s.depth);
    // The streamed line number tells the steps apart in a failure message, as each step has its
    // own line.
    EXPECT_EQ(b.tree()[t].location, s.expected) << s.location.line;
    EXPECT_EQ(b.tree()[t].location_depth, s.expected_depth) << s.location.line;
  }
}

// The number at the end of a line is the symbol id that call should take. Types, var declarations
// and proc declarations draw from one counter, so a call that wrongly took an id would shift all
// the later ones.
TEST(ObjectTreeBuilder, SymbolIdsInCreationOrder) {
  error::Context ctx;
  ObjectTreeBuilder b;
  NodeIndex a = b.subtype_or_add({}, NodeIndex::Root, "a", 1);                           // 1
  b.declare_var(a, "x", {}, {}, {}, std::nullopt);                                       // 2
  (void)b.register_proc(ctx, {}, a, "f", ast::ProcDeclBuilder{}, {}, {}, std::nullopt);  // 3
  (void)b.register_proc(ctx, {}, a, "f", std::nullopt, {}, {}, std::nullopt);            // override: none
  b.insert_var(a, "y", VarValue{}, std::nullopt);                                        // override: none
  NodeIndex c = b.subtype_or_add({}, a, "c", 2);                                         // 4
  EXPECT_EQ(b.subtype_or_add({}, a, "c", 2), c);                                         // existing: none
  b.declare_var(a, "x", {}, {}, {}, std::nullopt);                                       // 5
  (void)b.register_proc(ctx, {}, c, "g", ast::ProcDeclBuilder{ast::ProcDeclKind::Verb, {}}, {}, {}, std::nullopt);  // 6

  const ObjectTree& t = b.tree();
  EXPECT_EQ(t[a].symbol_id, 1u);
  EXPECT_EQ(t[a].procs.at("f").declaration->symbol_id, 3u);
  EXPECT_EQ(t[c].symbol_id, 4u);
  // The second declaration of "x" replaced the first, so the var holds id 5 and id 2 is left on no
  // entry.
  EXPECT_EQ(t[a].vars.at("x").declaration->symbol_id, 5u);
  EXPECT_EQ(t[c].procs.at("g").declaration->symbol_id, 6u);
  EXPECT_EQ(b.next_symbol_id(), 7u);
  // The override of "f" came after its definition, so not even a hint is registered.
  EXPECT_TRUE(ctx.errors().empty());
}

// Follows one var through an override and a second declaration, with "y" declared after it so that
// a change of position would show.
TEST(ObjectTreeBuilder, InsertVarReplacesInPlace) {
  ObjectTreeBuilder b;
  NodeIndex obj = b.subtype_or_add({}, NodeIndex::Root, "obj", 1);
  ast::VarType num_type{ast::VarTypeFlags{ast::VarTypeFlags::CONST}, {"num"}, {}};
  b.declare_var(obj, "x", Location{1, 1, 1}, doc("first"), num_type, int_expr(1));
  b.declare_var(obj, "y", Location{1, 2, 1}, {}, {}, std::nullopt);

  // An override keeps the declaration and the position and replaces the whole value.
  b.insert_var(obj, "x",
               VarValue{.location = Location{1, 3, 1},
                        .expression = int_expr(2),
                        .constant = std::nullopt,
                        .evaluating = false,
                        .docs = {}},
               std::nullopt);
  // This refers to the map inside the type, not to an entry, so it stays usable through the later
  // var insertions. Adding a type could move it, and none is added from here on.
  const auto& vars = b.tree()[obj].vars;
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars.begin()->first, "x");
  // A reference to one entry does not outlast the next insertion of a new name, so the later
  // checks look "x" up again.
  const TypeVar& x = vars.at("x");
  EXPECT_EQ(x.value.location, (Location{1, 3, 1}));
  // The dump shows that the stored expression is now the override's 2 and no longer the declared
  // 1.
  EXPECT_EQ(support::debug::to_debug(*x.value.expression),
            "Base { term: Spanned { location: Location { file: FileId(65535), line: 0, column: 0 }, elem: Int(2) }, "
            "follow: [] }");
  // The value is replaced as a whole: the override had no docs, so the comment "first" is gone.
  EXPECT_EQ(x.value.docs.size(), 0u);
  ASSERT_TRUE(x.declaration.has_value());
  EXPECT_EQ(x.declaration->var_type, num_type);
  EXPECT_EQ(x.declaration->location, (Location{1, 1, 1}));

  // A new declaration replaces the old one, still in place.
  b.declare_var(obj, "x", Location{1, 4, 1}, {}, ast::VarType{}, std::nullopt);
  EXPECT_EQ(vars.begin()->first, "x");
  EXPECT_EQ(vars.at("x").declaration->location, (Location{1, 4, 1}));
  EXPECT_EQ(vars.at("x").declaration->var_type, ast::VarType{});
  // Declaring without an initialiser clears the expression that the override had set.
  EXPECT_FALSE(vars.at("x").value.expression.has_value());

  // A var met for the first time goes after the others, declared or not.
  b.insert_var(obj, "z", VarValue{}, std::nullopt);
  ASSERT_EQ(vars.size(), 3u);
  // The entries stand in a vector, so offset 2 is the third var: the order is x, y, z.
  EXPECT_EQ((vars.begin() + 2)->first, "z");
  EXPECT_FALSE(vars.at("z").declaration.has_value());
}

TEST(ObjectTreeBuilder, ExtendDocsAppendsInOrder) {
  ObjectTreeBuilder b;
  NodeIndex obj = b.subtype_or_add({}, NodeIndex::Root, "obj", 1);
  b.extend_docs(obj, doc("one"));
  docs::DocCollection two = doc("two");
  // The second collection has two comments of different kinds and targets, so one call has to
  // append them both, in their own order.
  two.push(docs::DocComment{docs::DocCommentKind::Block, docs::DocCommentTarget::EnclosingItem, "three"});
  b.extend_docs(obj, two);
  const auto& comments = b.tree()[obj].docs.comments();
  ASSERT_EQ(comments.size(), 3u);
  EXPECT_EQ(comments[0].text, "one");
  EXPECT_EQ(comments[1].text, "two");
  EXPECT_EQ(comments[2].text, "three");
}

// The usual order of events: a definition is registered first and an override follows, which
// leaves them in that order with no diagnostics.
TEST(ObjectTreeBuilder, RegisterProcDefinitionThenOverrides) {
  error::Context ctx;
  ObjectTreeBuilder b;
  NodeIndex obj = b.subtype_or_add({}, NodeIndex::Root, "obj", 1);
  ast::ProcReturnType returns_num{ast::ProcReturnType::Input{ast::InputType{ast::InputType::NUM}}};
  std::vector<ast::Parameter> params;
  params.push_back(ast::Parameter::named("a"));
  auto def = b.register_proc(ctx, Location{1, 1, 1}, obj, "f", ast::ProcDeclBuilder{}, std::move(params), returns_num,
                             std::pair{Location{1, 1, 5}, Location{1, 2, 1}});
  ASSERT_TRUE(def.has_value());
  EXPECT_EQ(def->previous_count, 0u);
  // The caller fills in the docs through the returned pointer. This has to happen before the next
  // registration of "f", which may move the values and leave the pointer dangling.
  def->value->docs.push(docs::DocComment{docs::DocCommentKind::Line, docs::DocCommentTarget::FollowingItem, "d"});

  // A return type unlike the definition's, passed along with the override to show that it is not
  // kept.
  ast::ProcReturnType ignored{ast::ProcReturnType::Path{{"obj"}}};
  auto over = b.register_proc(ctx, Location{1, 5, 1}, obj, "f", std::nullopt, {}, ignored, std::nullopt);
  ASSERT_TRUE(over.has_value());
  EXPECT_EQ(over->previous_count, 1u);

  // Taken after both registrations, so it sees the final values.
  const TypeProc& f = b.tree()[obj].procs.at("f");
  ASSERT_EQ(f.values.size(), 2u);
  // The pointer from the latest call still holds, because nothing has been added to the proc
  // since.
  EXPECT_EQ(over->value, &f.values.back());
  EXPECT_EQ(f.values[0].location, (Location{1, 1, 1}));
  EXPECT_EQ(f.values[0].parameters.size(), 1u);
  // The comment written through the first pointer is still there after the second value was added.
  EXPECT_EQ(f.values[0].docs.size(), 1u);
  EXPECT_EQ(f.values[0].body_range, (std::pair{Location{1, 1, 5}, Location{1, 2, 1}}));
  EXPECT_EQ(f.values[1].location, (Location{1, 5, 1}));
  ASSERT_TRUE(f.declaration.has_value());
  EXPECT_EQ(f.declaration->kind, ast::ProcDeclKind::Proc);
  // The definition's return type stands; the one given with the override was dropped.
  EXPECT_EQ(f.declaration->return_type, returns_num);
  EXPECT_EQ(f.declaration->location, (Location{1, 1, 1}));
  EXPECT_TRUE(ctx.errors().empty());

  // An override alone declares nothing and keeps no return type.
  (void)b.register_proc(ctx, Location{1, 7, 1}, obj, "g", std::nullopt, {}, ignored, std::nullopt);
  EXPECT_FALSE(b.tree()[obj].procs.at("g").declaration.has_value());
}

// Two overrides come before the definition, which has to go ahead of them while they keep their
// own order.
TEST(ObjectTreeBuilder, OverridePrecedesDefinition) {
  error::Context ctx;
  ObjectTreeBuilder b;
  NodeIndex obj = test_support::add_type(b, "/obj/item");
  (void)b.register_proc(ctx, Location{1, 2, 3}, obj, "attack", std::nullopt, {}, {}, std::nullopt);
  (void)b.register_proc(ctx, Location{1, 4, 1}, obj, "attack", std::nullopt, {}, {}, std::nullopt);
  auto def = b.register_proc(ctx, Location{1, 9, 7}, obj, "attack",
                             ast::ProcDeclBuilder{ast::ProcDeclKind::Proc, ast::ProcFlags{ast::ProcFlags::FINAL}}, {},
                             {}, std::nullopt);
  ASSERT_TRUE(def.has_value());
  // Counts the values held before this call, so it is 2 although the definition now stands at
  // index 0.
  EXPECT_EQ(def->previous_count, 2u);

  const TypeProc& attack = b.tree()[obj].procs.at("attack");
  ASSERT_EQ(attack.values.size(), 3u);
  EXPECT_EQ(def->value, &attack.values.front());
  // The definition first, then the overrides in the order met.
  EXPECT_EQ(attack.values[0].location, (Location{1, 9, 7}));
  EXPECT_EQ(attack.values[1].location, (Location{1, 2, 3}));
  EXPECT_EQ(attack.values[2].location, (Location{1, 4, 1}));
  EXPECT_TRUE(attack.declaration->flags.is_final());

  // Two overrides precede the definition but there is one hint, as the hint is raised once by the
  // call that brings the definition, not per override.
  ASSERT_EQ(ctx.errors().size(), 1u);
  const error::DMError& hint = ctx.errors()[0];
  // The hint points at the first override met, and its note points back at the definition.
  EXPECT_EQ(hint.location(), (Location{1, 2, 3}));
  ASSERT_EQ(hint.notes().size(), 1u);
  EXPECT_EQ(hint.notes()[0].location, (Location{1, 9, 7}));
  EXPECT_EQ(diagnostics(ctx), (std::vector<std::string>{
                                  "hint override_precedes_definition: 2:3: hint: override of /obj/item/attack precedes "
                                  "definition\n- 9:7: /obj/item/proc/final/attack is defined here"}));
}

// A second declaration on the same type is reported, yet the call still succeeds and stores its
// value. The second one is a verb, so that the kind kept can be told from the kind rejected.
TEST(ObjectTreeBuilder, DuplicateDefinition) {
  error::Context ctx;
  ObjectTreeBuilder b;
  NodeIndex datum = test_support::add_type(b, "/datum");
  ast::ProcReturnType first_return{ast::ProcReturnType::Path{{"obj"}}};
  (void)b.register_proc(ctx, Location{1, 1, 1}, datum, "Topic", ast::ProcDeclBuilder{}, {}, first_return, std::nullopt);
  auto second =
      b.register_proc(ctx, Location{1, 6, 2}, datum, "Topic", ast::ProcDeclBuilder{ast::ProcDeclKind::Verb, {}}, {},
                      ast::ProcReturnType{}, std::nullopt);
  ASSERT_TRUE(second.has_value());

  const TypeProc& topic = b.tree()[datum].procs.at("Topic");
  // The first declaration stays, with its return type.
  EXPECT_EQ(topic.declaration->kind, ast::ProcDeclKind::Proc);
  EXPECT_EQ(topic.declaration->location, (Location{1, 1, 1}));
  EXPECT_EQ(topic.declaration->return_type, first_return);
  // The duplicate's value is still added, at the front, and the override hint fires too.
  ASSERT_EQ(topic.values.size(), 2u);
  EXPECT_EQ(topic.values[0].location, (Location{1, 6, 2}));
  EXPECT_EQ(second->value, &topic.values.front());
  // The order is that of registration: the duplicate error comes first and the hint after it. The
  // error names the new kind, "verb", and its note gives the place of the declaration that was
  // kept.
  EXPECT_EQ(diagnostics(ctx), (std::vector<std::string>{
                                  "error -: 6:2: error: duplicate definition of verb/Topic\n- 1:1: previous definition",
                                  "hint override_precedes_definition: 1:1: hint: override of /datum/Topic precedes "
                                  "definition\n- 6:2: /datum/verb/Topic is defined here"}));
}

// The root's path is empty, so the messages for a global proc begin directly with the slash:
// "/foo" and "/proc/foo".
TEST(ObjectTreeBuilder, GlobalProcOverrideBeforeDefinition) {
  error::Context ctx;
  ObjectTreeBuilder b;
  (void)b.register_proc(ctx, Location{1, 1, 1}, NodeIndex::Root, "foo", std::nullopt, {}, {}, std::nullopt);
  (void)b.register_proc(ctx, Location{1, 3, 1}, NodeIndex::Root, "foo", ast::ProcDeclBuilder{}, {}, {}, std::nullopt);
  EXPECT_EQ(diagnostics(ctx),
            (std::vector<std::string>{"hint override_precedes_definition: 1:1: hint: override of /foo precedes "
                                      "definition\n- 3:1: /proc/foo is defined here"}));
}

TEST(ObjectTreeBuilder, GetFromPath) {
  // A path cut into segments, the path of the type the walk should end on, the segment it should
  // stop at, and how many segments it should have read.
  struct Case {
    std::vector<std::string_view> segments;
    std::string type;
    std::string reached;
    std::size_t consumed;
  } cases[] = {
      {{"var", "x"}, "", "var", 1},
      {{"proc", "f"}, "", "proc", 1},
      {{"x"}, "", "x", 1},
      {{"datum", "proc", "New"}, "/datum", "proc", 2},
      {{"obj", "layer"}, "/obj", "layer", 2},
      {{"atom", "movable", "var", "const", "x"}, "/atom/movable", "var", 3},
      {{"client", "verb", "say"}, "/client", "verb", 2},
  };
  for (const Case& c : cases) {
    ObjectTreeBuilder b;
    auto it = c.segments.begin();
    // The iterator is passed by reference and moves along, which leaves the caller at the first
    // unread segment. The depth 7 is an arbitrary value, looked for again on the created types.
    auto got = b.get_from_path(it, c.segments.end(), 7);
    std::string what = fmt::format("{}", fmt::join(c.segments, "/"));
    ASSERT_TRUE(got.has_value()) << what;
    // For atom, movable, var, const, x the walk creates /atom and /atom/movable, stops at "var"
    // with three segments read and leaves "const" and "x". A lone "x" creates nothing and is
    // handed back with the root as its type.
    EXPECT_EQ(path_of(b, got->first), c.type) << what;
    EXPECT_EQ(got->second, c.reached) << what;
    EXPECT_EQ(static_cast<std::size_t>(it - c.segments.begin()), c.consumed) << what;
    for (const Type& t : b.tree().nodes) {
      // The root was not created by the walk, so it has neither the built-in location nor the
      // depth 7.
      if (t.is_root()) continue;
      EXPECT_EQ(t.location, Location::builtins()) << what;
      EXPECT_EQ(t.location_depth, 7u) << what;
    }
  }

  ObjectTreeBuilder b;
  std::vector<std::string_view> none;
  // An empty range fails on the first test, before the iterator is read.
  auto it = none.begin();
  auto err = b.get_from_path(it, none.end(), 1);
  ASSERT_FALSE(err.has_value());
  EXPECT_EQ(err.error().to_string(), "1:1: error: cannot register root path");
  EXPECT_EQ(err.error().location(), Location::builtins());
  EXPECT_FALSE(err.error().errortype().has_value());
}

// ---------------------------------------------------------------------------------------------
// Lookups

// /obj, /obj/item, /obj/item/weapon, /obj/sub, /x, /a/x, /d/b/deep/x, /d/c/x, /obj/list
struct Fixture {
  ObjectTreeBuilder builder;
  // Refers to the builder's own tree, so it must be declared after the builder, and types added
  // later through the builder show up here too.
  const ObjectTree& tree = builder.tree();
  Fixture() {
    // The enclosing types of each path come into being as well, so /obj/item and /d/b exist
    // without being listed.
    for (std::string_view p : {"/obj/item/weapon", "/obj/sub", "/x", "/a/x", "/d/b/deep/x", "/d/c/x", "/obj/list"}) {
      test_support::add_type(builder, p);
    }
  }
  // The path must exist in the tree, since the result is dereferenced without a test.
  TypeRef at(std::string_view path) const { return *tree.find_type(path); }
};

TEST(ObjectTree, FindAndExpect) {
  Fixture f;
  EXPECT_TRUE(f.tree.find_type("")->is_root());
  EXPECT_EQ(f.tree.find_type("/obj/item")->get().path, "/obj/item");
  EXPECT_FALSE(f.tree.find_type("/obj/nope").has_value());
  // The keys of the path index begin with a slash, so a bare "obj" matches nothing.
  EXPECT_FALSE(f.tree.find_type("obj").has_value());

  auto found = f.tree.expect("/obj/sub");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->get().path, "/obj/sub");
  // A type the environment does not define is an error for the caller, never a stop.
  auto missing = f.tree.expect("/obj/machinery \"x\"");
  ASSERT_FALSE(missing.has_value());
  // The path is quoted in the message and its own quote marks are escaped.
  EXPECT_EQ(missing.error().description(), "type not found: \"/obj/machinery \\\"x\\\"\"");
}

TEST(ObjectTree, FindBySegments) {
  Fixture f;
  // The expected path is empty for the root and absent when nothing should be found, which keeps
  // the two outcomes apart.
  struct Case {
    std::vector<std::string> segments;
    std::optional<std::string> path;
  } cases[] = {
      {{}, ""},
      {{"obj", "item"}, "/obj/item"},
      {{"obj", "list"}, "/obj/list"},
      {{"obj", "nope"}, std::nullopt},
      {{"nope"}, std::nullopt},
      {{"list", "obj"}, std::nullopt},  // no /list declared yet
  };
  for (const Case& c : cases) {
    auto got = f.tree.find_by_segments(c.segments);
    EXPECT_EQ(got ? std::optional<std::string>(got->get().path) : std::nullopt, c.path)
        << fmt::format("{}", fmt::join(c.segments, "/"));
  }
  // With /list declared, a typed list names the list type whatever follows.
  test_support::add_type(f.builder, "/list");
  // "obj" is not a child of /list; the walk stops at the first segment and does not look at the
  // rest.
  EXPECT_EQ(f.tree.find_by_segments(std::vector<std::string>{"list", "obj"})->get().path, "/list");
  EXPECT_EQ(f.tree.find_by_segments(std::vector<std::string>{"list", "nope", "deeper"})->get().path, "/list");
}

TEST(ObjectTree, Navigate) {
  Fixture f;
  using ast::PathOp;
  // A starting type given by its full path (empty for the root), one step, and the path it should
  // lead to, absent when the step should find nothing.
  struct Case {
    const char* from;
    PathOp op;
    const char* name;
    std::optional<std::string> to;
  } cases[] = {
      {.from = "/obj", .op = PathOp::Slash, .name = "item", .to = "/obj/item"},
      {.from = "/obj", .op = PathOp::Slash, .name = "weapon", .to = std::nullopt},
      {.from = "", .op = PathOp::Slash, .name = "obj", .to = "/obj"},
      {.from = "/obj", .op = PathOp::Dot, .name = "item", .to = "/obj/item"},            // the type itself first
      {.from = "/obj/item/weapon", .op = PathOp::Dot, .name = "sub", .to = "/obj/sub"},  // a child of the grandparent
      {.from = "/obj/item/weapon", .op = PathOp::Dot, .name = "x", .to = "/x"},          // climbs to the root
      {.from = "/obj/item/weapon", .op = PathOp::Dot, .name = "nope", .to = std::nullopt},
      {.from = "", .op = PathOp::Dot, .name = "obj", .to = "/obj"},
      {.from = "", .op = PathOp::Dot, .name = "item", .to = std::nullopt},  // the root only looks at its own children
      {.from = "", .op = PathOp::Colon, .name = "x", .to = "/x"},           // a direct child beats the deeper /a/x
      {.from = "", .op = PathOp::Colon, .name = "weapon", .to = "/obj/item/weapon"},
      {.from = "/d", .op = PathOp::Colon, .name = "x", .to = "/d/b/deep/x"},  // depth first, children by name
      {.from = "/d/c", .op = PathOp::Colon, .name = "x", .to = "/d/c/x"},
      {.from = "/obj", .op = PathOp::Colon, .name = "x", .to = std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = f.at(c.from).navigate(c.op, c.name);
    EXPECT_EQ(got ? std::optional<std::string>(got->get().path) : std::nullopt, c.to)
        << c.from << " " << ast::spelling(c.op) << " " << c.name;
  }
}

// Builds a chain of 4000 nested types and searches it from the root on a small stack, once for a
// name at the very bottom and once for a name that is not there.
TEST(ObjectTree, ColonSearchOfADeepPathNeedsNoStack) {
  // Type paths come from source and can be nested far deeper than any stack allows recursion.
  ObjectTreeBuilder b = ObjectTreeBuilder::without_reservation();
  NodeIndex current = NodeIndex::Root;
  constexpr int DEPTH = 4000;
  // The same name at each level still makes a new type each time, because every step starts from
  // the child made by the one before.
  for (int i = 0; i < DEPTH; ++i) current = b.subtype_or_add({}, current, "a", 1);
  b.subtype_or_add({}, current, "leaf", 1);
  // Starts out empty, so a search that finds nothing fails the comparison below instead of
  // matching by chance.
  std::optional<std::uint64_t> leaf_depth;
  bool missing = true;
  // 256 KiB over 4000 levels leaves about 65 bytes a level, too little for a call frame per level
  // of such a search.
  test_support::run_with_stack(256 << 10, [&] {
    TypeRef root = b.tree().root();
    if (auto hit = root.navigate(ast::PathOp::Colon, "leaf")) leaf_depth = hit->get().parent_path_len;
    // A name that is nowhere makes the search go down the whole chain and empty its stack again
    // before it gives up.
    missing = !root.navigate(ast::PathOp::Colon, "nope").has_value();
  });
  // Each enclosing level adds the two characters "/a", so the slash before "leaf" is at offset
  // 8000.
  EXPECT_EQ(leaf_depth, 2u * DEPTH);
  EXPECT_TRUE(missing);
}

TEST(ObjectTree, TypeRefDisplayAndParents) {
  Fixture f;
  EXPECT_EQ(fmt::format("{}", f.tree.root()), "(global)");
  test_support::add_type(f.builder, "/atom/movable");
  EXPECT_EQ(fmt::format("{}", f.at("/atom/movable")), "/atom/movable");
  EXPECT_EQ(f.at("/atom/movable").get().name(), "movable");

  // No parent type before completion, and none for an index out of range.
  EXPECT_FALSE(f.at("/obj/item").parent_type().has_value());
  EXPECT_FALSE(f.tree.root().parent_type().has_value());
  // Sets the parent by hand through the builder's writable tree, standing in for tree completion.
  f.builder.tree()[f.at("/obj/item").index()].parent_type = f.at("/obj").index();
  EXPECT_EQ(f.at("/obj/item").parent_type()->get().path, "/obj");
  // 999 is far beyond the number of types in this tree, so it reads as no parent and does not end
  // the program.
  f.builder.tree()[f.at("/obj/item").index()].parent_type = static_cast<NodeIndex>(999);
  EXPECT_FALSE(f.at("/obj/item").parent_type().has_value());

  // Two references made separately are equal when they name the same index of the same tree.
  EXPECT_EQ(f.at("/obj"), f.tree.type_ref(f.at("/obj").index()));
  EXPECT_FALSE(f.at("/obj") == f.tree.root());
}

// Each statement runs in a child process, so its exit status and message can be checked while the
// test itself goes on.
TEST(ObjectTreeDeathTest, IndexOutOfRangeIsAnInvariantViolation) {
  ObjectTreeBuilder b;
  // The tree holds just the root, so 0 is the one valid index and 5 is out of range.
  EXPECT_EXIT((void)b.tree()[static_cast<NodeIndex>(5)], testing::ExitedWithCode(support::FATAL_EXIT_STATUS),
              "node index out of range");
  // None as a parent is caught by the first indexing in subtype_or_add, before any type is
  // created.
  EXPECT_EXIT(b.subtype_or_add({}, NodeIndex::None, "x", 1), testing::ExitedWithCode(support::FATAL_EXIT_STATUS),
              "node index out of range");
}

}  // namespace
}  // namespace quillet::objtree
