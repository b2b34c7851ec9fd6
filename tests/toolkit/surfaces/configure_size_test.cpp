/*
 * Tests the configure-size guard. check_configure_size decides whether a logical size at a given
 * scale is accepted, and physical_size reports the scaled width, height and byte count. Both are
 * checked for every case, including refused ones, so the physical size is defined even when the
 * guard says no.
 */
#include "surfaces/configure_size.h"

#include <gtest/gtest.h>

#include <limits>

namespace fenra {
namespace {

struct SizeCase {
  std::uint32_t w, h;
  std::int32_t scale;
  bool accepted;
  std::uint32_t pw, ph;
};

TEST(ConfigureSizeGuard, AcceptsUpTo256MiBAndRefusesEmptyOrLarger) {
  // Each case gives the logical size, the scale, whether it is accepted, and the physical size
  // expected. At 4 bytes per pixel, 8192×8192 is exactly the limit. 4097×4096 at scale 2 becomes
  // 8194×8192, which is 268500992 bytes and so is refused.
  const SizeCase cases[] = {
      {800, 600, 1, true, 800, 600},
      {800, 600, 2, true, 1600, 1200},
      {800, 600, 0, true, 800, 600},  // scale below 1 counts as 1
      {800, 600, -3, true, 800, 600},
      {8192, 8192, 1, true, 8192, 8192},  // exactly 268435456 bytes
      {8193, 8193, 1, false, 8193, 8193},
      {4097, 4096, 2, false, 8194, 8192},
      {0, 600, 1, false, 0, 600},
      {800, 0, 1, false, 800, 0},
      {4294967295u, 2, 2, false, 4294967295u, 4},  // saturates instead of wrapping
  };
  for (const auto& c : cases) {
    auto r = check_configure_size(c.w, c.h, c.scale);
    EXPECT_EQ(r.ok(), c.accepted) << c.w << "x" << c.h << "@" << c.scale;
    PhysicalSize p = physical_size(c.w, c.h, c.scale);
    EXPECT_EQ(p.width, c.pw);
    EXPECT_EQ(p.height, c.ph);
  }
}

TEST(ConfigureSizeGuard, RefusalNamesLogicalAndPhysicalSize) {
  // 8193×8193 at scale 1 needs 67125249 pixels × 4 = 268500996 bytes, just past 268435456, so the
  // refusal text is checked here.
  auto r = check_configure_size(8193, 8193, 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "[fenra] on_configure: size 8193×8193 (physical 8193×8193) out of range — ignoring");
}

TEST(ConfigureSizeGuard, ByteCountSaturatesAtTheTop) {
  // 4294967295 squared times 4 bytes does not fit in 64 bits, so the count must stop at the
  // maximum instead of wrapping to a small number.
  PhysicalSize p = physical_size(4294967295u, 4294967295u, 1);
  EXPECT_EQ(p.bytes, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace fenra
