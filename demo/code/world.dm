/world
	name = "Marrowick"
	fps = 20
	icon_size = TILE_SIZE
	view = "15x15"
	turf = /turf/floor/cobble
	area = /area/marrowick/outdoors
	mob = /mob/villager

/world/New()
	..()
	log_startup("Marrowick [DEMO_BUILD] build starting")

/proc/log_startup(message)
	world.log << message
