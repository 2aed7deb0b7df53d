/atom
	var/tide_sensitive = FALSE
	/// How much light the atom gives off, in tiles.
	var/light_range = 0
	var/light_colour = null

/atom/proc/update_icon()
	return

/atom/movable
	var/weight = 1

/atom/movable/proc/drift(direction = SOUTH)
	if(!tide_sensitive)
		return FALSE
	step(src, direction)
	return TRUE
