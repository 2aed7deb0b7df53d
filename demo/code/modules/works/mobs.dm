/mob/living
	name = "works hand"
	icon = 'icons/mob/works.dmi'
	icon_state = "engineer"

/mob/living/engineer
	name = "works engineer"
	var/shift = "day"

/mob/living/engineer/night
	shift = "night"
	icon_state = "engineer_night"
