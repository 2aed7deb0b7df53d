#include "tessmap/render_passes/transit_tubes.hpp"
