#include "tessmap/render_passes/filters.hpp"
