#include "quillet/completion/completion.hpp"

#include <fmt/format.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "quillet/base/context.hpp"
#include "quillet/folder/constants_fold.hpp"
#include "quillet/folder/constants_fold_detail.hpp"
#include "support/parallel.hpp"

namespace quillet::completion {

namespace {

using objtree::NodeIndex;
using objtree::ObjectTree;
using objtree::to_index;
using objtree::Type;
using objtree::TypeVar;
using objtree::VarValue;

// The types whose parent is always the root; a parent_type written on them is an error.
constexpr auto ROOT_PARENT_TYPES = std::to_array<std::string_view>({
    "/list",
    "/datum",
    "/alist",
    "/world",
    "/vector",
    "/pixloc",
    "/callee",
    "/savefile",
});

struct FixedParent {
  std::string_view type;
  std::string_view parent;
};

// The types whose parent is fixed by the platform; a parent_type written on them is not looked at.
constexpr auto FIXED_PARENT_TYPES = std::to_array<FixedParent>({
    {"/atom", "/datum"},
    {"/turf", "/atom"},
    {"/area", "/atom"},
    {"/obj", "/atom/movable"},
    {"/mob", "/atom/movable"},
});

constexpr std::string_view CLIENT = "/client";

const TypeVar* own_parent_type_var(const Type& type) {
  auto it = type.vars.find(std::string_view("parent_type"));
  return it == type.vars.end() ? nullptr : &it->second;
}

// The parent path a type's own parent_type var gives, or nothing when the default stays (every
// failure is registered).
std::optional<std::string> written_parent(error::Context& context, std::string_view path, const VarValue& value) {
  std::optional<constants::Constant> constant = value.constant;
  if (!constant && value.expression) {
    constants::ConstantFolder folder{.location = value.location};
    auto folded = folder.expr(*value.expression);
    if (!folded) {
      context.register_error(std::move(folded.error()));
      return std::nullopt;
    }
    constant = std::move(*folded);
  }
  if (!constant) {
    if (path == CLIENT) return std::string();
    context.register_error(error::DMError(value.location, fmt::format("missing {}/parent_type", path)));
    return std::nullopt;
  }
  if (auto text = constant->as_str()) return std::string(*text);
  if (const constants::Pop* pop = constant->as_prefab(); pop != nullptr && pop->vars.empty()) {
    return fmt::format("{}", ast::FormatTreePath{pop->path});
  }
  context.register_error(error::DMError(
      value.location, fmt::format("value of {}/parent_type must be a string or typepath, got {}", path, *constant)));
  return std::nullopt;
}

NodeIndex parent_of(ObjectTree& tree, error::Context& context, std::string_view path, NodeIndex index) {
  const Type& type = tree[index];
  const TypeVar* var = own_parent_type_var(type);
  if (std::ranges::find(ROOT_PARENT_TYPES, path) != ROOT_PARENT_TYPES.end()) {
    if (var != nullptr && var->value.expression) {
      context.register_error(
          error::DMError(var->value.location, fmt::format("not allowed to change {}/parent_type", path)));
    }
    return NodeIndex::Root;
  }

  std::string parent_path;
  auto fixed = std::ranges::find(FIXED_PARENT_TYPES, path, &FixedParent::type);
  if (fixed != FIXED_PARENT_TYPES.end()) {
    parent_path = fixed->parent;
  } else {
    parent_path = path.substr(0, path.rfind('/'));
    if (parent_path.empty() && path != CLIENT) parent_path = "/datum";
    if (var != nullptr) {
      if (auto written = written_parent(context, path, var->value)) parent_path = std::move(*written);
    }
  }

  if (path == CLIENT && parent_path.empty()) return NodeIndex::Root;
  if (auto it = tree.path_index.find(parent_path); it != tree.path_index.end()) return it->second;
  error::Location at = var != nullptr ? var->value.location : type.location;
  context.register_error(error::DMError(at, fmt::format("bad parent type for {}: {}", path, parent_path)));
  return NodeIndex::Root;
}

// A chain of parent types that loops would make every walk up it endless. Each cycle is broken at
// its member with the smallest path, which is reported as a bad parent type and given the root.
void break_parent_cycles(ObjectTree& tree, error::Context& context) {
  enum class Mark : std::uint8_t { Unseen, OnWalk, Done };
  std::vector<Mark> marks(tree.node_count(), Mark::Unseen);
  std::vector<NodeIndex> walk;
  std::vector<NodeIndex> broken;
  // Each cycle is found once whichever type its walk starts from, so the types are taken in index
  // order, which reads the node list front to back instead of chasing the path map's nodes.
  for (std::uint32_t i = 0; i < tree.node_count(); ++i) {
    walk.clear();
    auto t = static_cast<NodeIndex>(i);
    while (tree.contains(t) && marks[to_index(t)] == Mark::Unseen) {
      marks[to_index(t)] = Mark::OnWalk;
      walk.push_back(t);
      t = tree[t].parent_type;
    }
    if (tree.contains(t) && marks[to_index(t)] == Mark::OnWalk) {
      // The walk came back to itself: the cycle is the part of the walk from `t` on.
      auto first = std::ranges::find(walk, t);
      NodeIndex smallest =
          *std::min_element(first, walk.end(), [&](NodeIndex a, NodeIndex b) { return tree[a].path < tree[b].path; });
      broken.push_back(smallest);
    }
    for (NodeIndex w : walk) marks[to_index(w)] = Mark::Done;
  }
  std::ranges::sort(broken, [&](NodeIndex a, NodeIndex b) { return tree[a].path < tree[b].path; });
  for (NodeIndex member : broken) {
    Type& type = tree[member];
    const TypeVar* var = own_parent_type_var(type);
    error::Location at = var != nullptr ? var->value.location : type.location;
    context.register_error(
        error::DMError(at, fmt::format("bad parent type for {}: {}", type.path, tree[type.parent_type].path)));
    type.parent_type = NodeIndex::Root;
  }
}

// Every var is folded by walking up its type's chain of parent types, so a chain of 20000 types
// each the parent of the next (700 KiB of source) took 20 s to complete; real chains are a dozen
// long, and no path may be written deeper than this either.
constexpr std::uint32_t MAX_PARENT_DEPTH = 256;

// A type that would stand more than MAX_PARENT_DEPTH parent steps below the root is reported as a
// bad parent type and given the root, as a cycle member is; the chain below it counts from there.
void cut_deep_parent_chains(ObjectTree& tree, error::Context& context) {
  constexpr std::uint32_t UNKNOWN = 0xFFFFFFFF;
  std::vector<std::uint32_t> depth(tree.node_count(), UNKNOWN);
  std::vector<NodeIndex> walk;
  for (std::uint32_t i = 0; i < tree.node_count(); ++i) {
    walk.clear();
    NodeIndex t = static_cast<NodeIndex>(i);
    while (tree.contains(t) && depth[to_index(t)] == UNKNOWN) {
      walk.push_back(t);
      t = tree[t].parent_type;
    }
    // The depth of the walk's topmost type: the root's is 0.
    std::uint32_t next = tree.contains(t) ? depth[to_index(t)] + 1 : 0;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
      Type& type = tree[*it];
      if (next > MAX_PARENT_DEPTH && tree.contains(type.parent_type)) {
        const TypeVar* var = own_parent_type_var(type);
        error::Location at = var != nullptr ? var->value.location : type.location;
        context.register_error(
            error::DMError(at, fmt::format("bad parent type for {}: {}", type.path, tree[type.parent_type].path))
                .with_note(at, fmt::format("parent types nest more than {} deep", MAX_PARENT_DEPTH)));
        type.parent_type = NodeIndex::Root;
        next = 1;
      }
      depth[to_index(*it)] = next++;
    }
  }
}

// True when nothing but the type's place in the path decides its parent, which then is the
// enclosing type, and no diagnostic can come of it.
bool takes_enclosing_parent(const Type& type) {
  const std::string_view path = type.path;
  if (type.path_parent == NodeIndex::Root || type.parent_path_len != path.rfind('/')) return false;
  if (std::ranges::find(ROOT_PARENT_TYPES, path) != ROOT_PARENT_TYPES.end()) return false;
  if (std::ranges::find(FIXED_PARENT_TYPES, path, &FixedParent::type) != FIXED_PARENT_TYPES.end()) return false;
  return path != CLIENT && own_parent_type_var(type) == nullptr;
}

void resolve_parent_types(ObjectTree& tree, error::Context& context) {
  // Most types take the enclosing type without a lookup and say nothing; the others are resolved
  // in path order, the order in which their diagnostics are registered.
  std::vector<NodeIndex> others;
  for (std::uint32_t i = 1; i < tree.node_count(); ++i) {
    Type& type = tree[static_cast<NodeIndex>(i)];
    if (takes_enclosing_parent(type)) {
      type.parent_type = type.path_parent;
    } else {
      others.push_back(static_cast<NodeIndex>(i));
    }
  }
  std::ranges::sort(others, [&](NodeIndex a, NodeIndex b) { return tree[a].path < tree[b].path; });
  for (NodeIndex index : others) {
    NodeIndex parent = parent_of(tree, context, tree[index].path, index);
    tree[index].parent_type = parent;
  }
  break_parent_cycles(tree, context);
  cut_deep_parent_chains(tree, context);
}

// The declaration in force for a var of type `t`: its own, else the nearest up the chain.
const objtree::VarDeclaration* declaration_of(const ObjectTree& tree, NodeIndex t, std::string_view name,
                                              const TypeVar& var) {
  return var.declaration ? &*var.declaration : constants::detail::declaration_in_force(tree, t, name);
}

// Globals are folded only when const; elsewhere static and protected vars are not folded.
bool left_unfolded(NodeIndex t, const objtree::VarDeclaration* declaration) {
  if (declaration == nullptr || declaration->var_type.flags.is_const()) return false;
  if (t == NodeIndex::Root) return true;
  const ast::VarTypeFlags flags = declaration->var_type.flags;
  return flags.is_static() || flags.is_protected();
}

// Folds one var of type `t` and registers what goes wrong.
void fold_var(ObjectTree& tree, error::Context& context, NodeIndex t, std::string_view name, TypeVar& var,
              const objtree::VarDeclaration* declaration) {
  auto found = constants::detail::fold_declared_var(tree, t, name, var.value, declaration, &context);
  if (!found) {
    context.register_error(std::move(found.error()));
  } else if (std::holds_alternative<constants::VarLookup::Absent>(found->value)) {
    context.register_error(
        error::DMError(var.value.location, fmt::format("undefined var '{}' on type '{}'", name, tree[t].path)));
  }
}

// Folding stores constants into the vars while they are walked, but never adds or removes a var,
// so the entries stay where they are and may be walked in place.
void precompute_in_order(ObjectTree& tree, error::Context& context) {
  for (std::uint32_t i = 0; i < tree.node_count(); ++i) {
    const auto t = static_cast<NodeIndex>(i);
    auto& vars = tree[t].vars;
    for (auto it = vars.begin(); it != vars.end(); ++it) {
      const objtree::VarDeclaration* declaration = declaration_of(tree, t, it->first, it->second);
      if (left_unfolded(t, declaration)) continue;
      fold_var(tree, context, t, it->first, it.value(), declaration);
    }
  }
}

// What the fold of one var on the pool left for the pass in order.
struct PendingVar {
  enum class Step : std::uint8_t { Nothing, Store, Fold };
  Step step = Step::Fold;
  const objtree::VarDeclaration* declaration = nullptr;
  std::optional<constants::Constant> constant;
};

// The types whose vars are folded on the pool at once, before the pass in order takes the results:
// their vars are then still in cache, and the results held at once stay few.
constexpr std::uint32_t TYPES_PER_ROUND = 2048;

// The same as `precompute_in_order`, with the work spread over the pool. In each round the vars
// are folded on the pool reading only the constants stored before the round; a fold that would need
// more fails. Then the round's vars are taken in order: a var whose fold succeeded gets its
// constant, which is the one the fold in order would give (it reads constants that are still the
// same, and it neither writes nor fails anything else); every other var is folded in order as
// `precompute_in_order` does, so what the tree holds and every diagnostic and its place are the
// same whatever the number of threads.
void precompute_in_rounds(ObjectTree& tree, error::Context& context) {
  std::vector<std::size_t> first;
  std::vector<PendingVar> pending;
  for (std::uint32_t lo = 0; lo < tree.node_count(); lo += TYPES_PER_ROUND) {
    const auto hi = static_cast<std::uint32_t>(std::min<std::size_t>(tree.node_count(), lo + TYPES_PER_ROUND));
    first.clear();
    std::size_t total = 0;
    for (std::uint32_t i = lo; i < hi; ++i) {
      first.push_back(total);
      total += tree[static_cast<NodeIndex>(i)].vars.size();
    }
    pending.clear();
    pending.resize(total);

    // Isolated from the work around it: the round's results are taken whole.
    tbb::task_group_context whole(tbb::task_group_context::isolated);
    tbb::parallel_for(
        tbb::blocked_range<std::uint32_t>(lo, hi, 16),
        [&](const tbb::blocked_range<std::uint32_t>& r) {
          for (std::uint32_t i = r.begin(); i != r.end(); ++i) {
            const auto t = static_cast<NodeIndex>(i);
            std::size_t k = first[i - lo];
            for (const auto& [name, var] : tree[t].vars) {
              PendingVar& p = pending[k++];
              p.declaration = declaration_of(tree, t, name, var);
              if (left_unfolded(t, p.declaration) || (p.declaration != nullptr && var.value.constant)) {
                p.step = PendingVar::Step::Nothing;
                continue;
              }
              if (p.declaration == nullptr) continue;
              auto folded = constants::detail::fold_stored_only(tree, t, var.value, *p.declaration, &context);
              if (folded) {
                p.step = PendingVar::Step::Store;
                p.constant = std::move(*folded);
              }
            }
          }
        },
        tbb::auto_partitioner(), whole);

    for (std::uint32_t i = lo; i < hi; ++i) {
      const auto t = static_cast<NodeIndex>(i);
      std::size_t k = first[i - lo];
      auto& vars = tree[t].vars;
      for (auto it = vars.begin(); it != vars.end(); ++it) {
        PendingVar& p = pending[k++];
        objtree::VarValue& value = it.value().value;
        switch (p.step) {
          case PendingVar::Step::Nothing: break;
          case PendingVar::Step::Store:
            // An earlier var's fold may have folded this one on the way, to the same constant.
            if (!value.constant) value.constant = std::move(p.constant);
            break;
          case PendingVar::Step::Fold: fold_var(tree, context, t, it->first, it.value(), p.declaration); break;
        }
      }
    }
  }
}

}  // namespace

ObjectTree finish(objtree::ObjectTreeBuilder&& builder, error::Context& context, bool had_fatal_error) {
  ObjectTree tree = std::move(builder).into_tree();
  resolve_parent_types(tree, context);
  if (!had_fatal_error) precompute_constants(tree, context);
  return tree;
}

void precompute_constants(ObjectTree& tree, error::Context& context) {
  if (support::pool_is_parallel()) {
    precompute_in_rounds(tree, context);
  } else {
    precompute_in_order(tree, context);
  }
}

}  // namespace quillet::completion
