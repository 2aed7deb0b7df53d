#include "tessmap/dmm.hpp"

#include <gtest/gtest.h>
