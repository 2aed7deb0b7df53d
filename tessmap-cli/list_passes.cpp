/*
 * Writes the render-pass table to standard output as one JSON line or as text. The text form walks
 * the table twice, so each group keeps table order. Both forms build the whole string before the
 * single write.
 */
#include "tessmap-cli/list_passes.hpp"

#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "support/output.hpp"
#include "tessmap/render_pass.hpp"

namespace tessmap {

namespace {

void append_line(std::string& out, const render_passes::RenderPassEntry& entry) {
  out += entry.name;
  out += ": ";
  out += entry.help;
  out += '\n';
}

}  // namespace

void declare_list_passes(CLI::App& sub, ListPassesOptions& into) { sub.add_flag("-j,--json", into.json); }

CommandResult list_passes(const ListPassesOptions& options) {
  const auto& table = render_passes::RENDER_PASS_TABLE;
  std::string out;
  if (options.json) {
    // The ordered type keeps the keys as inserted: name, desc, default.
    nlohmann::ordered_json passes = nlohmann::ordered_json::array();
    for (const render_passes::RenderPassEntry& entry : table) {
      passes.push_back({{"name", entry.name}, {"desc", entry.help}, {"default", entry.default_on}});
    }
    out = passes.dump() + "\n";
  } else {
    out = "default passes:\n";
    for (const render_passes::RenderPassEntry& entry : table) {
      if (entry.default_on) append_line(out, entry);
    }
    bool any_off = false;
    for (const render_passes::RenderPassEntry& entry : table) {
      if (entry.default_on) continue;
      // The heading waits for the first pass that is off by default, so a table without one prints
      // no empty section.
      if (!any_off) out += "\nadditional passes:\n";
      any_off = true;
      append_line(out, entry);
    }
  }
  // One write, so that the whole answer goes out under one lock.
  support::write_stdout(out);
  return {};
}

}  // namespace tessmap
