#include "tessmap/atom.hpp"

#include <array>
#include <cmath>
#include <string>

#include "quillet/constants/constants.hpp"
#include "quillet/objtree/objtree.hpp"
#include "support/debug_form.hpp"
#include "support/numeric.hpp"
#include "tessmap/messages.hpp"

namespace tessmap::atom {

using sprite::Dir;
using sprite::Layer;
using sprite::Rgb;
using sprite::Sprite;

using quillet::constants::Constant;

namespace {

// What a lookup gives when no source holds the name: the untyped null, shown "Null(None)".
const Constant& null_constant() {
  static const Constant null;
  return null;
}

}  // namespace

const Constant& get_var(const quillet::objtree::TypeRef& type, std::string_view name) {
  // The parent chains of a finished tree hold no cycles, so the walk ends at a type without one.
  std::optional<quillet::objtree::TypeRef> current = type;
  while (current) {
    const auto& vars = (*current)->vars;
    if (auto it = vars.find(name); it != vars.end()) {
      const std::optional<Constant>& constant = it->second.value.constant;
      return constant ? *constant : null_constant();
    }
    current = current->parent_type();
  }
  return null_constant();
}

const Constant& Atom::get_var(std::string_view name) const {
  if (prefab != nullptr) {
    if (auto it = prefab->find(name); it != prefab->end()) return it->second;
  }
  return atom::get_var(type, name);
}

const std::vector<Atom>& Neighborhood::empty_cell() {
  static const std::vector<Atom> empty;
  return empty;
}

Neighborhood::Neighborhood() {
  for (auto& row : cells) row.fill(&empty_cell());
}

bool subpath(std::string_view path, std::string_view parent) {
  while (parent.ends_with('/')) parent.remove_suffix(1);
  return path.starts_with(parent) && (path.size() == parent.size() || path[parent.size()] == '/');
}

namespace {

// The vars a sprite is built from, by their place in SpriteVars.
enum class Var : std::uint8_t {
  PixelX,
  PixelY,
  PixelW,
  PixelZ,
  StepX,
  StepY,
  Icon,
  IconState,
  Dir,
  Alpha,
  Color,
  Plane,
  Layer
};

constexpr std::string_view name_of(Var v) { return SPRITE_VAR_NAMES[static_cast<std::size_t>(v)]; }

// Reads vars from an atom (prefab first), from a type alone, or from values found before, the
// same way for all.
struct AtomSource {
  const Atom& atom;
  const Constant& get(Var v) const { return atom.get_var(name_of(v)); }
  const std::string& path() const { return atom.type->path; }
};

struct TypeSource {
  const quillet::objtree::TypeRef& type;
  const Constant& get(Var v) const { return get_var(type, name_of(v)); }
  const std::string& path() const { return type->path; }
};

// Only for quiet builds, which never name the path.
struct ValuesSource {
  const std::array<const Constant*, SPRITE_VAR_NAMES.size()>& values;
  const Constant& get(Var v) const { return *values[static_cast<std::size_t>(v)]; }
  const std::string& path() const {
    static const std::string none;
    return none;
  }
};

// A number var as a whole number: cut toward zero, saturating, NaN 0; not a number: 0.
std::int32_t int_of(const Constant& c) {
  std::optional<float> f = c.to_float();
  return f ? support::saturating_cast<std::int32_t>(*f) : 0;
}

// A sum of offsets that wraps in 32 bits, as the game's arithmetic does.
std::int32_t wrapping_sum(std::int32_t a, std::int32_t b, std::int32_t c) {
  auto sum = static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) + static_cast<std::uint32_t>(c);
  return static_cast<std::int32_t>(sum);
}

std::string_view text_of(const Constant& c, bool resource_too) {
  if (const auto* s = c.get_if<Constant::String>()) return s->text;
  if (resource_too) {
    if (const auto* r = c.get_if<Constant::Resource>()) return r->path;
  }
  return {};
}

Dir dir_of(const Constant& c) {
  if (!c.to_float()) return Dir::South;
  switch (int_of(c)) {
    case 1: return Dir::North;
    case 4: return Dir::East;
    case 5: return Dir::Northeast;
    case 6: return Dir::Southeast;
    case 8: return Dir::West;
    case 9: return Dir::Northwest;
    case 10: return Dir::Southwest;
    default: return Dir::South;
  }
}

std::uint32_t alpha_of(const Constant& c) {
  std::optional<float> f = c.to_float();
  // NaN fails both comparisons and is opaque too.
  if (f && *f >= 0.0f && *f <= 255.0f) return static_cast<std::uint32_t>(*f);
  return 255;
}

std::uint32_t hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return static_cast<std::uint32_t>(ch - '0');
  if (ch >= 'a' && ch <= 'f') return static_cast<std::uint32_t>(ch - 'a' + 10);
  if (ch >= 'A' && ch <= 'F') return static_cast<std::uint32_t>(ch - 'A' + 10);
  return 0;
}

constexpr Rgb WHITE{255, 255, 255};

Rgb rgb_of(const Constant& c) {
  const auto* s = c.get_if<Constant::String>();
  if (s == nullptr || s->text.empty()) return WHITE;
  std::string_view text = s->text;
  if (text.front() != '#') return sprite::html_color(text).value_or(WHITE);
  std::uint32_t v = 0;
  for (char ch : text.substr(1)) v = v * 16 + hex_digit(ch);
  auto byte = [](std::uint32_t x) { return static_cast<std::uint8_t>(x & 255); };
  if (text.size() == 4) return {byte(((v >> 8) & 15) * 17), byte(((v >> 4) & 15) * 17), byte((v & 15) * 17)};
  if (text.size() == 7) return {byte(v >> 16), byte(v >> 8), byte(v)};
  return WHITE;
}

void report(std::string_view what, const Constant& value, const std::string& path) {
  std::string line(what);
  line += support::debug::to_debug(value);
  line += " on ";
  support::debug::write_quoted(line, path);
  messages::print(messages::Kind::NotANumber, line);
}

template <class Source>
Layer layer_of_source(const Source& source) {
  const Constant& layer = source.get(Var::Layer);
  if (std::optional<float> f = layer.to_float()) return sprite::layer_from_float(*f);
  report("not a layer: ", layer, source.path());
  return Layer{2, 0};
}

// The sprite of a source. With `quiet`, nothing instead of a sprite whose plane or layer is not a
// number, which the full build reports.
template <class Source>
std::optional<Sprite> sprite_of(const Source& source, bool quiet) {
  Sprite sprite;
  std::int32_t pixel_x = int_of(source.get(Var::PixelX));
  std::int32_t pixel_y = int_of(source.get(Var::PixelY));
  std::int32_t pixel_w = int_of(source.get(Var::PixelW));
  std::int32_t pixel_z = int_of(source.get(Var::PixelZ));
  std::int32_t step_x = int_of(source.get(Var::StepX));
  std::int32_t step_y = int_of(source.get(Var::StepY));
  sprite.ofs_x = wrapping_sum(pixel_x, pixel_w, step_x);
  sprite.ofs_y = wrapping_sum(pixel_y, pixel_z, step_y);
  sprite.icon = text_of(source.get(Var::Icon), true);
  sprite.icon_state = text_of(source.get(Var::IconState), false);
  sprite.dir = dir_of(source.get(Var::Dir));
  std::uint32_t alpha = alpha_of(source.get(Var::Alpha));
  Rgb rgb = rgb_of(source.get(Var::Color));
  sprite.color = std::uint32_t{rgb[0]} | std::uint32_t{rgb[1]} << 8 | std::uint32_t{rgb[2]} << 16 | alpha << 24;
  const Constant& plane = source.get(Var::Plane);
  if (plane.to_float()) {
    sprite.plane = int_of(plane);
  } else if (quiet) {
    return std::nullopt;
  } else {
    report("not a plane: ", plane, source.path());
  }
  if (quiet && !source.get(Var::Layer).to_float()) return std::nullopt;
  sprite.layer = layer_of_source(source);
  return sprite;
}

}  // namespace

Layer layer_of(const Atom& atom) { return layer_of_source(AtomSource{atom}); }
Layer layer_of(const quillet::objtree::TypeRef& type) { return layer_of_source(TypeSource{type}); }

Sprite sprite_from_vars(const Atom& atom) { return *sprite_of(AtomSource{atom}, false); }
Sprite sprite_from_vars(const quillet::objtree::TypeRef& type) { return *sprite_of(TypeSource{type}, false); }
std::optional<Sprite> quiet_sprite_from_vars(const Atom& atom) { return sprite_of(AtomSource{atom}, true); }

SpriteVars SpriteVars::of(const quillet::objtree::TypeRef& type) {
  SpriteVars vars;
  for (std::size_t i = 0; i < SPRITE_VAR_NAMES.size(); ++i) vars.values_[i] = &get_var(type, SPRITE_VAR_NAMES[i]);
  return vars;
}

SpriteVars SpriteVars::with(const quillet::constants::PopVars* prefab) const {
  SpriteVars vars = *this;
  if (prefab == nullptr) return vars;
  // A prefab sets a few vars: its own are looked for among the sprite's, not the other way.
  for (const auto& [name, value] : *prefab) {
    for (std::size_t i = 0; i < SPRITE_VAR_NAMES.size(); ++i) {
      if (SPRITE_VAR_NAMES[i] == name) {
        vars.values_[i] = &value;
        break;
      }
    }
  }
  return vars;
}

std::optional<Sprite> SpriteVars::quiet_sprite() const { return sprite_of(ValuesSource{values_}, true); }

}  // namespace tessmap::atom
