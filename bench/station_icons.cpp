#include "bench/station_icons.hpp"

#include <fmt/format.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <span>
#include <string_view>

#include "bench/map_image.hpp"
#include "bench/station_art.hpp"
#include "tessmap/png.hpp"
#include "testing/png_fixture.hpp"

namespace station {

namespace {

namespace fs = std::filesystem;
using bench_map::Rng;
using quillet::dmi::Dirs;

// ----- The catalogue ---------------------------------------------------------------------------

// One kind of file: how many there are, where they live, how many states of which directions and
// animations they hold, and what share is saved with a palette or draws partial alpha.
struct Category {
  Art art;
  std::string_view folder;
  // The types' base; empty when no atom draws from these files.
  std::string_view base;
  std::uint32_t files;
  std::uint32_t min_states, max_states;
  std::uint32_t width, height;
  // Shares of the states, in percent: 4 directions, 8 directions, animated; the longest animation.
  std::uint32_t four_dirs, eight_dirs, animated, max_frames;
  // Shares of the files, in percent.
  std::uint32_t indexed, translucent;
};

// 323 files, about 24,000 states. The shares are those of a station game's icons: most states are
// one or four directions, machines and mobs animate, effects and windows are translucent.
constexpr Category CATEGORIES[] = {
    {Art::Floor, "turf/floors", "/turf/floor", 16, 40, 110, 32, 32, 0, 0, 3, 4, 40, 0},
    {Art::Wall, "turf/walls", "/turf/wall", 10, 20, 60, 32, 32, 0, 0, 0, 1, 40, 0},
    {Art::Area, "areas", "/area/station", 3, 60, 140, 32, 32, 0, 0, 0, 1, 100, 100},
    {Art::Space, "turf/space", "/turf/open/space", 1, 26, 26, 32, 32, 0, 0, 0, 1, 100, 0},
    {Art::Decal, "obj/decals", "/obj/effect/decal", 14, 30, 100, 32, 32, 80, 0, 5, 4, 30, 60},
    {Art::Cable, "obj/power", "/obj/power/cable", 3, 20, 48, 32, 32, 100, 0, 0, 1, 50, 0},
    {Art::Pipe, "obj/atmospherics", "/obj/atmos/pipe", 8, 24, 90, 32, 32, 90, 0, 0, 1, 30, 10},
    {Art::Structure, "obj/structures", "/obj/structure", 40, 20, 140, 32, 32, 50, 3, 5, 4, 30, 35},
    {Art::Machine, "obj/machines", "/obj/machinery", 38, 20, 120, 32, 32, 70, 0, 30, 8, 20, 30},
    {Art::TallMachine, "obj/machines/tall", "/obj/machinery/tall", 16, 10, 60, 32, 64, 60, 0, 35, 6, 20, 30},
    {Art::LargeMachine, "obj/machines/large", "/obj/machinery/large", 4, 6, 20, 64, 64, 30, 0, 50, 8, 0, 50},
    {Art::LargeMachine, "obj/machines/huge", "/obj/machinery/huge", 2, 3, 10, 96, 96, 0, 0, 50, 6, 0, 50},
    {Art::Item, "obj/items", "/obj/item", 80, 40, 200, 32, 32, 10, 0, 8, 4, 35, 40},
    {Art::Mob, "mob/living", "/mob/living", 20, 10, 60, 32, 32, 70, 25, 50, 4, 25, 50},
    {Art::Effect, "effects", "/obj/effect/visual", 14, 20, 80, 32, 32, 25, 0, 60, 10, 10, 90},
    {Art::Fixture, "obj/wallmounts", "/obj/machinery/wallmount", 10, 20, 60, 32, 32, 90, 0, 20, 4, 30, 50},
    {Art::Sign, "obj/signs", "/obj/structure/sign", 6, 40, 140, 32, 32, 0, 0, 5, 4, 50, 10},
    {Art::Door, "obj/doors", "/obj/machinery/door", 8, 12, 36, 32, 32, 0, 0, 0, 1, 30, 40},
    {Art::Window, "obj/windows", "/obj/structure/window", 6, 10, 40, 32, 32, 40, 0, 0, 1, 20, 100},
    {Art::Interface, "interface", "", 10, 40, 150, 32, 32, 0, 0, 10, 4, 50, 20},
    {Art::Worn, "mob/worn", "", 14, 30, 120, 32, 32, 100, 0, 5, 4, 30, 30},
};

// A made-up word of `syllables` syllables, for names of files, states and types.
std::string word(Rng& rng, std::uint32_t syllables) {
  static constexpr std::string_view ONSETS[] = {"b",  "c",  "d",  "f",  "g",  "h",  "k",  "l",  "m",  "n",
                                                "p",  "r",  "s",  "t",  "v",  "z",  "br", "cr", "dr", "gl",
                                                "pl", "st", "tr", "sk", "sh", "ch", "th", "w",  "j",  "qu"};
  static constexpr std::string_view VOWELS[] = {"a", "e", "i", "o", "u", "ai", "ea", "io", "ou", "y", "a", "o"};
  static constexpr std::string_view CODAS[] = {"", "", "", "n", "r", "s", "l", "x", "m", "t", "nd", "rk", "ck"};
  std::string out;
  for (std::uint32_t i = 0; i < syllables; ++i) {
    out += ONSETS[rng.below(std::size(ONSETS))];
    out += VOWELS[rng.below(std::size(VOWELS))];
    if (i + 1 == syllables || rng.below(3) == 0) out += CODAS[rng.below(std::size(CODAS))];
  }
  return out;
}

// A state name as icon editors see them: a word, sometimes with a suffix of a variant or a mode.
std::string state_name(Rng& rng) {
  static constexpr std::string_view SUFFIXES[] = {
      "",       "",      "",     "",     "",     "_on",  "_off",   "-open", "-broken", "_1",     "_2",    "_3",
      "-empty", "_full", "-lit", "_old", " alt", "-map", "_panel", "-dark", "_red",    "_white", "-worn", "_side"};
  return word(rng, 1 + rng.below(3)) + std::string(SUFFIXES[rng.below(std::size(SUFFIXES))]);
}

// DM identifiers take letters, digits and underscores, and do not start with a digit.
std::string identifier(std::string_view name) {
  std::string out = !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) ? "n" : "";
  out += name;
  for (char& ch : out) {
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) ch = '_';
  }
  return out;
}

constexpr std::string_view DOOR_STATES[] = {"closed", "open",   "opening", "closing",   "locked",
                                            "deny",   "welded", "bolts",   "emergency", "panel_open"};

std::vector<IconDesign> build_catalogue() {
  std::vector<IconDesign> out;
  std::set<std::string> words;
  Rng names(20240611);
  std::uint64_t file_index = 0;
  for (const Category& cat : CATEGORIES) {
    for (std::uint32_t f = 0; f < cat.files; ++f, ++file_index) {
      IconDesign design;
      design.art = cat.art;
      design.width = cat.width;
      design.height = cat.height;
      design.seed = 0x5EED0000ull + file_index * 0x9E3779B9ull;
      Rng rng(design.seed);
      design.indexed = rng.below(100) < cat.indexed;
      design.translucent = rng.below(100) < cat.translucent;
      std::string stem;
      do {
        stem = word(names, 2 + names.below(2));
      } while (!words.insert(stem).second);
      design.path = fmt::format("icons/{}/{}.dmi", cat.folder, stem);
      if (!cat.base.empty()) design.type = fmt::format("{}/{}", cat.base, stem);

      // Most files hold fewer states than the most, and one in twelve is a catch-all of twice as
      // many.
      const double u = static_cast<double>(rng.below(1000)) / 1000;
      std::uint32_t count =
          cat.min_states + static_cast<std::uint32_t>((cat.max_states - cat.min_states) * std::pow(u, 1.5));
      if (cat.files > 6 && rng.below(12) == 0) count = cat.max_states + rng.below(cat.max_states + 1);
      std::set<std::string> taken, taken_ids;
      for (std::uint32_t i = 0; i < count; ++i) {
        StateDesign state;
        if (cat.art == Art::Wall && i < 16) {
          // The junctions of a smoothed wall: one state per set of connected sides.
          state.name = fmt::format("{}-{}", stem, i);
        } else if (cat.art == Art::Door && i < std::size(DOOR_STATES)) {
          state.name = std::string(DOOR_STATES[i]);
        } else if (cat.art == Art::Space) {
          state.name = std::to_string(i);
        } else {
          do {
            state.name = state_name(rng);
          } while (taken.contains(state.name) || taken_ids.contains(identifier(state.name)));
        }
        taken.insert(state.name);
        taken_ids.insert(identifier(state.name));
        const std::uint32_t dirs = rng.below(100);
        if (dirs < cat.four_dirs) {
          state.dirs = Dirs::Four;
        } else if (dirs < cat.four_dirs + cat.eight_dirs) {
          state.dirs = Dirs::Eight;
        }
        const bool door_motion = cat.art == Art::Door && (state.name == "opening" || state.name == "closing");
        const bool door_blink = cat.art == Art::Door && (state.name == "deny" || state.name == "emergency");
        if (door_motion || door_blink || (cat.max_frames > 1 && rng.below(100) < cat.animated)) {
          const std::uint32_t frames = door_motion  ? 6 + rng.below(5)
                                       : door_blink ? 2 + rng.below(3)
                                                    : 2 + rng.below(cat.max_frames - 1);
          const bool even = rng.below(2) == 0;
          for (std::uint32_t k = 0; k < frames; ++k) state.delays.push_back(even ? 1 : 1 + rng.below(4));
          state.rewind = rng.below(10) == 0;
        }
        design.states.push_back(std::move(state));
      }
      if (!design.type.empty()) {
        // The first states have subtypes of their own (walls one per junction at least); areas and
        // space one per state.
        const bool every = cat.art == Art::Area || cat.art == Art::Space;
        const std::uint32_t least = cat.art == Art::Wall ? 16 : 8;
        const std::uint32_t kinds = every ? count : std::min(count, least + rng.below(24));
        for (std::uint32_t i = 0; i < kinds; ++i) design.kinds.push_back(identifier(design.states[i].name));
      }
      out.push_back(std::move(design));
    }
  }
  return out;
}

std::string description(const IconDesign& design) {
  std::string text =
      fmt::format("# BEGIN DMI\nversion = 4.0\n\twidth = {}\n\theight = {}\n", design.width, design.height);
  for (const StateDesign& s : design.states) {
    text += fmt::format("state = \"{}\"\n\tdirs = {}\n\tframes = {}\n", s.name, quillet::dmi::dir_count(s.dirs),
                        s.frames());
    if (!s.delays.empty()) text += fmt::format("\tdelay = {}\n", fmt::join(s.delays, ","));
    if (s.rewind) text += "\trewind = 1\n";
  }
  text += "# END DMI\n";
  return text;
}

struct Written {
  std::string png;
  std::size_t images = 0;
  std::uintmax_t sheet_bytes = 0;
};

// The PNG file of one icon: every frame drawn, laid out in reading order on a sheet about as wide
// as it is tall, saved as RGBA (zlib, adaptive row filters, as image libraries save by default) or
// with the file's palette (unfiltered, as they save palette images).
std::expected<Written, std::string> icon_png(const IconDesign& design) {
  const IconArt art(design);
  std::size_t count = 0;
  for (const StateDesign& s : design.states) count += s.frames() * quillet::dmi::dir_count(s.dirs);
  const auto per_row = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  const auto rows = static_cast<std::uint32_t>((count + per_row - 1) / per_row);
  const std::uint32_t width = per_row * design.width, height = rows * design.height;
  std::vector<std::uint8_t> indices;
  tessmap::image::Image sheet;
  if (design.indexed) {
    indices.assign(std::size_t{width} * height, 0);
  } else {
    sheet = tessmap::image::Image(width, height);
  }
  std::size_t index = 0;
  for (std::size_t i = 0; i < design.states.size(); ++i) {
    const StateDesign& state = design.states[i];
    const Palette palette = design.indexed ? art.palette() : art.state_palette(i);
    // Frame-major: every direction of frame 0, then of frame 1, ...
    for (std::uint32_t f = 0; f < state.frames(); ++f) {
      for (std::uint64_t d = 0; d < quillet::dmi::dir_count(state.dirs); ++d, ++index) {
        const std::vector<std::uint8_t> frame = art.draw(i, static_cast<int>(d), static_cast<int>(f));
        const std::uint32_t x0 = static_cast<std::uint32_t>(index % per_row) * design.width;
        const std::uint32_t y0 = static_cast<std::uint32_t>(index / per_row) * design.height;
        for (std::uint32_t y = 0; y < design.height; ++y) {
          const std::uint8_t* src = frame.data() + std::size_t{y} * design.width;
          if (design.indexed) {
            std::memcpy(indices.data() + std::size_t{y0 + y} * width + x0, src, design.width);
          } else {
            std::uint8_t* out = sheet.row(y0 + y).data() + std::size_t{x0} * 4;
            for (std::uint32_t x = 0; x < design.width; ++x) std::memcpy(out + x * 4, palette[src[x]].data(), 4);
          }
        }
      }
    }
  }
  const tessmap::png::Text text{tessmap::png::TextKind::Compressed, "Description", description(design)};
  Written out{.png = {}, .images = count, .sheet_bytes = std::uintmax_t{width} * height * 4};
  if (design.indexed) {
    std::vector<std::uint8_t> rgba;
    for (const auto& e : art.palette()) rgba.insert(rgba.end(), e.begin(), e.end());
    out.png = test_support::indexed_png(width, height, indices, rgba, {text});
    return out;
  }
  const tessmap::png::EncodeOptions options{.deflater = tessmap::png::Deflater::Zlib,
                                            .level = 6,
                                            .filter = tessmap::png::Filter::Adaptive,
                                            // One zlib stream for the whole sheet, as a library writes it.
                                            .band_bytes = std::size_t{1} << 30};
  auto png = tessmap::png::encode(sheet, std::span(&text, 1), options);
  if (!png) return std::unexpected(fmt::format("cannot encode {}: {}", design.path, png.error().text()));
  out.png = std::move(*png);
  return out;
}

}  // namespace

const std::vector<IconDesign>& catalogue() {
  static const std::vector<IconDesign> table = build_catalogue();
  return table;
}

std::expected<IconTotals, std::string> write_icons(const fs::path& dir) {
  const std::vector<IconDesign>& designs = catalogue();
  for (const IconDesign& design : designs) fs::create_directories((dir / design.path).parent_path());
  std::vector<std::string> errors(designs.size());
  std::vector<Written> written(designs.size());
  tbb::parallel_for(std::size_t{0}, designs.size(), [&](std::size_t i) {
    auto png = icon_png(designs[i]);
    if (!png) {
      errors[i] = png.error();
      return;
    }
    const fs::path path = dir / designs[i].path;
    std::ofstream out(path, std::ios::binary);
    out.write(png->png.data(), static_cast<std::streamsize>(png->png.size()));
    out.close();
    if (!out) errors[i] = "cannot write " + path.string();
    written[i] = Written{.png = {}, .images = png->images, .sheet_bytes = png->sheet_bytes};
  });
  IconTotals totals;
  for (std::size_t i = 0; i < designs.size(); ++i) {
    if (!errors[i].empty()) return std::unexpected(errors[i]);
    ++totals.files;
    totals.indexed_files += designs[i].indexed ? 1 : 0;
    totals.translucent_files += designs[i].translucent ? 1 : 0;
    totals.states += designs[i].states.size();
    totals.images += written[i].images;
    totals.sheet_bytes += written[i].sheet_bytes;
    std::error_code ec;
    totals.png_bytes += fs::file_size(dir / designs[i].path, ec);
  }
  return totals;
}

}  // namespace station
