//! How walls, windows, carpets, tables and rock join their neighbours.

// The smoothing of the works' current code, read from smoothing_flags.
/// Four corner pieces, each chosen by the two sides and the corner it touches.
#define SMOOTH_CORNERS (1<<0)
/// One whole-tile state named by the sum of the neighbours that join.
#define SMOOTH_BITMASK (1<<1)
/// Walls that join on two sides only are cut along the diagonal, the floor showing through.
#define SMOOTH_DIAGONAL_CORNERS (1<<2)
/// The edge of the map joins, as rock that goes on past it does.
#define SMOOTH_BORDER (1<<3)

// What a smoothing atom is (smoothing_groups) and what it joins (canSmoothWith).
#define SMOOTH_GROUP_WALLS 1
#define SMOOTH_GROUP_HULL 2
#define SMOOTH_GROUP_WINDOW_FULLTILE 3
#define SMOOTH_GROUP_AIRLOCK 4
#define SMOOTH_GROUP_CARPET 5
#define SMOOTH_GROUP_MINERAL 6
#define SMOOTH_GROUP_TABLES 7
#define SMOOTH_GROUP_SEAWALL 8
#define SMOOTH_GROUP_FLOATS 9

// The smoothing of the old works, built before the groups: read from smooth, with canSmoothWith
// listing type paths as text.
#define LEGACY_SMOOTH_FALSE 0
/// Joins the types canSmoothWith names.
#define LEGACY_SMOOTH_TRUE (1<<0)
/// Joins them and every type below them.
#define LEGACY_SMOOTH_MORE (1<<1)
#define LEGACY_SMOOTH_DIAGONAL (1<<2)
#define LEGACY_SMOOTH_BORDER (1<<3)
