/*
 * Turns a logical size and scale into buffer pixels and bytes using saturating arithmetic, and
 * refuses sizes that are empty or above kMaxSurfaceBytes.
 */
#include "surfaces/configure_size.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace fenra {

std::uint32_t saturating_mul_u32(std::uint32_t a, std::uint32_t b) {
  std::uint64_t p = static_cast<std::uint64_t>(a) * b;
  return p > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(p);
}

PhysicalSize physical_size(std::uint32_t w, std::uint32_t h, std::int32_t scale) {
  // A scale of 0 or below counts as 1.
  auto s = static_cast<std::uint32_t>(std::max(scale, 1));
  PhysicalSize p;
  p.width = saturating_mul_u32(w, s);
  p.height = saturating_mul_u32(h, s);
  // Two 32-bit factors fit in 64 bits; only the final * 4 can overflow.
  std::uint64_t px = static_cast<std::uint64_t>(p.width) * p.height;
  p.bytes = px > std::numeric_limits<std::uint64_t>::max() / 4
                ? std::numeric_limits<std::uint64_t>::max()
                : px * 4;
  return p;
}

Result<PhysicalSize, std::string> check_configure_size(std::uint32_t w, std::uint32_t h,
                                                       std::int32_t scale, const char* who) {
  PhysicalSize p = physical_size(w, h, scale);
  // The limit is inclusive: 4096×4096 at scale 2 gives 8192×8192×4 = 268435456 bytes, exactly
  // kMaxSurfaceBytes, and is accepted. A saturated width or height always exceeds the limit.
  if (p.width == 0 || p.height == 0 || p.bytes > kMaxSurfaceBytes) {
    return make_err(fmt::format("[fenra] {}: size {}×{} (physical {}×{}) out of range — ignoring",
                                who, w, h, p.width, p.height));
  }
  return p;
}

}  // namespace fenra
