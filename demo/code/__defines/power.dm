//! The works' power network.

/// Cables on different layers pass each other without joining.
#define CABLE_LAYER_1 "l1"
#define CABLE_LAYER_2 "l2"
#define CABLE_LAYER_3 "l3"

/// Oxygen and lamp-oil tanks a dispenser holds when it is delivered.
#define TANK_DISPENSER_CAPACITY 10
