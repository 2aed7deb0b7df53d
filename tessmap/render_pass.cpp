#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

using quillet::constants::Constant;
using quillet::objtree::ObjectTree;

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

}  // namespace tessmap::render_passes
