// The power station: cables on three layers, the accumulators and the wall-mounted area controllers.

/obj/machinery
	name = "machine"
	density = 1

/obj/structure/cable
	name = "power cable"
	icon = 'icons/obj/power_cond/cables.dmi'
	icon_state = "l2-1-2"
	layer = LAYER_WIRE
	density = 0
	/// Cables join only cables of their own layer; a cable that names none lies on the middle one.
	var/cable_layer = null

/obj/structure/cable/layer1
	icon_state = "l1-1-2"
	cable_layer = CABLE_LAYER_1

/obj/structure/cable/layer2
	cable_layer = CABLE_LAYER_2

/obj/structure/cable/layer3
	icon_state = "l3-1-2"
	cable_layer = CABLE_LAYER_3

/// Carries a cable over the others where the layers cross.
/obj/structure/cable_bridge
	name = "cable bridge"
	icon = 'icons/obj/power_cond/cables.dmi'
	icon_state = "cable_bridge"
	layer = LAYER_WIRE + 0.01
	density = 0

/obj/machinery/power
	name = "power machine"
	icon = 'icons/obj/power.dmi'

/// Where a cable meets a machine; it is wired from the side it faces.
/obj/machinery/power/terminal
	name = "terminal"
	icon_state = "term"
	layer = LAYER_TERMINAL
	density = 0

/// The works' accumulators, charged from the tide mill by day.
/obj/machinery/power/smes
	name = "accumulator"
	icon_state = "smes"

/// An area's power controller, hung on the wall it faces.
/obj/machinery/power/apc
	name = "area power controller"
	icon_state = "apc0"
	layer = LAYER_WALL_MOUNT
	density = 0

/obj/machinery/power/solar_control
	name = "mirror array control"
	icon = 'icons/obj/computer.dmi'
	icon_state = "computer"
	var/icon_screen = "solar"
	var/icon_keyboard = "power_key"
