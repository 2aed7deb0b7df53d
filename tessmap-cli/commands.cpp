#include "tessmap-cli/commands.hpp"

#include <algorithm>
#include <variant>

#include "support/output.hpp"

namespace tessmap {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

bool contains(std::span<const std::string> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr std::string_view ALL_PASSES = "all";

}  // namespace

CommandResult run(const Opt& opt, Context& ctx) {
  return std::visit(Overloaded{
                        [](const ListPasses& cmd) { return list_passes(cmd); },
                        [&](const Minimap& cmd) { return minimap_command(opt, cmd, ctx); },
                        [](const DiffMaps& cmd) { return diff_maps(cmd); },
                        [](const MapInfo& cmd) { return map_info(cmd); },
                        [&](const RenderMany&) { return render_many(opt, ctx); },
                    },
                    opt.command);
}

std::vector<std::string> split_pass_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    names.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return names;
    start = comma + 1;
  }
}

std::vector<std::string_view> selected_pass_names(std::span<const std::string> enable,
                                                  std::span<const std::string> disable,
                                                  const quillet::config::MapRenderer& config) {
  bool enable_all = contains(enable, ALL_PASSES);
  bool disable_all = contains(disable, ALL_PASSES);
  std::vector<std::string_view> on;
  for (const render_passes::RenderPassEntry& entry : render_passes::RENDER_PASS_TABLE) {
    bool chosen;
    if (contains(enable, entry.name)) {
      chosen = true;
    } else if (contains(disable, entry.name)) {
      chosen = false;
    } else if (enable_all) {
      chosen = true;
    } else if (disable_all) {
      chosen = false;
    } else if (auto it = config.render_passes.find(std::string(entry.name)); it != config.render_passes.end()) {
      chosen = it->second;
    } else {
      chosen = entry.default_on;
    }
    if (chosen) on.push_back(entry.name);
  }
  return on;
}

std::vector<std::unique_ptr<render_passes::RenderPass>> select_render_passes(
    std::span<const std::string> enable, std::span<const std::string> disable,
    const quillet::config::MapRenderer& config) {
  std::vector<std::unique_ptr<render_passes::RenderPass>> passes;
  std::vector<std::string_view> names = selected_pass_names(enable, disable, config);
  for (const render_passes::RenderPassEntry& entry : render_passes::RENDER_PASS_TABLE) {
    if (std::find(names.begin(), names.end(), entry.name) == names.end()) continue;
    std::unique_ptr<render_passes::RenderPass> pass = entry.create();
    pass->configure(config);
    passes.push_back(std::move(pass));
  }
  return passes;
}

void print_parse_error_notice(const quillet::error::Context& dm_context, Stream stream) {
  bool any_error =
      std::any_of(dm_context.errors().begin(), dm_context.errors().end(),
                  [](const quillet::error::DMError& e) { return e.severity() == quillet::error::Severity::Error; });
  if (!any_error) return;
  constexpr std::string_view NOTICE = "there were some parsing errors; render may be inaccurate\n";
  if (stream == Stream::Stdout) {
    support::write_stdout(NOTICE);
  } else {
    support::write_stderr(NOTICE);
  }
}

void print_load_failure(std::string_view path, const quillet::error::DMError& error) {
  support::write_stderr("Failed to load " + std::string(path) + ":\n" + error.to_string() + "\n");
}

}  // namespace tessmap
