// The constant folder's rgb(): three to five numbers by position or by name, in one of four colour
// spaces, become the colour text "#rrggbb" or "#rrggbbaa".

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "quillet/folder/constants_fold.hpp"
#include "quillet/folder/constants_fold_detail.hpp"
#include "support/numeric.hpp"
#include "support/try.hpp"

namespace quillet::constants {

using detail::fail;

namespace {

// The named components; each one's given-flag is kept separately.
enum class Component : std::uint8_t { Red, Green, Blue, Alpha, Hue, Saturation, Value, Luminance, Chroma, Y };
constexpr std::size_t COMPONENT_COUNT = 10;

// Which of the three colour slots a component fills: red and hue the first; green, saturation and
// chroma the second; blue, value, luminance and y the third. The alpha fills none.
constexpr std::size_t NO_SLOT = 3;

struct ComponentName {
  std::string_view name;
  Component component;
  std::size_t slot;
  std::int32_t maximum;
};

constexpr auto COMPONENT_NAMES = std::to_array<ComponentName>({
    {"r", Component::Red, 0, 255},         {"red", Component::Red, 0, 255},
    {"g", Component::Green, 1, 255},       {"green", Component::Green, 1, 255},
    {"b", Component::Blue, 2, 255},        {"blue", Component::Blue, 2, 255},
    {"a", Component::Alpha, NO_SLOT, 255}, {"alpha", Component::Alpha, NO_SLOT, 255},
    {"h", Component::Hue, 0, 360},         {"hue", Component::Hue, 0, 360},
    {"s", Component::Saturation, 1, 100},  {"saturation", Component::Saturation, 1, 100},
    {"v", Component::Value, 2, 100},       {"value", Component::Value, 2, 100},
    {"l", Component::Luminance, 2, 100},   {"luminance", Component::Luminance, 2, 100},
    {"c", Component::Chroma, 1, 100},      {"chroma", Component::Chroma, 1, 100},
    {"y", Component::Y, 2, 100},
});

const ComponentName* find_component(std::string_view name) {
  for (const ComponentName& c : COMPONENT_NAMES) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// The colour spaces, numbered as the "space" argument gives them.
enum class Space : std::uint8_t { Rgb = 0, Hsv = 1, Hsl = 2, Hcy = 3 };

struct Rgb {
  double r, g, b;
};

// Hue in degrees, the other two from 0 to 1; `m` lifts the chroma triple to the lightness.
Rgb from_hue(double hue, double chroma, double m) {
  double sector = hue / 60.0;
  if (sector >= 6.0) sector -= 6.0;  // 360 degrees is red again
  const double x = chroma * (1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0));
  Rgb c{0, 0, 0};
  switch (static_cast<int>(sector)) {
    case 0: c = {chroma, x, 0}; break;
    case 1: c = {x, chroma, 0}; break;
    case 2: c = {0, chroma, x}; break;
    case 3: c = {0, x, chroma}; break;
    case 4: c = {x, 0, chroma}; break;
    default: c = {chroma, 0, x}; break;
  }
  return Rgb{(c.r + m) * 255.0, (c.g + m) * 255.0, (c.b + m) * 255.0};
}

Rgb from_hsv(double h, double s, double v) { return from_hue(h, v * s, v - v * s); }

Rgb from_hsl(double h, double s, double l) {
  const double chroma = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
  return from_hue(h, chroma, l - chroma / 2.0);
}

// CIE LCh (lightness, chroma, hue in degrees) through L*a*b* and XYZ (D65 white) to sRGB.
Rgb from_lch(double lightness, double chroma, double hue) {
  const double radians = hue * std::numbers::pi / 180.0;
  const double a = chroma * std::cos(radians);
  const double b = chroma * std::sin(radians);
  const double fy = (lightness + 16.0) / 116.0;
  const double fx = fy + a / 500.0;
  const double fz = fy - b / 200.0;
  auto inverse = [](double t) {
    const double cube = t * t * t;
    return cube > 0.008856 ? cube : (t - 16.0 / 116.0) / 7.787;
  };
  const double x = 95.047 * inverse(fx) / 100.0;
  const double y = 100.0 * inverse(fy) / 100.0;
  const double z = 108.883 * inverse(fz) / 100.0;
  auto compand = [](double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; };
  return Rgb{compand(3.2406 * x - 1.5372 * y - 0.4986 * z) * 255.0,
             compand(-0.9689 * x + 1.8758 * y + 0.0415 * z) * 255.0,
             compand(0.0557 * x - 0.2040 * y + 1.0570 * z) * 255.0};
}

// Rounded half away from zero and clamped to a byte; NaN gives 0.
int channel(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(std::round(value), 0.0, 255.0));
}

std::string malformed(std::string_view what) { return fmt::format("malformed rgb() call, {}", what); }

}  // namespace

std::expected<std::string, error::DMError> ConstantFolder::rgb(std::span<const ast::Expression> args) {
  if (args.size() < 3 || args.size() > 5) {
    return fail(location, malformed(fmt::format("must have 3, 4, or 5 arguments and instead has {}", args.size())));
  }
  TESSMAP_ASSIGN_OR_RETURN(auto folded, arguments(args));
  const Elements& elements = folded;

  // First pass: the names, which choose the colour space.
  std::array<bool, COMPONENT_COUNT> given{};
  std::optional<std::int32_t> alpha;
  std::optional<Space> space;
  for (const Element& e : elements) {
    if (!e.value) continue;
    std::optional<std::string_view> name = e.key.as_str();
    if (!name) return fail(location, malformed(fmt::format("kwarg is not string: {}", e.key)));
    if (*name == "space") {
      std::optional<float> number = e.value->to_float();
      std::int32_t n = number ? support::saturating_cast<std::int32_t>(*number) : -1;
      if (n < 0 || n > 3) return fail(location, malformed(fmt::format("bad color space: {}", *e.value)));
      space = static_cast<Space>(n);
      continue;
    }
    const ComponentName* c = find_component(*name);
    if (c == nullptr) return fail(location, malformed(fmt::format("bad kwarg passed: {}", *name)));
    given[static_cast<std::size_t>(c->component)] = true;
    if (c->component == Component::Alpha) {
      std::optional<float> number = e.value->to_float();
      alpha = number ? std::optional(support::saturating_cast<std::int32_t>(*number)) : std::nullopt;
    }
  }

  if (!space) {
    auto has = [&](Component c) { return given[static_cast<std::size_t>(c)]; };
    const bool rgb_named = has(Component::Red) || has(Component::Green) || has(Component::Blue) || !has(Component::Hue);
    if (rgb_named || (has(Component::Chroma) && has(Component::Y))) {
      space = rgb_named ? Space::Rgb : Space::Hcy;
    } else if (!has(Component::Saturation)) {
      return fail(location, malformed("could not determine space: only h specified"));
    } else if (has(Component::Value)) {
      space = Space::Hsv;
    } else if (has(Component::Luminance)) {
      space = Space::Hsl;
    } else {
      return fail(location, malformed("could not determine space: only h & s specified"));
    }
  }

  // Second pass: every value checked against its maximum and put in its slot. A name gives its
  // component's slot; a positional argument keeps its position (the fourth is the alpha, the
  // fifth is checked but unused).
  std::array<std::optional<double>, 3> slots;
  std::optional<std::int32_t> positional_alpha;
  for (std::size_t position = 0; position < elements.size(); ++position) {
    const Element& e = elements[position];
    const Constant& value = e.value ? *e.value : e.key;
    std::int32_t maximum = 255;
    std::size_t slot = position < 3 ? position : NO_SLOT;
    if (e.value) {
      std::string_view name = *e.key.as_str();
      if (name == "space") continue;
      const ComponentName* c = find_component(name);
      maximum = c->maximum;
      slot = c->slot;
    } else if (*space != Space::Rgb && position == 0) {
      maximum = 360;
    } else if (*space != Space::Rgb && position < 3) {
      maximum = 100;
    }
    std::optional<float> number = value.to_float();
    if (!number) return fail(location, malformed("value wasn't an int"));
    const std::int32_t k = support::saturating_cast<std::int32_t>(*number);
    if (k < 0 || k > maximum) {
      return std::unexpected(
          error::DMError(location, malformed(fmt::format("{} is not within the valid range (0..{})", k, maximum)))
              .with_severity(error::Severity::Warning));
    }
    if (slot < 3) {
      slots[slot] = k;
    } else if (!e.value && position == 3) {
      positional_alpha = k;
    }
  }
  if (!slots[0] || !slots[1] || !slots[2]) return fail(location, malformed("must have 3 color components"));

  const double c0 = *slots[0];
  const double c1 = *slots[1];
  const double c2 = *slots[2];
  Rgb colour{c0, c1, c2};
  switch (*space) {
    case Space::Rgb: break;
    case Space::Hsv: colour = from_hsv(c0, c1 * 0.01, c2 * 0.01); break;
    case Space::Hsl: colour = from_hsl(c0, c1 * 0.01, c2 * 0.01); break;
    case Space::Hcy: colour = from_lch(c2, c1, c0); break;
  }

  std::string text = fmt::format("#{:02x}{:02x}{:02x}", channel(colour.r), channel(colour.g), channel(colour.b));
  if (!alpha) alpha = positional_alpha;
  if (alpha) text += fmt::format("{:02x}", *alpha);
  return text;
}

}  // namespace quillet::constants
