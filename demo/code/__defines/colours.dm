/// Colours used across the town, written the ways the game's authors write them.
#define COLOUR_HARBOUR_BLUE "#2a5d8f"
#define COLOUR_RUST rgb(183, 65, 14)
#define COLOUR_SEAFOAM rgb(h = 160, s = 45, v = 80, space = COLORSPACE_HSV)
#define COLOUR_LANTERN rgb(255, 200, 90, 220)
#define COLOUR_NIGHT rgb(20, 24, 40)
