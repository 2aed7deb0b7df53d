#include "tessmap/render_passes/fancy_layers.hpp"
