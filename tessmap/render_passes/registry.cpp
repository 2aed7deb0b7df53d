/*
 * Holds the one table that pairs each render pass's name and help text with a function that builds
 * the pass and a boolean flag. The table is built at compile time and is visible outside only
 * through a read-only span. Code that walks the span can read names and texts without constructing
 * anything, and calls a row's function when it wants that pass.
 */
#include <array>
#include <memory>
#include <span>

#include "tessmap/render_pass.hpp"
#include "tessmap/render_passes/cables.hpp"
#include "tessmap/render_passes/fancy_layers.hpp"
#include "tessmap/render_passes/filters.hpp"
#include "tessmap/render_passes/overlays.hpp"
#include "tessmap/render_passes/pretty.hpp"
#include "tessmap/render_passes/random.hpp"
#include "tessmap/render_passes/smoothing_2016.hpp"
#include "tessmap/render_passes/smoothing_2020.hpp"
#include "tessmap/render_passes/transit_tubes.hpp"

namespace tessmap::render_passes {

namespace {

// Each instantiation has the same signature, so rows for unrelated pass classes fit the same
// field. The class must derive from RenderPass and be constructible without arguments.
template <class Pass>
std::unique_ptr<RenderPass> create() {
  // Every call makes a new object that the caller owns, so two uses of one row share no pass
  // state.
  return std::make_unique<Pass>();
}

// The names and help texts are what `list-passes` prints and what users type: change none.
constexpr auto ROWS = std::to_array<RenderPassEntry>({
    {"hide-space", "Do not render space tiles, instead leaving transparency.", create<HideSpace>, true},
    {"hide-areas", "Do not render area icons.", create<HideAreas>, true},
    {"hide-invisible", "Do not render invisible or ephemeral objects such as mapping helpers.", create<HideInvisible>,
     true},
    {"random", "Replace random spawners with one of their possibilities.", create<Random>, true},
    {"pretty", "Add the minor cosmetic overlays for various objects.", create<Pretty>, true},
    {"spawners", "Replace object spawners with their spawned objects.", create<Spawners>, true},
    {"overlays", "Add overlays and underlays to atoms which usually have them.", create<Overlays>, true},
    {"transit-tube", "Add overlays to connect transit tubes together.", create<TransitTube>, true},
    {"gravity-gen", "Expand the gravity generator to the full structure.", create<GravityGen>, true},
    {"only-powernet", "Render only power cables.", create<OnlyPowernet>, false},
    {"only-pipenet", "Render only atmospheric pipes.", create<OnlyPipenet>, false},
    {"fancy-layers", "Layer atoms according to in-game rules.", create<FancyLayers>, true},
    {"icon-smoothing-2016", "Emulate the icon smoothing subsystem (Orinwe, 2016).", create<IconSmoothing2016>, false},
    {"icon-smoothing", "Emulate the icon smoothing subsystem (Tamsik, 2020).", create<IconSmoothing2020>, true},
    {"smart-cables", "Handle smart cable layout.", create<SmartCables>, true},
    {"only-wires-and-pipes", "Renders only power cables and atmospheric pipes.", create<OnlyWiresAndPipes>, false},
    {"nanomaps", "Renders only turfs, windows, and grilles - used for NanoMaps.", create<NanoMaps>, false},
});

}  // namespace

// The span points into ROWS, whose static storage keeps it valid for the whole run. Being
// constinit, it is set before any dynamic initialisation, so static initialisers elsewhere may
// read it.
constinit const std::span<const RenderPassEntry> RENDER_PASS_TABLE{ROWS};

}  // namespace tessmap::render_passes
