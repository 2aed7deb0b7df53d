// How the town's folk and things behave. Procs only: the types, with their looks, are declared in
// the files beside this one and in modules/.

/mob/villager/proc/greet(mob/other)
	if(!other || other == src)
		return
	var/line = pick(greetings)
	if(mood == "loud")
		line = uppertext(line)
	else if(mood == "calm" && prob(25))
		line = "[line] Fine weather for it."
	else if(istype(other, /mob/gull))
		line = "Shoo!"
	other << "[name] says, \"[line]\""

/mob/villager/fishmonger/proc/haggle(mob/villager/buyer, offer)
	var/datum/price_list/prices = new
	var/asking = prices.price_of("herring")
	switch(offer)
		if(null, 0)
			buyer << "Nothing for nothing."
			return FALSE
		if(1 to 3)
			mood = "loud"
			buyer << "[offer] coins? For herring?"
			return FALSE
		else
			if(offer >= asking * 2)
				mood = "calm"
	for(var/i = 1 to offer)
		new /obj/item/coin(loc)
	return TRUE

/mob/villager/keeper/verb/trim_wicks()
	set name = "Trim Wicks"
	set category = "Lighthouse"
	for(var/obj/item/lantern/L in range(5, src))
		if(L.lit)
			continue
		L.toggle()
	spawn(50)
		for(var/obj/structure/lamp_post/P in view(src))
			P.light_range = P.light_range < 4 ? 4 : 2

/mob/gull/proc/forage()
	var/tries = 0
	while(hunger > 20 && tries++ < 5)
		var/obj/structure/crate/fish/C = locate() in view(2, src)
		if(!C)
			step_rand(src)
			continue
		for(var/kind, count in C.contents_manifest)
			if(count <= 0)
				continue
			C.contents_manifest[kind] = count - 1
			hunger = max(0, hunger - 30)
			break
	if(hunger > 50)
		squawk()

/obj/structure/crate/proc/unload(mob/user)
	if(!length(contents_manifest))
		user << "[src] is empty."
		return 0
	var/unloaded = 0
	for(var/item in contents_manifest)
		unloaded += contents_manifest[item] || 1
	try
		capacity = max(0, capacity - unloaded)
		if(capacity == 0)
			throw EXCEPTION("crate emptied")
	catch(var/exception/E)
		world.log << "[src]: [E.name]"
	user << ("You unload [unloaded] things from [src]" + \
		(unloaded > 5 ? ", slowly." : "."))
	return unloaded

/obj/item/lantern/verb/light()
	set name = "Light Lantern"
	set category = "Object"
	set src in usr
	if(!lit)
		toggle()
	var/waited = 0
	do
		sleep(10)
		waited++
	while(lit && light_range < 3 && waited < 10)
