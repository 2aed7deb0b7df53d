//! Drawing order of the lighthouse works, the power station and the Tidewatch annexe.

#define LAYER_DECAL (TURF_LAYER + 0.05)
#define LAYER_RUG (TURF_LAYER + 0.1)
#define LAYER_DISPOSAL_PIPE (TURF_LAYER + 0.3)
#define LAYER_PIPE (TURF_LAYER + 0.4)
#define LAYER_WIRE (TURF_LAYER + 0.44)
#define LAYER_VENT (TURF_LAYER + 0.45)
#define LAYER_TERMINAL (TURF_LAYER + 0.5)
#define LAYER_LATTICE (TURF_LAYER + 0.02)
#define LAYER_WALL_MOUNT (OBJ_LAYER + 0.2)
#define LAYER_TUBE (OBJ_LAYER + 0.1)

/// The works' floors lie below everything that stands on them, whatever its layer; what shows
/// through the cut corner of a diagonal wall is drawn from them, and so lies below the wall too.
#define PLANE_FLOOR -7
/// Parts of big machines drawn above the people standing before them.
#define PLANE_MACHINE_TOPS 1
