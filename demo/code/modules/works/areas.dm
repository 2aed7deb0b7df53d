// The works on the headland: the power station, the Tidewatch annexe and the old works above them.

/area/station
	name = "Tidewatch annexe"
	icon = 'icons/area/works.dmi'
	icon_state = "station"

/area/station/power
	name = "Power station"
	icon_state = "power"

/area/station/control
	name = "Lamp control"
	icon_state = "control"

/area/station/stores
	name = "Works stores"
	icon_state = "stores"

/area/station/hall
	name = "Service hall"
	icon_state = "hall"

/area/station/gravity
	name = "Ballast engine room"
	icon_state = "gravity"

/area/station/atmos
	name = "Air plant"
	icon_state = "atmos"

/area/station/mess
	name = "Mess"
	icon_state = "mess"

/area/station/yard
	name = "Works yard"
	icon_state = "yard"

/area/station/quay
	name = "Works quay"
	icon_state = "quay"

/area/station/old_works
	name = "Old works"
	icon_state = "old_works"

/area/station/tube_post
	name = "Tube post gantry"
	icon_state = "tube_post"

/area/station/sky
	name = "Night sky"
	icon_state = "sky"
