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

void print_load_failure(std::string_view path, const Error& error) {
  support::write_stderr("Failed to load " + std::string(path) + ":\n" + error.text() + "\n");
}

}  // namespace tessmap
