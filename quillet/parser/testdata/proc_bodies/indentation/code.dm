#define DAMAGE_CAP 100
#define CLAMP(x, lo, hi) min(max((x), (lo)), (hi))

/mob/living
	var/health = 100
	var/list/wounds = list()

/mob/living/proc/take_damage(amount, damage_type = "brute", obj/item/source)
	if(amount <= 0)
		return 0
	else if(damage_type == "burn" && fire_resistant)
		amount *= 0.5
	else if(damage_type == "toxin")
		if(!(src in poisoned))
			poisoned += src
		amount = CLAMP(amount, 1, DAMAGE_CAP / 2)
	else
		amount = CLAMP(amount, 0, DAMAGE_CAP)
	health -= amount
	for(var/datum/wound/W in wounds)
		W.worsen(amount / length(wounds))
	for(var/i = 1 to 3)
		wounds += new /datum/wound(src, i)
	for(var/key, value in wounds)
		world.log << "[key] = [value]"
	switch(health)
		if(-INFINITY to 0)
			die()
		if(1 to 25, 26)
			to_chat(src, "<span class='danger'>You are badly hurt!</span>")
		else
			update_health_hud()
	spawn(20)
		if(health > 0)
			regenerate(\
				amount / 4)
	return amount

/mob/living/verb/rest()
	set name = "Rest"
	set category = "IC"
	set src = usr
	var/turns = 0
	while(resting && turns < 10)
		turns++
		sleep(10)
	do
		turns--
	while(turns > 0)
	try
		var/obj/structure/bed/B = locate() in loc
		B.buckle(src)
	catch(var/exception/E)
		world.log << "[E.name]: [E.desc]"
	searching:
		for(var/obj/O in view(1, src))
			if(istype(O, /obj/structure/bed))
				break searching
	var/message = (resting \
		? "[src] lies down." \
		: "[src] gets up.")
	visible_message(message,
		"You rest.")
