// Layers as fixed point, from the numbers of the layer var.

#include "tessmap/sprite.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tessmap::sprite {
namespace {

// Negative values show the floor: -3.5 is whole -4 plus 32768 / 65536. Values beyond 16 bits
// saturate the whole part, and infinity has fraction 0 because infinity minus infinity is NaN,
// which converts to 0.
TEST(LayerFromFloat, Table) {
  struct Case {
    float value;
    Layer layer;
  };
  const Case cases[] = {
      {3, {3, 0}},
      {2.5f, {2, 32768}},
      {-1.25f, {-2, 49152}},
      {-3.5f, {-4, 32768}},
      {40000, {32767, 0}},
      {-40000, {-32768, 0}},
      // In doubles this would be (-1, 65535).
      {-1e-8f, {-1, 0}},
      {std::numeric_limits<float>::quiet_NaN(), {0, 0}},
      {std::numeric_limits<float>::infinity(), {32767, 0}},
  };
  for (const Case& c : cases) {
    Layer got = layer_from_float(c.value);
    EXPECT_EQ(got, c.layer) << c.value << " gave (" << got.whole << ", " << got.fraction << ")";
  }
  // The whole part decides first, so the largest fraction above -1 still sorts below 0; with equal
  // whole parts the fraction decides.
  EXPECT_LT((Layer{-1, 65535}), (Layer{0, 0}));
  EXPECT_LT((Layer{2, 1}), (Layer{2, 2}));
}

}  // namespace
}  // namespace tessmap::sprite
