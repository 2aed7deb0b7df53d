#include "tessmap/render_passes/smoothing_2016.hpp"

#include <gtest/gtest.h>
