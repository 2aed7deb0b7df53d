/obj/thing
	var/value = 1

/obj/thing/proc/fine()
	return value

/obj/thing/proc/warns_then_fails()
	var/tmp/final/x = 1
	var/Vantrel_private/y as num
	switch(x)
		if()
			x = 2
	for(var/k = 1, v in L)
		f(k, v)

/obj/thing/proc/bad_set()
	set name

/obj/thing/proc/bad_do()
	do x while(y)

/obj/thing/proc/stray()
	return ]

/obj/thing/proc/also_fine()
	for(var/i in 1 to value)
		value += i

/obj/thing/after
	value = 2
