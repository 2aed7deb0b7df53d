// marrowick-icons: draws the icons of Marrowick, the demo game, and writes them as .dmi files.
//
//   marrowick-icons OUT_DIR          writes every icon file into OUT_DIR
//   marrowick-icons --check DIR      compares the icon files in DIR with what it would write
//                                    (decoded pixels and Description), exit status 1 on a difference
//
// Every state is drawn from a few flat colours and simple shapes, and a state with directions gets
// a dark mark on the side it faces, so that a wrong state, frame or direction shows at a glance in
// a render. The drawing is integer arithmetic only: the same icons on every machine.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "demo/icon_sources/icons.hpp"
#include "tessmap/png.hpp"
#include "testing/icon_writer.hpp"
#include "testing/png_fixture.hpp"

namespace marrowick_icons {
namespace {

using test_support::StateImages;

std::vector<IconSpec> all_icons() {
  std::vector<IconSpec> icons = harbour_icons();
  for (std::vector<IconSpec> part : {works_icons(), oddity_icons()})
    for (IconSpec& icon : part) icons.push_back(std::move(icon));
  return icons;
}

std::vector<StateImages> draw_states(const IconSpec& icon) {
  std::vector<StateImages> states;
  for (const StateSpec& s : icon.states) {
    StateImages images{s.name, s.dirs, {}};
    const std::size_t count = quillet::dmi::dir_count(s.dirs);
    for (std::size_t i = 0; i < count; ++i) {
      Canvas canvas(icon.width, icon.height);
      s.draw(canvas, s.dirs == Dirs::One ? Facing::None : SHEET_ORDER[i]);
      images.frames.push_back(canvas.take());
    }
    states.push_back(std::move(images));
  }
  return states;
}

// The PNG file of a sheet in indexed colour: its distinct colours (first seen first) as the
// palette, their alphas as the transparency chunk.
std::expected<std::string, std::string> palette_png(const Image& sheet, const std::vector<tessmap::png::Text>& texts) {
  // A palette holds at most 256 entries.
  constexpr std::size_t MAX_PALETTE_ENTRIES = 256;
  std::map<std::uint32_t, std::uint16_t> index_of;
  test_support::PngSpec spec{.width = sheet.width, .height = sheet.height, .colour_type = 3};
  for (std::size_t i = 0; i < sheet.rgba.size(); i += 4) {
    const std::uint32_t key = std::uint32_t{sheet.rgba[i]} << 24 | std::uint32_t{sheet.rgba[i + 1]} << 16 |
                              std::uint32_t{sheet.rgba[i + 2]} << 8 | sheet.rgba[i + 3];
    auto [it, added] = index_of.emplace(key, static_cast<std::uint16_t>(index_of.size()));
    if (added) {
      if (index_of.size() > MAX_PALETTE_ENTRIES) return std::unexpected("more than 256 colours for a palette");
      for (std::size_t c = 0; c < 3; ++c) spec.palette += static_cast<char>(sheet.rgba[i + c]);
      spec.transparency += static_cast<char>(sheet.rgba[i + 3]);
    }
    spec.samples.push_back(it->second);
  }
  spec.texts_before = texts;
  return test_support::make_png(spec);
}

// The bytes of an icon file as this program writes it.
std::expected<std::string, std::string> file_bytes(const IconSpec& icon) {
  const std::vector<StateImages> states = draw_states(icon);
  const Image sheet = test_support::sheet_of(icon.width, icon.height, states);
  std::vector<tessmap::png::Text> texts;
  if (icon.form != Form::NoDescription)
    texts.push_back({tessmap::png::TextKind::Compressed, "Description",
                     test_support::describe_states(icon.width, icon.height, states)});
  if (icon.form == Form::Palette) return palette_png(sheet, texts);
  auto encoded = tessmap::png::encode(sheet, texts);
  if (!encoded) return std::unexpected(encoded.error().text());
  return *std::move(encoded);
}

int write_all(const std::filesystem::path& out) {
  for (const IconSpec& icon : all_icons()) {
    const std::filesystem::path path = out / icon.file;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    auto bytes = file_bytes(icon);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (bytes) file << *bytes;
    if (!bytes || !file.flush()) {
      std::fprintf(stderr, "marrowick-icons: cannot write %s: %s\n", path.c_str(),
                   bytes ? "the file cannot be written" : bytes.error().c_str());
      return 1;
    }
  }
  return 0;
}

// The committed icons must be what this program draws: the same pixels and the same text chunks.
int check_all(const std::filesystem::path& dir) {
  int differences = 0;
  for (const IconSpec& icon : all_icons()) {
    const std::filesystem::path path = dir / icon.file;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto expected_bytes = file_bytes(icon);
    if (!expected_bytes) {
      std::fprintf(stderr, "marrowick-icons: cannot draw %s: %s\n", icon.file.c_str(), expected_bytes.error().c_str());
      ++differences;
      continue;
    }
    auto found = tessmap::png::decode(bytes.str(), tessmap::dmi::MAX_ICON_SHEET_BYTES);
    auto expected = tessmap::png::decode(*expected_bytes, tessmap::dmi::MAX_ICON_SHEET_BYTES);
    const bool same = found && expected && found->image == expected->image && found->texts == expected->texts;
    if (!same) {
      std::fprintf(stderr, "%s differs from what marrowick-icons draws\n", path.c_str());
      ++differences;
    }
  }
  return differences == 0 ? 0 : 1;
}

}  // namespace
}  // namespace marrowick_icons

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && !args[0].starts_with("-")) return marrowick_icons::write_all(args[0]);
  if (args.size() == 2 && args[0] == "--check") return marrowick_icons::check_all(args[1]);
  std::fputs("usage: marrowick-icons OUT_DIR\n       marrowick-icons --check DIR\n", stderr);
  return 2;
}
