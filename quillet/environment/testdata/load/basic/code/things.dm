/obj/thing
	name = "thing"
	layer = OBJ_LAYER + 0.1
	var/speed = SPEED
	var/fast = DOUBLE(SPEED)
	var/const/limit = 10
	var/list/parts = list("a", "b" = 2)
	var/colour = rgb(255, 128, 0)
	var/other = /obj/thing/small
	var/late

/obj/thing/small
	name = "small thing"
	speed = 1
	late = limit * 2

/datum/special
	parent_type = /obj/thing

/datum/special/child
	var/from_parent = 1

#if SPEED > 3
/obj/thing/var/gear = "high"
#else
/obj/thing/var/gear = "low"
#endif
