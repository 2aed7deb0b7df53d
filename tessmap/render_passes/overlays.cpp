#include "tessmap/render_passes/overlays.hpp"
