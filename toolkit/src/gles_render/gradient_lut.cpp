#include "gles_render/gradient_lut.h"

#include <algorithm>
#include <cmath>

namespace fenra {

namespace {

std::uint8_t byte_of(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

Color colour_at(const std::vector<ColorStop>& stops, float t) {
  if (t <= stops.front().pos) return stops.front().color;
  if (t >= stops.back().pos) return stops.back().color;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const ColorStop& a = stops[i - 1];
    const ColorStop& b = stops[i];
    if (t > b.pos) continue;
    const float span = b.pos - a.pos;
    const float f = span > 0 ? (t - a.pos) / span : 1.0f;
    return Color{a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
                 a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
  }
  return stops.back().color;
}

}  // namespace

std::vector<std::uint8_t> build_gradient_lut(std::span<const ColorStop> stops, ColorSpace) {
  std::vector<std::uint8_t> out(kGradientLutEntries * 4, 0);
  std::vector<ColorStop> sorted;
  for (const auto& s : stops)
    if (!std::isnan(s.pos)) sorted.push_back(s);
  if (sorted.empty()) return out;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ColorStop& a, const ColorStop& b) { return a.pos < b.pos; });
  for (std::size_t i = 0; i < kGradientLutEntries; ++i) {
    const float t = kGradientLutMin + kGradientLutSpan * (static_cast<float>(i) + 0.5f) /
                                          static_cast<float>(kGradientLutEntries);
    const Color c = colour_at(sorted, t);
    out[i * 4 + 0] = byte_of(c.r);
    out[i * 4 + 1] = byte_of(c.g);
    out[i * 4 + 2] = byte_of(c.b);
    out[i * 4 + 3] = byte_of(c.a);
  }
  return out;
}

}  // namespace fenra
