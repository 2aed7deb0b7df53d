/mob
	icon = 'icons/mobs.dmi'
	layer = MOB_LAYER
	var/mood = "calm"

/mob/villager
	name = "villager"
	icon_state = "villager"
	dir = SOUTH
	var/list/greetings = list("Morning.", "Mind the nets.", "Tide's turning.")

/mob/villager/fishmonger
	name = "fishmonger"
	icon_state = "fishmonger"
	mood = "loud"

/mob/villager/keeper
	name = "lighthouse keeper"
	icon_state = "keeper"
	dir = WEST

/mob/gull
	name = "gull"
	icon_state = "gull"
	pixel_y = 8
	layer = LAYER_ABOVE_MOB
	var/hunger = 100

/mob/gull/proc/squawk()
	for(var/mob/villager/V in view(3, src))
		V << "The gull shrieks at you."
