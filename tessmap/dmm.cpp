#include "tessmap/dmm.hpp"
