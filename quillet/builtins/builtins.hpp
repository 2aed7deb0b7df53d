#pragma once

// Registration of the platform's built-in types, vars and procs into an object-tree builder,
// before any source is parsed, so that they are found like declarations from source.

#include <optional>
#include <span>
#include <string_view>

#include "quillet/constants/constants.hpp"
#include "quillet/objtree/objtree.hpp"

namespace quillet::builtins {

/// Registers the whole built-in table, in order, on a builder that holds only the root.
void register_builtins(objtree::ObjectTreeBuilder& builder);

/// What an environment is parsed into: a builder with room reserved for a game's types (as
/// `ObjectTreeBuilder()` has) and the whole built-in table registered.
objtree::ObjectTreeBuilder environment_builder();

/// A type-path constant: a Prefab whose Pop has `elements` as its path and no vars.
constants::Constant path(std::span<const std::string_view> elements);

/// Registers the type named by `elements` (no keyword among them), creating the types along the
/// path at the built-ins location, and returns its index.
objtree::NodeIndex add_builtin_type(objtree::ObjectTreeBuilder& builder, std::span<const std::string_view> elements);

/// Registers a var, in declaration form ("atom", "var", "tmp", "list", "overlays") or override
/// form ("obj", "layer"), with the built-ins location and `value` as its constant, and returns
/// its entry so the caller can add documentation.
objtree::TypeVar& add_builtin_var(objtree::ObjectTreeBuilder& builder, std::span<const std::string_view> elements,
                                  std::optional<constants::Constant> value);

/// Registers a proc, in declaration form ("datum", "proc", "Topic") or override form ("atom",
/// "New"), whose parameters carry only the given names. Its diagnostics are dropped unseen.
void add_builtin_proc(objtree::ObjectTreeBuilder& builder, std::span<const std::string_view> elements,
                      std::span<const std::string_view> parameter_names);

}  // namespace quillet::builtins
