// Markers the mappers of the works leave: spawners that become the real things when the works
// open, helpers that set up what stands beside them, and the beacons nobody is meant to see.

/obj/effect/spawner
	name = "spawner"
	icon = 'icons/obj/spawners.dmi'
	icon_state = "spawner"

/// Becomes every structure its spawn_list names, in order.
/obj/effect/spawner/structure
	var/list/spawn_list = null

/obj/effect/spawner/structure/window
	name = "window spawner"
	icon_state = "window_spawner"
	spawn_list = list("/obj/structure/grille", /obj/structure/window)

/// The old works' window marker, kept as it was; nothing replaces it.
/obj/effect/spawner/window
	name = "old window marker"
	icon_state = "window_marker"

/obj/effect/spawner/window/reinforced
	icon_state = "window_marker_reinforced"

/// A seasonal tree for the mess, put up only in midwinter.
/obj/effect/spawner/xmastree
	name = "midwinter tree"
	icon_state = "xmastree"

/// Draws lootcount things from loot, each as often as its weight says.
/obj/effect/spawner/lootdrop
	name = "loot spawner"
	icon_state = "lootdrop"
	var/list/loot = null
	var/lootcount = 1
	/// Whether a thing may come up twice.
	var/lootdoubles = TRUE

/obj/effect/spawner/lootdrop/lost_and_found
	name = "lost and found"
	lootcount = 3
	lootdoubles = FALSE
	loot = list(
		/obj/item/lantern = 2,
		/obj/item/coin = 3,
		/obj/item/tape/random = 1,
		/obj/item/relic = 0,
		"/obj/item/coin" = 1,
	)

/obj/effect/spawner/lootdrop/purse
	name = "dropped purse"
	icon_state = "lootdrop_purse"
	lootcount = 4
	loot = list(/obj/item/coin)

/obj/effect/mapping_helpers
	name = "mapping helper"
	icon = 'icons/effects/mapping_helpers.dmi'
	icon_state = "helper"
	layer = LAYER_WALL_MOUNT + 0.1

/obj/effect/mapping_helpers/airlock/locked
	name = "airlock lock helper"
	icon_state = "airlock_locked"

/obj/effect/mapping_helpers/dock_marker
	name = "dock marker"
	icon_state = "dock_marker"

/obj/effect/landmark/works_arrival
	name = "works arrival"
	icon = 'icons/effects/mapping_helpers.dmi'
	icon_state = "landmark"

/// Where the lighthouse beam is aimed from; no one in the works sees it.
/obj/effect/beam_anchor
	name = "beam anchor"
	icon = 'icons/effects/mapping_helpers.dmi'
	icon_state = "beam_anchor"
	invisibility = 101

/// Faint enough that only a lookout sees it, but seen.
/obj/effect/glimmer
	name = "glimmer"
	icon = 'icons/effects/mapping_helpers.dmi'
	icon_state = "glimmer"
	invisibility = 60

/obj/effect/glimmer/written
	invisibility = "61"
