// Furniture and fittings of the works: lockers, shelves, windows, tables, signs and the tube post.

/obj/structure/grille
	name = "grille"
	icon = 'icons/obj/structures.dmi'
	icon_state = "grille"

/obj/structure/window
	name = "window"
	icon = 'icons/obj/smooth_structures/window.dmi'
	icon_state = "window"
	opacity = 0
	smoothing_flags = SMOOTH_CORNERS
	smoothing_groups = list(SMOOTH_GROUP_WINDOW_FULLTILE)
	canSmoothWith = list(SMOOTH_GROUP_WINDOW_FULLTILE, SMOOTH_GROUP_WALLS)

/obj/structure/lattice
	name = "lattice"
	icon = 'icons/obj/smooth_structures/lattice.dmi'
	icon_state = "lattice"
	layer = LAYER_LATTICE
	density = 0

/obj/structure/lattice/catwalk
	name = "catwalk"
	icon_state = "catwalk"

/obj/structure/table
	name = "table"
	icon = 'icons/obj/smooth_structures/table.dmi'
	icon_state = "table"
	smoothing_flags = SMOOTH_CORNERS
	smoothing_groups = list(SMOOTH_GROUP_TABLES)
	canSmoothWith = list(SMOOTH_GROUP_TABLES)

/// Trestles for the quay market: never bolted down, and set out end to end all the same.
/obj/structure/table/trestle
	name = "trestle table"
	can_be_unanchored = TRUE
	anchored = FALSE

/// Drawn above what stands on it (the works' configuration lifts it).
/obj/structure/rug
	name = "rug"
	icon = 'icons/obj/structures.dmi'
	icon_state = "rug"
	layer = LAYER_RUG
	density = 0

/obj/structure/bed
	name = "bunk"
	icon = 'icons/obj/structures.dmi'
	icon_state = "bed"

/obj/structure/bookcase
	name = "bookcase"
	icon = 'icons/obj/library.dmi'
	icon_state = "bookcase"

/obj/structure/tank_dispenser
	name = "tank dispenser"
	icon = 'icons/obj/tank_dispenser.dmi'
	icon_state = "dispenser"
	var/oxygentanks = TANK_DISPENSER_CAPACITY
	/// Lamp oil, the name kept from the supplier's order forms.
	var/plasmatanks = TANK_DISPENSER_CAPACITY

/obj/structure/closet
	name = "locker"
	icon = 'icons/obj/closet.dmi'
	icon_state = "closet"
	var/opened = FALSE
	/// The door's state name stem, when it is not the locker's own.
	var/icon_door = null
	/// The open locker is drawn from icon_door too.
	var/icon_door_override = FALSE
	var/welded = FALSE
	var/secure = FALSE
	var/locked = FALSE
	var/broken = FALSE

/obj/structure/closet/emergency
	name = "emergency locker"
	icon_state = "emergency"
	icon_door = "emerg"
	icon_door_override = TRUE

/obj/structure/closet/secure
	name = "keeper's locker"
	icon_state = "secure"
	secure = TRUE
	locked = TRUE

/// A door of plain boards, the same on every wardrobe.
/obj/structure/closet/wardrobe
	name = "wardrobe"
	icon_state = "wardrobe"
	icon_door = ""

/// Open shelves: no door at all.
/obj/structure/closet/shelves
	name = "shelves"
	icon_state = "shelves"
	icon_door = 0

/obj/structure/sign
	name = "sign"
	icon = 'icons/obj/contraband.dmi'
	density = 0
	layer = LAYER_WALL_MOUNT

/obj/structure/sign/poster
	name = "poster"
	icon_state = "poster1"

/obj/structure/sign/poster/contraband
	name = "smuggler's bill"
	icon_state = "poster2"

/obj/structure/sign/poster/contraband/random
	icon_state = "random_contraband"

/obj/structure/sign/poster/official
	name = "harbour notice"
	icon_state = "poster1_legit"

/obj/structure/sign/poster/official/random
	icon_state = "random_official"

/obj/structure/sign/poster/random
	icon_state = "random_poster"

/// The mess's sign, repainted whenever the crew renames the place.
/obj/structure/sign/barsign
	name = "mess sign"
	icon = 'icons/obj/barsigns.dmi'
	icon_state = "empty"

/obj/structure/transit_tube
	name = "post tube"
	icon = 'icons/obj/atmospherics/pipes/transit_tube.dmi'
	icon_state = "straight"
	layer = LAYER_TUBE

/obj/structure/transit_tube/station
	name = "post station"
	icon_state = "station"

/obj/structure/transit_tube/station/reverse
	name = "terminal post station"
	icon_state = "station_reverse"

/obj/structure/transit_tube/junction
	name = "post tube junction"
	icon_state = "junction"

/obj/structure/transit_tube/junction/flipped
	icon_state = "junction_flipped"

/obj/structure/transit_tube/curved
	name = "post tube bend"
	icon_state = "curved"

/obj/structure/transit_tube/curved/flipped
	icon_state = "curved_flipped"

/obj/structure/transit_tube/diagonal
	name = "slanted post tube"
	icon_state = "diagonal"

/// Floats that mark the quay's mooring line. They drift apart on every tide, so they never join.
/atom/movable/mooring_float
	name = "mooring float"
	icon = 'icons/obj/smooth_structures/mooring_float.dmi'
	icon_state = "float"
	layer = OBJ_LAYER
	smoothing_flags = SMOOTH_CORNERS
	smoothing_groups = list(SMOOTH_GROUP_FLOATS)
	canSmoothWith = list(SMOOTH_GROUP_FLOATS)
	can_be_unanchored = TRUE
	anchored = FALSE
