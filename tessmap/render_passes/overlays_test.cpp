#include "tessmap/render_passes/overlays.hpp"

#include <gtest/gtest.h>
