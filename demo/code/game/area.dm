/area/marrowick
	name = "Marrowick"
	icon = 'icons/areas.dmi'
	icon_state = "town"
	layer = AREA_LAYER
	luminosity = 1

/area/marrowick/outdoors
	name = "Marrowick streets"
	icon_state = "streets"

/area/marrowick/harbour
	name = "Marrowick harbour"
	icon_state = "harbour"
	tide_sensitive = TRUE

/area/marrowick/market
	name = "Fish market"
	icon_state = "market"

/area/marrowick/lighthouse
	name = "Lighthouse"
	icon_state = "lighthouse"
	luminosity = 0
