// The names the mess has gone by; its sign is painted with one of them. Some are kept off the
// sign-painter's list.

/datum/barsign
	var/name = "Nameless"
	/// The sign's state name in icons/obj/barsigns.dmi.
	var/icon = "empty"
	var/hidden = FALSE

/datum/barsign/drowned_gull
	name = "The Drowned Gull"
	icon = "drownedgull"

/datum/barsign/keepers_cup
	name = "The Keeper's Cup"
	icon = "keeperscup"
	hidden = TRUE

/datum/barsign/saltbox
	name = "The Saltbox"
	icon = "saltbox"

/datum/barsign/lantern_rest
	name = "Lantern Rest"
	icon = "lanternrest"
	hidden = FALSE

/// Named, never painted.
/datum/barsign/low_tide
	name = "Low Tide"
