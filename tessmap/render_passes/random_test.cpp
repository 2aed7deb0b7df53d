#include "tessmap/render_passes/random.hpp"

#include <gtest/gtest.h>
