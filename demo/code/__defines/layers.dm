//! Drawing order of everything in Marrowick.

#define PLANE_WATER -2
#define PLANE_GAME 0
#define PLANE_LIGHTING 10

#define LAYER_WATER (TURF_LAYER - 0.5)
#define LAYER_FLOOR_DECAL (TURF_LAYER + 0.1)
#define LAYER_BELOW_OBJ (OBJ_LAYER - 0.2)
#define LAYER_ABOVE_MOB (MOB_LAYER + 0.5)
#define LAYER_ROOF FLY_LAYER
