#define TILE_SIZE 32
#define HALF_TILE (TILE_SIZE / 2)
#define MAX_CARGO 12
#define TIDE_STEPS list("low", "rising", "high", "falling")
#define PERCENT(x) ((x) / 100)
#define CLAMP01(x) max(0, min(1, x))
#define STRINGIFY(x) #x
#define CONCAT(a, b) a##b

#ifdef DEBUG
#define DEMO_BUILD "debug"
#else
#define DEMO_BUILD "release"
#endif

#if DM_VERSION >= 514
#define HAS_MODERN_FILTERS 1
#else
#define HAS_MODERN_FILTERS 0
#endif
