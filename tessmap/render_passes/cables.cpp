#include "tessmap/render_passes/cables.hpp"
