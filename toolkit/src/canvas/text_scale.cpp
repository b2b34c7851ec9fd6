/*
 * Keeps the text-size factor in one function-local atomic, clamps it on every store, and decides
 * whether a reported factor is a change.
 */
#include "canvas/text_scale.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace fenra {

namespace {
std::atomic<float>& text_scale_cell() {
  static std::atomic<float> cell{1.0f};
  return cell;
}
}  // namespace

float text_scale() {
  return text_scale_cell().load(std::memory_order_relaxed);
}

void set_text_scale(float v) {
  text_scale_cell().store(std::clamp(v, kTextScaleMin, kTextScaleMax), std::memory_order_relaxed);
}

std::optional<float> next_text_scale(float current, float v) {
  // The raw report is compared before clamping, so a report of 4 against a current 3 still returns
  // 3.
  if (std::fabs(v - current) < std::numeric_limits<float>::epsilon()) return std::nullopt;
  return std::clamp(v, kTextScaleMin, kTextScaleMax);
}

}  // namespace fenra
