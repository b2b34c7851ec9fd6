#pragma once
// One rasterised icon: RGBA8 rows without padding, max(width,1) x max(height,1) pixels, shared
// between copies. Only the alpha channel is meant to be used (callers recolour with tint_rgba).

#include <cstdint>
#include <memory>
#include <vector>

namespace fenra {

struct IconBitmap {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace fenra
