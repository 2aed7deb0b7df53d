/*
 * Turns the enable and disable lists and the configuration into the passes of a run, and gives the
 * base class its do-nothing operations. `selected_pass_names` settles each table row on its own
 * and returns the names that are on; `select_render_passes` calls it, then creates and configures
 * one pass for each of those names. Both walk `RENDER_PASS_TABLE` from front to back, so the order
 * in which a caller lists names has no effect on the order of the passes.
 */
#include "tessmap/render_pass.hpp"

#include <algorithm>

namespace tessmap::render_passes {

using quillet::constants::Constant;
using quillet::objtree::ObjectTree;

namespace {

bool contains(std::span<const std::string> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The name that stands for every pass in `--enable` and `--disable`.
constexpr std::string_view ALL_PASSES = "all";

}  // namespace

void RenderPass::configure(const quillet::config::MapRenderer&) {}

bool RenderPass::path_filter(std::string_view) const { return true; }

bool RenderPass::early_filter(const Atom&, const ObjectTree&) const { return true; }

bool RenderPass::expand(const Atom&, const ObjectTree&, std::vector<Atom>&) const { return true; }

void RenderPass::adjust_sprite(const Atom&, sprite::Sprite&, const ObjectTree&, Arena&) const {}

void RenderPass::overlays(const Atom&, const ObjectTree&, std::vector<sprite::Sprite>&, std::vector<sprite::Sprite>&,
                          Arena&) const {}

bool RenderPass::neighborhood_appearance(const Atom&, const ObjectTree&, const Neighborhood&,
                                         std::vector<sprite::Sprite>&, Arena&) const {
  return true;
}

bool RenderPass::late_filter(const Atom&, const ObjectTree&) const { return true; }

bool RenderPass::sprite_filter(const sprite::Sprite&) const { return true; }

std::vector<std::string_view> selected_pass_names(std::span<const std::string> enable,
                                                  std::span<const std::string> disable,
                                                  const quillet::config::MapRenderer& config) {
  bool enable_all = contains(enable, ALL_PASSES);
  bool disable_all = contains(disable, ALL_PASSES);
  // Holds views copied from the table's rows, not from the arguments, so the result does not
  // depend on how long the two lists live.
  std::vector<std::string_view> on;
  for (const RenderPassEntry& entry : RENDER_PASS_TABLE) {
    bool chosen;
    // The first test that matches decides, and exact names come before "all". With `enable`
    // {"all"} and `disable` {"hide-space"}, hide-space fails this test, matches the next and stays
    // off, while every other row gets as far as `enable_all` and is on. A name that matches no row
    // is never looked at.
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

std::vector<std::unique_ptr<RenderPass>> select_render_passes(std::span<const std::string> enable,
                                                              std::span<const std::string> disable,
                                                              const quillet::config::MapRenderer& config) {
  std::vector<std::unique_ptr<RenderPass>> passes;
  std::vector<std::string_view> names = selected_pass_names(enable, disable, config);
  for (const RenderPassEntry& entry : RENDER_PASS_TABLE) {
    if (std::find(names.begin(), names.end(), entry.name) == names.end()) continue;
    std::unique_ptr<RenderPass> pass = entry.create();
    pass->configure(config);
    passes.push_back(std::move(pass));
  }
  return passes;
}

}  // namespace tessmap::render_passes
