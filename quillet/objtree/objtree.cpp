/*
 * Builds the tree of types and answers lookups in it. The builder appends each new type to the
 * node list and records its index in both the parent's child map and the path index, so the three
 * must change together. Types refer to each other by index rather than by address, which lets the
 * node list grow. Full paths are looked up in the path index, while segment lists and relative
 * steps walk the child maps. A missing name gives an empty result or an error value, but a bad
 * index ends the program.
 */
#include "quillet/objtree/objtree.hpp"

#include "quillet/base/context.hpp"
#include "support/fatal.hpp"

namespace quillet::objtree {

namespace {

// A bad index is a broken invariant rather than bad input, so it ends the process. Being noreturn,
// it lets callers use the index straight after the check.
[[noreturn]] void out_of_range() { support::fatal("node index out of range"); }

}  // namespace

std::string_view Type::name() const {
  // For "/obj/item" the stored length is 4, so the name starts at offset 5; for "/obj" it is 0 and
  // the name starts at 1. The size test keeps that start within the path, where substr does not
  // throw.
  if (parent_path_len == NO_PARENT_PATH || parent_path_len >= path.size()) return {};
  return std::string_view(path).substr(static_cast<std::size_t>(parent_path_len) + 1);
}

// ---------------------------------------------------------------------------------------------
// ObjectTree

ObjectTree::ObjectTree(std::size_t reserve) {
  // Even a request for 0 reserves one slot, since the root is added at once.
  nodes.reserve(std::max<std::size_t>(reserve, 1));
  // The root: empty path, default location, depth 0, no path parent or parent type, symbol id 0.
  nodes.emplace_back();
}

const Type& ObjectTree::operator[](NodeIndex index) const {
  if (!contains(index)) out_of_range();
  return nodes[to_index(index)];
}

// The reference points into the node list, so adding a type may leave it dangling; keep the index
// instead.
Type& ObjectTree::operator[](NodeIndex index) {
  if (!contains(index)) out_of_range();
  return nodes[to_index(index)];
}

// The empty path is an error here, unlike in find_type, because the root has no entry in the path
// index.
std::expected<TypeRef, error::DMError> ObjectTree::expect(std::string_view path) const {
  if (auto it = path_index.find(path); it != path_index.end()) return TypeRef(*this, it->second);
  std::string description = "type not found: ";
  support::debug::write_quoted(description, path);
  return std::unexpected(error::DMError(error::Location{}, std::move(description)));
}

std::optional<TypeRef> ObjectTree::find_type(std::string_view path) const {
  if (path.empty()) return root();
  if (auto it = path_index.find(path); it != path_index.end()) return TypeRef(*this, it->second);
  return std::nullopt;
}

std::optional<TypeRef> ObjectTree::find_by_segments(std::span<const std::string> segments) const {
  NodeIndex current = NodeIndex::Root;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto& children = (*this)[current].children;
    auto it = children.find(std::string_view(segments[i]));
    if (it == children.end()) return std::nullopt;
    current = it->second;
    // The test follows the child lookup, so an undeclared "list" still gives nothing. It applies
    // to the first segment alone: {"obj", "list", "x"} goes on to look for "x" below /obj/list.
    if (i == 0 && segments[0] == "list") break;
  }
  return TypeRef(*this, current);
}

// ---------------------------------------------------------------------------------------------
// TypeRef

TypeRef::TypeRef(const ObjectTree& tree, NodeIndex index) : tree_(&tree), index_(index) {
  // Holding an index instead of a pointer to the type keeps this reference usable when the node
  // list grows.
  if (!tree.contains(index)) out_of_range();
}

const Type& TypeRef::get() const { return (*tree_)[index_]; }

std::optional<TypeRef> TypeRef::parent_type() const {
  NodeIndex parent = get().parent_type;
  // Both None and a stray index count as having no parent.
  if (!tree_->contains(parent)) return std::nullopt;
  return TypeRef(*tree_, parent);
}

namespace {

std::optional<NodeIndex> child_named(const ObjectTree& tree, NodeIndex type, std::string_view name) {
  const auto& children = tree[type].children;
  if (auto it = children.find(name); it != children.end()) return it->second;
  return std::nullopt;
}

// The ':' search: the direct child first, then each child's subtree in name order, depth first.
// Paths from source can nest arbitrarily deep, so the walk keeps its own stack instead of
// recursing.
std::optional<NodeIndex> search_descendants(const ObjectTree& tree, NodeIndex start, std::string_view name) {
  if (auto hit = child_named(tree, start, name)) return hit;
  using ChildIt = std::map<std::string, NodeIndex, std::less<>>::const_iterator;
  // Each entry is the range of children still to visit at one level, so the nesting costs heap
  // memory and not call stack.
  std::vector<std::pair<ChildIt, ChildIt>> stack;
  stack.emplace_back(tree[start].children.begin(), tree[start].children.end());
  while (!stack.empty()) {
    auto& [it, end] = stack.back();
    if (it == end) {
      stack.pop_back();
      continue;
    }
    NodeIndex child = it->second;
    // Advance before the push below: emplace_back may move the stack's entries, and `it` refers
    // into one of them.
    ++it;
    // Looking from /d for "x": /d/b has no such child, so its child "deep" is tried next and gives
    // /d/b/deep/x before /d/c is looked at.
    if (auto hit = child_named(tree, child, name)) return hit;
    const auto& grandchildren = tree[child].children;
    stack.emplace_back(grandchildren.begin(), grandchildren.end());
  }
  return std::nullopt;
}

}  // namespace

std::optional<TypeRef> TypeRef::navigate(ast::PathOp op, std::string_view name) const {
  std::optional<NodeIndex> found;
  switch (op) {
    case ast::PathOp::Slash: found = child_named(*tree_, index_, name); break;
    case ast::PathOp::Dot:
      for (NodeIndex t = index_;;) {
        if ((found = child_named(*tree_, t, name))) break;
        // The root's own children are tried before this stops the climb. Going further would index
        // with the root's path parent, None, and end the program.
        if (t == NodeIndex::Root) break;
        t = (*tree_)[t].path_parent;
      }
      break;
    case ast::PathOp::Colon: found = search_descendants(*tree_, index_, name); break;
  }
  if (!found) return std::nullopt;
  return TypeRef(*tree_, *found);
}

// ---------------------------------------------------------------------------------------------
// ObjectTreeBuilder

ObjectTreeBuilder::ObjectTreeBuilder() : ObjectTreeBuilder(NODE_RESERVATION) {}

ObjectTreeBuilder ObjectTreeBuilder::without_reservation() { return ObjectTreeBuilder(std::size_t{1}); }

NodeIndex ObjectTreeBuilder::subtype_or_add(error::Location location, NodeIndex parent, std::string_view name,
                                            std::uint64_t depth) {
  Type& parent_type = tree_[parent];
  if (auto it = parent_type.children.find(name); it != parent_type.children.end()) {
    Type& child = tree_[it->second];
    // A strictly lower depth is more specific; on a tie the first mention keeps its location.
    if (child.location_depth > depth) {
      child.location = location;
      child.location_depth = depth;
    }
    return it->second;
  }
  // The new index equals the current count, so this keeps a real type from getting the value that
  // means "no type".
  if (tree_.nodes.size() >= to_index(NodeIndex::None)) support::fatal("too many types in the object tree");
  auto index = static_cast<NodeIndex>(tree_.nodes.size());
  Type child;
  child.path.reserve(parent_type.path.size() + 1 + name.size());
  child.path = parent_type.path;
  child.path += '/';
  child.path += name;
  // The parent's length is the offset of the '/' just added: 4 for "/obj/item", 0 for a child of
  // the root.
  child.parent_path_len = parent_type.path.size();
  child.location = location;
  child.location_depth = depth;
  child.path_parent = parent;
  // An existing child returns earlier, so repeated mentions use up no ids.
  child.symbol_id = take_symbol_id();
  parent_type.children.emplace(std::string(name), index);
  // The index gets its own copy of the path, because `child` is moved from below. Both maps name
  // the new index shortly before the node stands there.
  tree_.path_index.emplace(child.path, index);
  // Appending may move the node list, so `parent_type` is not used after this.
  tree_.nodes.push_back(std::move(child));
  return index;
}

void ObjectTreeBuilder::insert_var(NodeIndex type, std::string_view name, VarValue value,
                                   std::optional<VarDeclaration> declaration) {
  auto& vars = tree_[type].vars;
  if (auto it = vars.find(name); it != vars.end()) {
    // The ordered map's iterators give const access to the entry; value() is the way to change it
    // in place.
    TypeVar& entry = it.value();
    entry.value = std::move(value);
    if (declaration) entry.declaration = std::move(declaration);
    return;
  }
  vars.try_emplace(std::string(name), std::move(value), std::move(declaration));
}

void ObjectTreeBuilder::declare_var(NodeIndex type, std::string_view name, error::Location location,
                                    docs::DocCollection docs, ast::VarType var_type,
                                    std::optional<ast::Expression> expression) {
  if (!tree_.contains(type)) out_of_range();
  // An id is taken even when the var exists already, so a repeated declaration carries the newer
  // id.
  std::uint32_t symbol_id = take_symbol_id();
  VarValue value{.location = location,
                 .expression = std::move(expression),
                 .constant = std::nullopt,
                 .evaluating = false,
                 .docs = std::move(docs)};
  VarDeclaration declaration{.var_type = std::move(var_type), .location = location, .symbol_id = symbol_id};
  insert_var(type, name, std::move(value), std::move(declaration));
}

void ObjectTreeBuilder::extend_docs(NodeIndex type, const docs::DocCollection& docs) { tree_[type].docs.extend(docs); }

std::expected<RegisteredProc, error::DMError> ObjectTreeBuilder::register_proc(
    error::Context& context, error::Location location, NodeIndex type, std::string_view name,
    std::optional<ast::ProcDeclBuilder> declaration, std::vector<ast::Parameter> parameters,
    ast::ProcReturnType return_type, std::optional<std::pair<error::Location, error::Location>> body_range,
    std::optional<ast::Block> code) {
  Type& ty = tree_[type];
  auto it = ty.procs.find(name);
  if (it == ty.procs.end()) {
    TypeProc fresh;
    fresh.values.reserve(1);
    // The insertion may move the map's entries, so the iterator is taken from its result.
    it = ty.procs.emplace(std::string(name), std::move(fresh)).first;
  }
  TypeProc& proc = it.value();

  if (declaration) {
    // The first declaration stays, with its kind, flags and return type. The return type passed
    // with an override is dropped.
    if (!proc.declaration) {
      proc.declaration = ProcDeclaration{.kind = declaration->kind,
                                         .flags = declaration->flags,
                                         .return_type = std::move(return_type),
                                         .location = location,
                                         .symbol_id = take_symbol_id()};
    } else {
      // Registering the error does not end the call: the duplicate's value is still stored below.
      context.register_error(
          error::DMError(location, fmt::format("duplicate definition of {}/{}", declaration->kind, name))
              .with_note(proc.declaration->location, "previous definition"));
    }
  }

  ProcValue value{.location = location,
                  .parameters = std::move(parameters),
                  .docs = {},
                  .body_range = body_range,
                  .code = std::move(code)};
  std::size_t previous = proc.values.size();
  // A duplicate definition comes this way too, as the first definition's value is already there.
  // The hint is built before the insertion, while front() is still the earlier value.
  if (declaration && !proc.values.empty()) {
    // The definition always comes first, ahead of the overrides met before it.
    context.register_error(
        error::DMError(proc.values.front().location,
                       fmt::format("override of {}/{} precedes definition", ty.path, name))
            .with_severity(error::Severity::Hint)
            .with_errortype(error::DiagnosticId::OverridePrecedesDefinition)
            .with_note(location, fmt::format("{}/{}/{} is defined here", ty.path, *declaration, name)));
    // With two overrides stored, the definition takes index 0, the overrides move to 1 and 2, and
    // the previous count is 2. Pointers returned earlier for this proc no longer hold.
    proc.values.insert(proc.values.begin(), std::move(value));
    return RegisteredProc{previous, &proc.values.front(), 0};
  }
  proc.values.push_back(std::move(value));
  return RegisteredProc{previous, &proc.values.back(), previous};
}

}  // namespace quillet::objtree
