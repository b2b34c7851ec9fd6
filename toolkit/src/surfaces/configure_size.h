#pragma once
// The size check every path that allocates buffers for a new size goes through: logical size
// times scale, saturating, refused when empty or above 256 MiB of 32-bit pixels.

#include <cstdint>
#include <string>

#include "fenra/result.h"

namespace fenra {

inline constexpr std::uint64_t kMaxSurfaceBytes = 268435456;  // 256 MiB

struct PhysicalSize {
  std::uint32_t width = 0;   // buffer pixels
  std::uint32_t height = 0;  // buffer pixels
  std::uint64_t bytes = 0;   // width * height * 4, saturating
  bool operator==(const PhysicalSize&) const = default;
};

// a * b in 32 bits, 4294967295 on overflow.
std::uint32_t saturating_mul_u32(std::uint32_t a, std::uint32_t b);

// Physical size of a logical w x h at max(scale, 1), saturating at each step.
PhysicalSize physical_size(std::uint32_t w, std::uint32_t h, std::int32_t scale);

// The physical size when it can be allocated, else the diagnostic line (without the newline):
// "[fenra] <who>: size W×H (physical PW×PH) out of range — ignoring".
Result<PhysicalSize, std::string> check_configure_size(std::uint32_t w, std::uint32_t h,
                                                       std::int32_t scale,
                                                       const char* who = "on_configure");

}  // namespace fenra
