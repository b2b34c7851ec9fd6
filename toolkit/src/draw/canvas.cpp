/*
 * Supplies the drawing viewport (the override when set, else the canvas size) and scales sizes to
 * its shorter side.
 */
#include "draw/canvas.h"

#include <algorithm>

namespace fenra {

std::pair<float, float> Canvas::viewport() const {
  if (viewport_override_) return *viewport_override_;
  return {static_cast<float>(width_), static_cast<float>(height_)};
}

float Canvas::responsive_size(float base) const {
  const auto [a, b] = viewport();
  const float p = base / 412.0f * 100.0f;
  // For example, base 16 on an 800×600 viewport gives 16·600/412 ≈ 23.3, which lies inside the
  // 11.2–24 clamp.
  const float s = p * std::min(a, b) / 100.0f;
  const float lo = 0.7f * base;
  const float hi = 1.5f * base;
  return std::min(std::max(s, std::min(lo, hi)), std::max(lo, hi));
}

}  // namespace fenra
