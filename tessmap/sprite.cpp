#include "tessmap/sprite.hpp"

#include <cmath>

#include "support/numeric.hpp"

namespace tessmap::sprite {

Layer layer_from_float(float value) {
  // In 32-bit floats throughout: computed in doubles, -1e-8 would give a fraction of 65535.
  std::int16_t whole = support::saturating_cast<std::int16_t>(std::floor(value));
  float t = (value - std::trunc(value)) + 1.0f;
  float f = (t - std::trunc(t)) * 65536.0f;
  return Layer{whole, support::saturating_cast<std::uint16_t>(f)};
}

std::optional<Rgb> html_color(std::string_view name) {
  struct Named {
    std::string_view name;
    Rgb rgb;
  };
  // "green" is not (0, 128, 0), and "gold" is olive: the platform's own table.
  static constexpr Named TABLE[] = {
      {"black", {0, 0, 0}},       {"silver", {192, 192, 192}}, {"gray", {128, 128, 128}}, {"grey", {128, 128, 128}},
      {"white", {255, 255, 255}}, {"maroon", {128, 0, 0}},     {"red", {255, 0, 0}},      {"purple", {128, 0, 128}},
      {"fuchsia", {255, 0, 255}}, {"magenta", {255, 0, 255}},  {"green", {0, 192, 0}},    {"lime", {0, 255, 0}},
      {"olive", {128, 128, 0}},   {"gold", {128, 128, 0}},     {"yellow", {255, 255, 0}}, {"navy", {0, 0, 128}},
      {"blue", {0, 0, 255}},      {"teal", {0, 128, 128}},     {"aqua", {0, 255, 255}},   {"cyan", {0, 255, 255}},
  };
  for (const Named& n : TABLE) {
    if (n.name == name) return n.rgb;
  }
  return std::nullopt;
}

}  // namespace tessmap::sprite
