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

}  // namespace
}  // namespace fenra
