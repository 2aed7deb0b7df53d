#include "quillet/builtins/builtins.hpp"

#include <string>
#include <utility>
#include <vector>

#include "quillet/base/context.hpp"
#include "quillet/builtins/builtins_table.hpp"
#include "support/debug_form.hpp"
#include "support/fatal.hpp"

namespace quillet::builtins {

using objtree::NodeIndex;
using objtree::ObjectTreeBuilder;
using objtree::TypeVar;

namespace {

// The operations are written once over any range of path elements: the public ones take spans,
// and the table walk feeds them its rows' texts split in place, without copying.

// A registration's path depth: its element count plus one for the types it walks.
template <class Range>
std::uint64_t depth_of(const Range& elements) {
  return static_cast<std::uint64_t>(elements.size()) + 1;
}

// The type and the element after its segments; an error from the walk is a fault of the table.
template <class It>
std::pair<NodeIndex, std::string_view> owner_of(ObjectTreeBuilder& builder, It& it, It end, std::uint64_t depth) {
  auto owner = builder.get_from_path(it, end, depth);
  if (!owner) support::fatal(owner.error().to_string());
  return *owner;
}

template <class Range>
constants::Constant type_path_constant(const Range& segments) {
  ast::TreePath path;
  path.reserve(segments.size());
  for (std::string_view segment : segments) path.emplace_back(segment);
  return constants::Constant::prefab(std::move(path));
}

template <class Range>
NodeIndex add_type(ObjectTreeBuilder& builder, const Range& elements) {
  for (std::string_view element : elements) {
    if (objtree::is_decl_keyword(element)) {
      support::fatal("assertion failed: !is_var_decl(child) && !is_proc_decl(child)");
    }
  }
  const std::uint64_t depth = depth_of(elements);
  NodeIndex current = NodeIndex::Root;
  for (std::string_view element : elements) {
    current = builder.subtype_or_add(error::Location::builtins(), current, element, depth);
  }
  return current;
}

// A var entry and whether this registration created it.
struct AddedVar {
  TypeVar& var;
  bool created;
};

template <class Range>
AddedVar add_var(ObjectTreeBuilder& builder, const Range& elements, std::optional<constants::Constant> value) {
  auto it = elements.begin();
  const auto end = elements.end();
  const auto [type, element] = owner_of(builder, it, end, depth_of(elements));
  if (ast::is_proc_keyword(element)) support::fatal("proc looks like a var");

  std::string_view name = element;
  std::optional<ast::VarType> declared;
  if (element == "var") {
    ast::VarType var_type;
    while (it != end) {
      const std::string_view word = *it;
      const std::optional<ast::VarTypeFlags> flag = ast::VarTypeFlags::from_name(word);
      if (!flag) break;
      var_type.flags |= *flag;
      ++it;
    }
    if (it == end) support::fatal("var must have a name");
    // What follows the flags is the declared type path and, last, the name: each element read
    // turns out to be a path segment when another one follows it.
    name = *it++;
    while (it != end) {
      var_type.type_path.emplace_back(name);
      name = *it++;
    }
    declared = std::move(var_type);
  }

  auto& vars = builder.tree()[type].vars;
  const bool created = vars.find(name) == vars.end();
  if (created && declared) {
    builder.declare_var(type, name, error::Location::builtins(), {}, std::move(*declared), std::nullopt);
  } else if (created) {
    // The value is set below, as for a var that was already there.
    builder.insert_var(type, name, objtree::VarValue{}, std::nullopt);
  }
  TypeVar& var = vars.find(name).value();
  var.value.location = error::Location::builtins();
  var.value.constant = std::move(value);
  return {var, created};
}

template <class Range, class Names>
objtree::RegisteredProc add_proc(ObjectTreeBuilder& builder, error::Context& context, const Range& elements,
                                 const Names& parameter_names) {
  std::vector<ast::Parameter> parameters;
  parameters.reserve(parameter_names.size());
  for (std::string_view name : parameter_names) {
    parameters.push_back(ast::Parameter::named(std::string(name)));
  }

  auto it = elements.begin();
  const auto end = elements.end();
  const auto [type, element] = owner_of(builder, it, end, depth_of(elements));
  if (element == "var") support::fatal("var looks like a proc");

  std::string_view name = element;
  std::optional<ast::ProcDeclBuilder> declaration;
  if (std::optional<ast::ProcDeclKind> kind = ast::proc_decl_kind_from_name(element)) {
    declaration = ast::ProcDeclBuilder{.kind = *kind, .flags = {}};
    if (it != end && *it == "final") {
      declaration->flags.bits |= ast::ProcFlags::FINAL;
      ++it;
    }
    if (it == end) support::fatal("proc must have a name");
    name = *it++;
  }
  if (it != end) {
    std::string message = "proc name must be a single identifier (spurious ";
    support::debug::write_quoted(message, *it);
    message += ')';
    support::fatal(message);
  }

  auto registered = builder.register_proc(context, error::Location::builtins(), type, name, declaration,
                                          std::move(parameters), {}, std::nullopt);
  if (!registered) support::fatal(registered.error().to_string());
  return *registered;
}

std::string_view kind_name(RowKind kind) {
  switch (kind) {
    case RowKind::Type: return "type";
    case RowKind::Var: return "var";
    case RowKind::Proc: return "proc";
  }
  return "row";
}

[[noreturn]] void registered_twice(const BuiltinRow& row) {
  support::fatal(std::string("built-in ") + std::string(kind_name(row.kind)) +
                 " registered twice: " + std::string(row.path));
}

std::optional<constants::Constant> value_of(const BuiltinRow& row) {
  switch (row.value) {
    case ValueKind::None: return std::nullopt;
    case ValueKind::Number: return constants::Constant::number(row.number);
    case ValueKind::String: return constants::Constant::string(std::string(row.text));
    case ValueKind::TypePath: return type_path_constant(type_path_segments(row));
  }
  return std::nullopt;
}

}  // namespace

constants::Constant path(std::span<const std::string_view> elements) { return type_path_constant(elements); }

NodeIndex add_builtin_type(ObjectTreeBuilder& builder, std::span<const std::string_view> elements) {
  return add_type(builder, elements);
}

TypeVar& add_builtin_var(ObjectTreeBuilder& builder, std::span<const std::string_view> elements,
                         std::optional<constants::Constant> value) {
  return add_var(builder, elements, std::move(value)).var;
}

void add_builtin_proc(ObjectTreeBuilder& builder, std::span<const std::string_view> elements,
                      std::span<const std::string_view> parameter_names) {
  // Whatever the registration raises (a duplicate definition) is dropped with this context.
  error::Context context;
  add_proc(builder, context, elements, parameter_names);
}

ObjectTreeBuilder environment_builder() {
  ObjectTreeBuilder builder;
  register_builtins(builder);
  return builder;
}

void register_builtins(ObjectTreeBuilder& builder) {
  // One throw-away context serves every proc row; the table raises no diagnostic, and a row that
  // would (a proc registered twice) stops the program below.
  error::Context context;
  for (const BuiltinRow& row : builtin_table()) {
    switch (row.kind) {
      case RowKind::Type: add_type(builder, elements(row)); break;
      case RowKind::Var: {
        AddedVar added = add_var(builder, elements(row), value_of(row));
        if (!added.created) registered_twice(row);
        if (!row.reference.empty()) added.var.value.docs.set_builtin_reference(row.reference);
        break;
      }
      case RowKind::Proc:
        if (add_proc(builder, context, elements(row), parameter_names(row)).previous_count != 0) {
          registered_twice(row);
        }
        break;
    }
  }
}

}  // namespace quillet::builtins
