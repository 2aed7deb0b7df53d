#include "tessmap/render_passes/smoothing_2020.hpp"

#include <gtest/gtest.h>
