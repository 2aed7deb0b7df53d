// Boats are written with braces, the way part of the town's code was.
/obj/structure/boat {
	name = "rowing boat";
	icon = 'icons/boats.dmi';
	icon_state = "rowboat";
	density = 1;
	var/oars = 2;
	var/list/crew = list();

	proc/launch(mob/user) {
		if(user.weight > 3) {
			return FALSE;
		}
		crew += user;
		return TRUE;
	}
}

/obj/structure/boat/skiff {
	name = "skiff";
	icon_state = "skiff";
	oars = 0;
	var/sail_colour = COLOUR_SEAFOAM;
}
