#pragma once

// `render-many`: renders what a JSON request on standard input asks for, and answers in JSON.

#include <optional>

#include "tessmap-cli/render_many_request.hpp"
#include "tessmap-cli/subcommand.hpp"

namespace tessmap {

/// `render-many` takes no arguments: everything comes in its request on standard input.
struct RenderManyOptions {
  /// The request, read before the environment loads.
  std::optional<RenderManyCommand> request{};

  friend bool operator==(const RenderManyOptions&, const RenderManyOptions&) = default;
};

/// Declares `render-many` on its subcommand: there is nothing to declare.
void declare_render_many(CLI::App& sub, RenderManyOptions& into);

/// Reads the request from standard input into the options. A request that cannot be read or is
/// bad stops the run, before the environment loads.
CommandResult read_render_many_request(RenderManyOptions& options);

/// Renders every rectangle the request names on the pool (always, whatever --jobs says), the
/// environment loaded, and prints one JSON answer naming the files written, in request order.
CommandResult render_many(const RenderManyOptions& options, Context& ctx);

/// The maps a `render-many` run reads, in request order.
std::vector<std::string_view> render_many_maps(const RenderManyOptions& options);

}  // namespace tessmap
