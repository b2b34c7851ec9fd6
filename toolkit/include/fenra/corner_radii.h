#pragma once

namespace fenra {

// Corner radii in the order top-left, top-right, bottom-right, bottom-left.
struct CornerRadii {
  float tl = 0, tr = 0, br = 0, bl = 0;
  static constexpr CornerRadii all(float r) { return {r, r, r, r}; }
  bool operator==(const CornerRadii&) const = default;
};

}  // namespace fenra
