// Consoles, doors, alarms, vending machines and the ballast engine of the annexe.

/obj/machinery/computer
	name = "console"
	icon = 'icons/obj/computer.dmi'
	icon_state = "computer"
	var/icon_screen = "generic"
	var/icon_keyboard = "generic_key"

/obj/machinery/computer/tide_monitor
	name = "tide monitor"
	icon_screen = "tides"
	icon_keyboard = "tech_key"

/obj/machinery/computer/lamp_control
	name = "lamp control"
	icon_screen = "lamp"

/// Its screen went dark years ago; only the keys still light.
/obj/machinery/computer/dead_console
	name = "dead console"
	icon_screen = 0

/obj/machinery/door
	name = "door"
	opacity = 1

/obj/machinery/door/airlock
	name = "airlock"
	icon = 'icons/obj/doors/airlock.dmi'
	icon_state = "closed"
	smoothing_groups = list(SMOOTH_GROUP_AIRLOCK)
	var/glass = FALSE
	/// Where the glass panel of a glass airlock is drawn from.
	var/overlays_file = 'icons/obj/doors/airlock_overlays.dmi'

/obj/machinery/door/airlock/glass
	name = "glass airlock"
	glass = TRUE
	opacity = 0

/// A glass airlock still waiting for its panel.
/obj/machinery/door/airlock/glass/unglazed
	name = "unglazed airlock"
	overlays_file = null

/obj/machinery/firealarm
	name = "fire alarm"
	icon = 'icons/obj/monitors.dmi'
	icon_state = "firealarm"
	layer = LAYER_WALL_MOUNT
	density = 0

/obj/machinery/vending
	name = "vending machine"
	icon = 'icons/obj/vending.dmi'
	icon_state = "generic"

/obj/machinery/vending/snack
	name = "Gull's Pantry"
	icon_state = "snack"

/// Stocked with whichever pantry the supplier sent this month.
/obj/machinery/vending/snack/random
	icon_state = "random_snack"

/obj/machinery/vending/snack/blue
	icon_state = "snack_blue"

/obj/machinery/vending/snack/orange
	icon_state = "snack_orange"

/obj/machinery/vending/cola
	name = "Brine-Cola"
	icon_state = "cola"

/obj/machinery/vending/cola/random
	icon_state = "random_cola"

/obj/machinery/vending/cola/red
	icon_state = "cola_red"

/obj/machinery/gravity_generator
	name = "ballast engine"
	icon = 'icons/obj/machines/gravity_generator.dmi'

/// The engine's base, the middle of its lowest row; the other eight parts stand around and above it.
/obj/machinery/gravity_generator/main
	icon_state = "on_8"

/obj/machinery/gravity_generator/part
	icon_state = "on_1"
	plane = PLANE_MACHINE_TOPS
	layer = OBJ_LAYER + 0.1
