#include "tessmap/render_passes/random.hpp"
