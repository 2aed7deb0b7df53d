#include "tessmap/render_passes/cables.hpp"

#include <gtest/gtest.h>
