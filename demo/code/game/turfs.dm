/turf
	icon = 'icons/turfs.dmi'
	var/walkable = TRUE

/turf/floor
	name = "floor"
	icon_state = "planks"

/turf/floor/cobble
	name = "cobblestones"
	icon_state = "cobble"

/turf/floor/planks
	name = "pier planks"
	icon_state = "planks"
	dir = EAST

/turf/floor/sand
	name = "sand"
	icon_state = "sand"

/turf/wall
	name = "stone wall"
	icon_state = "wall"
	density = 1
	opacity = 1
	walkable = FALSE

/turf/wall/brick
	name = "brick wall"
	icon_state = "brick"
	color = COLOUR_RUST

/turf/water
	name = "harbour water"
	icon_state = "water"
	layer = LAYER_WATER
	plane = PLANE_WATER
	walkable = FALSE
	tide_sensitive = TRUE
	color = COLOUR_HARBOUR_BLUE

/turf/water/deep
	name = "deep water"
	icon_state = "deep"
	alpha = 230
