// quillet-dump load [--tree] ENV.dme: the environment loaded exactly as the tool loads it.
// Standard error gets "parsing " and the path, then the errors as they are registered; warnings
// and the rest are only kept, and counted on standard output.

#include <fmt/format.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "quillet/dump/modes.hpp"
#include "quillet/environment/environment.hpp"
#include "support/output.hpp"
#include "support/paths.hpp"

namespace quillet::dump {

namespace {

// The result may be a view into the type's own path, so it must not outlive the tree.
std::string_view shown_path(const objtree::Type& type) {
  return type.is_root() ? std::string_view("(global)") : std::string_view(type.path);
}

// The process ends once the tree is printed, and the system takes its memory back in one step:
// freeing a large game's tree a node at a time would cost a good part of what the load did.
void keep_until_exit(objtree::ObjectTree tree) {
  auto kept = std::make_unique<objtree::ObjectTree>(std::move(tree));
#if defined(__SANITIZE_ADDRESS__)
  // Kept on purpose, not lost: the leak check is to pass over it and what it holds.
  __lsan_ignore_object(kept.get());
#endif
  (void)kept.release();
}

}  // namespace

std::string load_text(const error::Context& context, const objtree::ObjectTree& tree, bool with_tree,
                      bool source_only) {
  auto from_source = [](error::Location loc) { return loc.file != error::FILEID_BUILTINS; };
  std::string out;
  if (with_tree) {
    for (const objtree::Type& type : tree.nodes) {
      // A built-in type stays when at least one of its vars has its value from source; the var
      // loop below then drops its other vars. A type located in source stays even without vars.
      if (source_only && !from_source(type.location) &&
          std::none_of(type.vars.begin(), type.vars.end(),
                       [&](const auto& entry) { return from_source(entry.second.value.location); })) {
        continue;
      }
      out += fmt::format("{} parent=", shown_path(type));
      // When the parent index is not in the tree, the line ends right after "parent=".
      if (tree.contains(type.parent_type)) out += shown_path(tree[type.parent_type]);
      out += '\n';
      for (const auto& [name, var] : type.vars) {
        if (source_only && !from_source(var.value.location)) continue;
        if (var.value.constant) {
          out += fmt::format("  {} = {}\n", name, *var.value.constant);
        } else {
          out += fmt::format("  {} (unfolded)\n", name);
        }
      }
    }
  }
  // By severity value, 1 to the least grave.
  std::array<std::size_t, static_cast<std::size_t>(error::Severity::Hint) + 1> counts{};
  // The severity's value is the index, so an error adds to counts[1] and a hint to counts[4]. Slot
  // 0 is not printed.
  for (const error::DMError& e : context.errors()) ++counts[static_cast<std::size_t>(e.severity())];
  out += fmt::format("types {}, errors {}, warnings {}, infos {}, hints {}\n", tree.node_count(), counts[1], counts[2],
                     counts[3], counts[4]);
  return out;
}

int run_load(std::span<char*> args) {
  bool with_tree = false;
  if (args.size() == 2) {
    if (std::string_view(args[0]) != "--tree") {
      support::write_stderr("usage: quillet-dump load [--tree] ENV.dme\n");
      return 2;
    }
    with_tree = true;
  }
  std::filesystem::path environment(args.back());
  error::Context context;
  context.set_print_severity(error::Severity::Error);
  support::write_stderr("parsing " + support::paths::display(environment) + "\n");
  auto tree = load_environment(context, environment);
  if (!tree) {
    support::write_stderr("i/o error opening environment:\n" + tree.error().to_string() + "\n");
    return 1;
  }
  const bool written = write_stdout(load_text(context, *tree, with_tree));
  keep_until_exit(std::move(*tree));
  return written ? 0 : 1;
}

}  // namespace quillet::dump
