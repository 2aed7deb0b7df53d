#include "tessmap-cli/commands.hpp"

#include <algorithm>
#include <variant>

namespace tessmap {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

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

}  // namespace tessmap
