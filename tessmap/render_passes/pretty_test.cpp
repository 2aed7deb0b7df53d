#include "tessmap/render_passes/pretty.hpp"

#include <gtest/gtest.h>
