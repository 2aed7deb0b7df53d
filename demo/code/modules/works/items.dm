// Small things found about the works.

/obj/item/bedsheet
	name = "bedsheet"
	icon = 'icons/obj/bedsheets.dmi'
	icon_state = "sheetwhite"

/// Whatever came back from the laundry.
/obj/item/bedsheet/random
	icon_state = "random_sheet"

/obj/item/bedsheet/blue
	name = "blue bedsheet"
	icon_state = "sheetblue"

/obj/item/storage
	name = "container"
	icon = 'icons/obj/storage.dmi'

/obj/item/storage/box
	name = "box"
	icon_state = "box"
	/// The picture printed on the box.
	var/illustration = "writing"

/obj/item/storage/box/lamps
	name = "box of lamp mantles"
	illustration = "light"

/obj/item/storage/box/tide_tables
	name = "box of tide tables"
	illustration = "tides"

/// Numbered by the stores, not printed.
/obj/item/storage/box/numbered
	name = "box 5"
	illustration = 5

/obj/item/storage/box/papersack
	name = "paper sack"
	icon_state = "paperbag"

/obj/item/kirbyplants
	name = "potted plant"
	icon = 'icons/obj/flora/plants.dmi'
	icon_state = "plant-01"

/// The stores send whatever pot they have.
/obj/item/kirbyplants/random
	icon = 'icons/obj/spawners.dmi'
	icon_state = "random_plant"

/obj/item/twohanded/required/kirbyplants
	name = "planter"
	icon = 'icons/obj/flora/plants.dmi'
	icon_state = "applebush"

/obj/item/twohanded/required/kirbyplants/random
	icon = 'icons/obj/spawners.dmi'
	icon_state = "random_plant"

/// Something the tide brought in that nobody can name.
/obj/item/relic
	name = "strange device"
	icon = 'icons/obj/assemblies.dmi'
	icon_state = "relic"

/obj/item/lipstick
	name = "lipstick"
	icon = 'icons/obj/cosmetics.dmi'
	icon_state = "lipstick"

/obj/item/lipstick/random
	icon_state = "lipstick_random"

/obj/item/tape
	name = "tape"
	icon = 'icons/obj/tapes.dmi'
	icon_state = "tape_white"

/obj/item/tape/random
	icon_state = "tape_random"

/obj/item/toy
	name = "toy"
	icon = 'icons/obj/items_and_weapons.dmi'

/// The one balloon the lost-and-found shows.
/obj/item/toy/syndicateballoon
	name = "red balloon"
	icon_state = "syndballoon"

/// The same balloon, bought at the fair: the lost-and-found keeps it out of sight.
/obj/item/toy/fair_balloon
	name = "fair balloon"
	icon_state = "syndballoon"

/obj/item/toy/kite
	name = "kite"
	icon_state = "kite"
