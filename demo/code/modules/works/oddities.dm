// Odd things kept in the works' lumber room, each drawn in its own odd way: a lamp with no picture
// at all, a picture painted before the works had icon sheets, a stained-glass pane in a palette,
// a water tower two tiles tall, weathervanes that point eight ways or four.

/obj/structure/oddity
	name = "oddity"
	icon = 'icons/oddities/tall.dmi'
	icon_state = "tower"

/// Never given a picture.
/obj/structure/oddity/fog_lamp
	name = "fog lamp"
	icon = null

/// Painted as one picture, with nothing saying how to cut it into states.
/obj/structure/oddity/old_painting
	name = "old painting"
	icon = 'icons/oddities/painting.dmi'
	icon_state = "painting"

/obj/structure/oddity/stained_glass
	name = "stained glass"
	icon = 'icons/oddities/stained_glass.dmi'
	icon_state = "pane"

/obj/structure/oddity/water_tower
	name = "water tower"

/obj/structure/oddity/weathervane
	name = "weathervane"
	icon = 'icons/oddities/vanes.dmi'
	icon_state = "rose"

/// Made for the four winds only.
/obj/structure/oddity/weathervane/four_winds
	icon_state = "arrow"

/// Its picture was lost with the old stores.
/obj/structure/oddity/lost_crate
	name = "crate from the old stores"
	icon = 'icons/oddities/lost.dmi'
	icon_state = "crate"

/// Spawners the mappers never finished.
/obj/effect/spawner/structure/unfinished
	name = "unfinished spawner"

/obj/effect/spawner/structure/unfinished/nothing
	spawn_list = list()

/obj/effect/spawner/structure/unfinished/misnamed
	spawn_list = list("/obj/structure/window/stained", /obj/structure/grille)

/obj/effect/spawner/lootdrop/empty_purse
	name = "empty purse"
	loot = list(/obj/item/coin = 0, /obj/item/lantern = 0)

/obj/effect/spawner/lootdrop/bottomless_purse
	name = "bottomless purse"
	lootcount = 1000000000
	loot = list(/obj/item/coin)
