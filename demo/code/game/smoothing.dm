// What every atom may say about joining its neighbours; the smoothing code of the works reads
// these, the renderer's smoothing passes read the same vars.
/atom
	/// SMOOTH_* bits of the current code; 0 does not smooth.
	var/smoothing_flags = 0
	/// The SMOOTH_GROUP_* this atom is one of.
	var/list/smoothing_groups = null
	/// The groups it joins; for the old code, the type paths as text. Null joins its own type.
	var/list/canSmoothWith = null
	/// The state names of a bitmask atom are this, "-" and the sum of its joined neighbours.
	var/base_icon_state = null
	/// The icon the smoothed pieces come from, when it is not the atom's own.
	var/smooth_icon = null
	/// LEGACY_SMOOTH_* bits of the old works' code.
	var/smooth = LEGACY_SMOOTH_FALSE

/atom/movable
	/// Bolted down. Loose things do not join anything.
	var/anchored = TRUE
	var/can_be_unanchored = FALSE
