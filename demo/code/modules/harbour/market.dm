/datum/price_list
	var/list/prices = list(
		"herring" = 2,
		"cod" = 5,
		"eel" = PERCENT(250),
	)
	var/opening_hour = 6
	var/closing_hour = 6 + 10

/datum/price_list/proc/price_of(item)
	return prices[item] || 0

/obj/structure/stall
	name = "market stall"
	icon = 'icons/market.dmi'
	icon_state = "stall"
	var/datum/price_list/price_list = /datum/price_list
	var/awning = STRINGIFY(striped)

/obj/structure/stall/fish
	name = "fish stall"
	icon_state = "stall_fish"
	awning = "blue"
