#include "tessmap/render_passes/fancy_layers.hpp"

#include <algorithm>
#include <array>

#include "tessmap/render_passes/common.hpp"

namespace tessmap::render_passes {

namespace {

// The root of the unary atmospherics devices, whose map states name an above-ground part.
constexpr std::string_view UNARY = "/obj/machinery/atmospherics/components/unary/";

// The layer of an under-floor device part: with the pipes.
constexpr Layer UNDER_FLOOR{-5, 0};

struct UnaryState {
  std::string_view map_state;
  std::string_view aboveground;
};

// The map states, without their "-1" to "-4" suffix, and the states of the part above the floor.
constexpr auto UNARY_STATES = std::to_array<UnaryState>({
    {"vent_map", "vent_off"},
    {"vent_map_on", "vent_out"},
    {"vent_map_siphon_on", "vent_in"},
    {"scrub_map", "scrub_off"},
    {"scrub_map_on", "scrub_on"},
});

}  // namespace

void FancyLayers::configure(const quillet::config::MapRenderer& config) {
  layers_.clear();
  layers_.reserve(config.fancy_layers.size());
  for (const auto& [path, number] : config.fancy_layers) layers_.emplace_back(path, sprite::layer_from_float(number));
  // The configuration's map has no order: equal lengths are put in text order, so that every run
  // layers alike.
  std::sort(layers_.begin(), layers_.end(), [](const LayerRule& a, const LayerRule& b) {
    if (a.first.size() != b.first.size()) return a.first.size() > b.first.size();
    return a.first < b.first;
  });
}

std::optional<std::string_view> FancyLayers::unary_aboveground(const Atom& atom) {
  std::optional<std::string_view> state = atom.get_var("icon_state").as_str();
  if (!state || state->size() < 2) return std::nullopt;
  const char digit = state->back();
  const std::string_view head = state->substr(0, state->size() - 2);
  if ((*state)[state->size() - 2] != '-' || digit < '1' || digit > '4') return std::nullopt;
  for (const UnaryState& unary : UNARY_STATES) {
    if (unary.map_state == head) return unary.aboveground;
  }
  return std::nullopt;
}

void FancyLayers::adjust_sprite(const Atom& atom, Sprite& sprite, const quillet::objtree::ObjectTree&, Arena&) const {
  apply_fancy_layer(layers_, atom.type->path, sprite);
  if (subpath(atom.type->path, UNARY) && unary_aboveground(atom)) sprite.layer = UNDER_FLOOR;
}

void FancyLayers::overlays(const Atom& atom, const quillet::objtree::ObjectTree&, std::vector<Sprite>&,
                           std::vector<Sprite>& overlays, Arena&) const {
  if (!subpath(atom.type->path, UNARY)) return;
  std::optional<std::string_view> state = unary_aboveground(atom);
  if (!state) return;
  Sprite above = atom.sprite;
  above.icon_state = *state;
  // The part above the floor is drawn where the device's own layer puts it, not under the floor.
  above.layer = atom::layer_of(atom);
  overlays.push_back(above);
}

}  // namespace tessmap::render_passes
