// The old works on the headland's top, built before the annexe and still written in the old
// smoothing code: `smooth` instead of smoothing_flags, canSmoothWith naming type paths as text.
// Each sets smoothing_flags to 0 so that the current code leaves it as it was drawn.

/turf/closed/wall/old
	name = "old works wall"
	icon = 'icons/turf/walls/old_wall.dmi'
	icon_state = "old"
	base_icon_state = null
	smoothing_flags = 0
	smoothing_groups = null
	smooth = LEGACY_SMOOTH_MORE
	canSmoothWith = list("/turf/closed/wall/old", "/obj/structure/window/old", "/obj/machinery/door/airlock")

/turf/closed/wall/old/reinforced
	name = "old reinforced wall"
	icon = 'icons/turf/walls/old_rwall.dmi'
	icon_state = "old_r"

/// The old works' corners, cut to the sky.
/turf/closed/wall/old/diagonal
	smooth = LEGACY_SMOOTH_MORE | LEGACY_SMOOTH_DIAGONAL

/// Joins the old walls it names, but none of the kinds made from them.
/obj/structure/window/old
	name = "old window"
	icon = 'icons/obj/smooth_structures/old_window.dmi'
	icon_state = "old_window"
	smoothing_flags = 0
	smoothing_groups = null
	smooth = LEGACY_SMOOTH_TRUE
	canSmoothWith = list("/obj/structure/window/old", "/turf/closed/wall/old")

/// Its canSmoothWith was written as a path, not as text, and so it has never joined anything.
/obj/structure/table/old
	name = "old bench"
	icon = 'icons/obj/smooth_structures/old_table.dmi'
	icon_state = "old_table"
	smoothing_flags = 0
	smoothing_groups = null
	smooth = LEGACY_SMOOTH_TRUE
	canSmoothWith = list(/obj/structure/table/old)

/// The headland's crown: joins only its own kind, and the edge of the map.
/turf/closed/mineral/old
	name = "weathered rock"
	icon_state = "old_rock"
	smooth_icon = 'icons/turf/old_smoothrocks.dmi'
	base_icon_state = null
	smoothing_flags = 0
	smoothing_groups = null
	canSmoothWith = null
	smooth = LEGACY_SMOOTH_TRUE | LEGACY_SMOOTH_BORDER
