// The ground of the works and of the Tidewatch annexe. "Space" is the night sky seen from the
// lighthouse gallery: the works' maps leave it out of their pictures.

/turf/open
	name = "open ground"
	plane = PLANE_FLOOR

/turf/open/space
	name = "night sky"
	icon = 'icons/turf/space.dmi'
	icon_state = "space"
	walkable = FALSE

/turf/open/space/basic
	name = "clear night sky"

/// Left as it was when the map is loaded into a bigger one.
/turf/template_noop
	name = "unchanged ground"
	icon = 'icons/turf/space.dmi'
	icon_state = "template_noop"

/// The glass roof of the lantern room: drawn from the night sky's icon, but no sky itself.
/turf/open/transparent/gallery_glass
	name = "gallery glass"
	icon = 'icons/turf/space.dmi'
	icon_state = "gallery_glass"

/turf/open/floor
	name = "floor"
	icon = 'icons/turf/floors.dmi'
	icon_state = "floor"
	var/broken = FALSE
	var/burnt = FALSE

/turf/open/floor/iron
	name = "iron floor"

/turf/open/floor/iron/dark
	name = "dark iron floor"
	icon_state = "dark"

/turf/open/floor/plating
	name = "plating"
	icon_state = "plating"

/turf/open/floor/carpet
	name = "carpet"
	icon = 'icons/turf/floors/carpet.dmi'
	icon_state = "carpet-255"
	base_icon_state = "carpet"
	smoothing_flags = SMOOTH_BITMASK
	smoothing_groups = list(SMOOTH_GROUP_CARPET)
	canSmoothWith = list(SMOOTH_GROUP_CARPET)

/turf/open/misc/sand
	name = "sand"
	icon = 'icons/turf/floors.dmi'
	icon_state = "sand"

/turf/open/misc/shingle
	name = "shingle"
	icon = 'icons/turf/floors.dmi'
	icon_state = "shingle"

/turf/open/water/harbour
	name = "harbour water"
	icon = 'icons/turf/floors.dmi'
	icon_state = "water"
	walkable = FALSE

/turf/closed
	name = "wall"
	density = 1
	opacity = 1
	walkable = FALSE

/turf/closed/wall
	name = "annexe wall"
	icon = 'icons/turf/walls/wall.dmi'
	icon_state = "wall-0"
	base_icon_state = "wall"
	smoothing_flags = SMOOTH_BITMASK
	smoothing_groups = list(SMOOTH_GROUP_WALLS)
	canSmoothWith = list(SMOOTH_GROUP_WALLS, SMOOTH_GROUP_WINDOW_FULLTILE, SMOOTH_GROUP_AIRLOCK)
	/// What shows through the cut corner of a diagonal wall, when not the floor beside it.
	var/list/fixed_underlay = null

/// The riveted hull of the Tidewatch annexe, cut diagonally where it turns.
/turf/closed/wall/hull
	name = "annexe hull"
	icon = 'icons/turf/walls/hull.dmi'
	icon_state = "hull-0"
	base_icon_state = "hull"
	smoothing_flags = SMOOTH_BITMASK | SMOOTH_DIAGONAL_CORNERS
	smoothing_groups = list(SMOOTH_GROUP_HULL)
	canSmoothWith = list(SMOOTH_GROUP_HULL, SMOOTH_GROUP_AIRLOCK)

/// The hull where it faces the night sky: its cut corners show the sky, whatever lies beside.
/turf/closed/wall/hull/exterior
	name = "outer hull"
	fixed_underlay = list("space" = 1)

/// The harbour wall: dressed stone in corner pieces, its ends cut to the water.
/turf/closed/wall/seawall
	name = "seawall"
	icon = 'icons/turf/walls/seawall.dmi'
	icon_state = "seawall"
	smoothing_flags = SMOOTH_CORNERS | SMOOTH_DIAGONAL_CORNERS
	smoothing_groups = list(SMOOTH_GROUP_SEAWALL)
	canSmoothWith = list(SMOOTH_GROUP_SEAWALL)

/turf/closed/indestructible/fakeglass
	name = "window"
	desc = "It will not open, and it will not break."
	icon = 'icons/turf/walls/fakeglass.dmi'
	icon_state = "fakeglass"
	opacity = 0
	smoothing_groups = list(SMOOTH_GROUP_WINDOW_FULLTILE)

/// The headland rock the works are cut into. It goes on past the edge of every map.
/turf/closed/mineral
	name = "rock"
	icon = 'icons/turf/mining.dmi'
	icon_state = "rock"
	smooth_icon = 'icons/turf/smoothrocks.dmi'
	base_icon_state = "rock"
	smoothing_flags = SMOOTH_BITMASK | SMOOTH_BORDER
	smoothing_groups = list(SMOOTH_GROUP_MINERAL)
	canSmoothWith = list(SMOOTH_GROUP_MINERAL)
