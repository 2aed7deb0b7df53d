#include "tessmap/render_passes/filters.hpp"

#include <gtest/gtest.h>
