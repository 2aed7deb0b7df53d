#include "tessmap/render_passes/pretty.hpp"
