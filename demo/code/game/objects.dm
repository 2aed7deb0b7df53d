/obj
	icon = 'icons/objects.dmi'
	layer = OBJ_LAYER

/obj/structure
	density = 1

/obj/structure/crate
	name = "cargo crate"
	icon_state = "crate"
	var/list/contents_manifest = list("rope", "salt", "nets")
	var/capacity = MAX_CARGO

/obj/structure/crate/fish
	name = "fish crate"
	icon_state = "crate_fish"
	contents_manifest = list("herring" = 6, "cod" = 2)

/obj/structure/barrel
	name = "barrel"
	icon_state = "barrel"
	pixel_y = 4
	layer = LAYER_BELOW_OBJ

/obj/structure/bollard
	name = "bollard"
	icon_state = "bollard"
	pixel_x = -HALF_TILE / 2

/obj/structure/lamp_post
	name = "lamp post"
	icon = 'icons/lamp.dmi'
	icon_state = "lamp"
	light_range = 4
	light_colour = COLOUR_LANTERN
	layer = LAYER_ABOVE_MOB

/obj/item
	density = 0
	var/value = 1

/obj/item/lantern
	name = "lantern"
	desc = "A brass lantern with a stubborn wick."
	icon_state = "lantern"
	light_colour = COLOUR_LANTERN
	value = 15
	var/lit = FALSE

/obj/item/lantern/update_icon()
	icon_state = lit ? "lantern_lit" : "lantern"

/obj/item/lantern/proc/toggle()
	lit = !lit
	light_range = lit ? 3 : 0
	update_icon()

/obj/item/coin
	name = "coin"
	icon_state = "coin"
	value = 1 << 2
	var/const/minted = 1712

/obj/effect
	icon = 'icons/effects.dmi'
	mouse_opacity = 0

/obj/effect/decal/puddle
	name = "puddle"
	icon_state = "puddle"
	layer = LAYER_FLOOR_DECAL
	alpha = 160

/obj/effect/landmark/start
	name = "start"
	icon_state = "x"
	invisibility = 101
