// The air plant, the drains and the floor beacons of the annexe; most of it runs under the floor.

/obj/machinery/atmospherics
	name = "air plant"
	icon = 'icons/obj/atmospherics/pipes/simple.dmi'
	layer = LAYER_PIPE
	density = 0

/obj/machinery/atmospherics/pipe
	name = "pipe"
	icon_state = "pipe"

/obj/machinery/atmospherics/pipe/simple

/obj/machinery/atmospherics/pipe/simple/supply/hidden
	name = "air supply pipe"
	color = "#3050e0"

/// Runs over the floor, not under it.
/obj/machinery/atmospherics/pipe/simple/scrubbers/visible
	name = "scrubber pipe"
	color = "#e03030"

/obj/machinery/atmospherics/components/unary
	icon = 'icons/obj/atmospherics/components/unary_devices.dmi'
	layer = LAYER_VENT

/obj/machinery/atmospherics/components/unary/vent_pump
	name = "air vent"
	icon_state = "vent_map-1"

/obj/machinery/atmospherics/components/unary/vent_pump/on
	icon_state = "vent_map_on-2"

/obj/machinery/atmospherics/components/unary/vent_pump/siphon
	icon_state = "vent_map_siphon_on-4"

/// A vent on the fifth pipe layer, which the works' map states do not draw apart from the floor.
/obj/machinery/atmospherics/components/unary/vent_pump/on/layer5
	icon_state = "vent_map_on-5"

/obj/machinery/atmospherics/components/unary/vent_scrubber
	name = "air scrubber"
	icon_state = "scrub_map_on-3"

/obj/structure/disposalpipe
	name = "drain pipe"
	icon = 'icons/obj/pipes/disposal.dmi'
	icon_state = "pipe"
	layer = LAYER_DISPOSAL_PIPE
	density = 0

/obj/structure/disposalpipe/segment

/obj/structure/disposalpipe/trunk
	icon_state = "trunk"

/// Tells the works' carts where they are.
/obj/machinery/navbeacon
	name = "floor beacon"
	icon = 'icons/obj/machines/navbeacon.dmi'
	icon_state = "navbeacon0-f"
	layer = LAYER_TERMINAL
	density = 0

/obj/effect/turf_decal
	name = "floor paint"
	icon = 'icons/turf/decals.dmi'
	layer = LAYER_DECAL

/obj/effect/turf_decal/stripes/line
	name = "warning stripes"
	icon_state = "warningline"

/obj/effect/turf_decal/tile/blue
	name = "blue tile paint"
	icon_state = "tile_corner"
	color = "#52b4e9"

/obj/effect/turf_decal/delivery
	name = "loading bay paint"
	icon_state = "delivery"
