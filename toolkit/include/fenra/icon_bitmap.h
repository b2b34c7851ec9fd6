#pragma once
// A rasterised icon: shared, immutable RGBA8 pixels, cheap to copy.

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
