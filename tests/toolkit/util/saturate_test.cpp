/*
 * Checks the saturating float-to-integer conversions: NaN gives 0, values beyond the target's
 * range give its nearest limit, and values inside it are truncated toward zero, rounded, or taken
 * to ceiling or floor depending on the function.
 */
#include "util/saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace fenra {
namespace {

TEST(SaturatingConversion, NaNIsZeroAndOutOfRangeSticksToTheLimit) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(saturate_cast<std::uint32_t>(std::nanf("")), 0u);
  EXPECT_EQ(saturate_cast<std::int32_t>(std::nan("")), 0);
  EXPECT_EQ(saturate_cast<std::uint32_t>(-3.5f), 0u);
  EXPECT_EQ(saturate_cast<std::uint32_t>(inf), 4294967295u);
  EXPECT_EQ(saturate_cast<std::uint32_t>(1e20f), 4294967295u);
  EXPECT_EQ(saturate_cast<std::int32_t>(-inf), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturate_cast<std::int32_t>(2.9f), 2);
  EXPECT_EQ(saturate_cast<std::int32_t>(-2.9f), -2);
  EXPECT_EQ(saturate_round<std::int32_t>(2.5f), 3);
  EXPECT_EQ(saturate_round<std::int32_t>(-2.5f), -3);
  EXPECT_EQ(saturate_ceil<std::uint32_t>(4.2f), 5u);
  EXPECT_EQ(saturate_floor<std::int32_t>(-0.5f), -1);
  EXPECT_EQ(saturate_cast<std::uint8_t>(300.0), 255);
}

// Targets whose limits a float holds exactly (the pixel blends' bytes) take a shorter path; it
// must answer as the general one does at every edge.
TEST(SaturatingConversion, NarrowTargetsTruncateAndStickToTheirLimitsAtEveryEdge) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float v;
    int u8, i8, u16;
  };
  // Values on both sides of each limit: -128.5 truncates to -128 for int8, -127.9 to -127, -0.5
  // and -0.0 to 0, while 255.5 and 1e20 stick to 255 for a byte and 65535 for uint16.
  const Case cases[] = {
      {std::nanf(""), 0, 0, 0},
      {-inf, 0, -128, 0},
      {-129.0f, 0, -128, 0},
      {-128.5f, 0, -128, 0},
      {-128.0f, 0, -128, 0},
      {-127.9f, 0, -127, 0},
      {-0.5f, 0, 0, 0},
      {-0.0f, 0, 0, 0},
      {0.99f, 0, 0, 0},
      {126.9f, 126, 126, 126},
      {127.0f, 127, 127, 127},
      {127.5f, 127, 127, 127},
      {254.99f, 254, 127, 254},
      {255.0f, 255, 127, 255},
      {255.5f, 255, 127, 255},
      {65534.9f, 255, 127, 65534},
      {65535.0f, 255, 127, 65535},
      {1e20f, 255, 127, 65535},
      {inf, 255, 127, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(saturate_cast<std::uint8_t>(c.v), c.u8);
    EXPECT_EQ(saturate_cast<std::int8_t>(c.v), c.i8);
    EXPECT_EQ(saturate_cast<std::uint16_t>(c.v), c.u16);
    // The same values as doubles must give the same results.
    EXPECT_EQ(saturate_cast<std::uint8_t>(static_cast<double>(c.v)), c.u8);
    EXPECT_EQ(saturate_cast<std::int8_t>(static_cast<double>(c.v)), c.i8);
  }
}

}  // namespace
}  // namespace fenra
