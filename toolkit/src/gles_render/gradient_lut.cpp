/*
 * Builds the table that the gradient shaders sample, by sorting the stops once and sampling the
 * sorted list at 512 evenly spaced positions. Each colour is interpolated either directly on the
 * stored channels or in linear light, and then rounded to a byte.
 */
#include "gles_render/gradient_lut.h"

#include <algorithm>
#include <cmath>

#include "util/saturate.h"

namespace fenra {

namespace {

// The standard sRGB transfer curve: a straight line near black and a power of 2.4 above it.
// from_linear is its inverse.
float to_linear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float from_linear(float l) {
  return l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
}

std::uint8_t to_byte(float v) {
  if (std::isnan(v)) v = 0;
  v = std::clamp(v, 0.0f, 1.0f);
  // Adding 0.5 rounds to the nearest byte, so 0.5 gives 128.0 and stores 128.
  return std::min<std::uint8_t>(saturate_cast<std::uint8_t>(v * 255.0f + 0.5f), 255);
}

std::vector<ColorStop> sorted_stops(const std::vector<ColorStop>& stops) {
  std::vector<ColorStop> s = stops;
  // Stable: stops at the same position keep their order in the list.
  std::stable_sort(s.begin(), s.end(),
                   [](const ColorStop& a, const ColorStop& b) { return a.pos < b.pos; });
  return s;
}

// With no stops every position is transparent black, and with one stop every position is that
// stop's colour.
Color sample_sorted(const std::vector<ColorStop>& s, ColorSpace space, float t) {
  if (s.empty()) return Color{0, 0, 0, 0};
  if (s.size() == 1) return s[0].color;
  std::size_t seg = 0;
  // Positions before the first stop or past the last stop keep the end segment, so f falls below 0
  // or above 1 and the colour continues along that segment's slope; to_byte then clamps it.
  if (t <= s.front().pos) {
    seg = 0;
  } else if (t >= s.back().pos) {
    seg = s.size() - 2;
  } else {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      if (s[i].pos <= t && t <= s[i + 1].pos) {
        seg = i;
        break;
      }
    }
  }
  const ColorStop& a = s[seg];
  const ColorStop& b = s[seg + 1];
  const float span = b.pos - a.pos;
  // Two stops at the same position give f of 0, so the first one's colour is used.
  const float f = std::fabs(span) < 0.000001f ? 0.0f : (t - a.pos) / span;
  auto lerp = [f](float x, float y) { return x + f * (y - x); };
  Color out;
  out.a = lerp(a.color.a, b.color.a);
  if (space == ColorSpace::Srgb) {
    out.r = lerp(a.color.r, b.color.r);
    out.g = lerp(a.color.g, b.color.g);
    out.b = lerp(a.color.b, b.color.b);
  } else {
    out.r = from_linear(lerp(to_linear(a.color.r), to_linear(b.color.r)));
    out.g = from_linear(lerp(to_linear(a.color.g), to_linear(b.color.g)));
    out.b = from_linear(lerp(to_linear(a.color.b), to_linear(b.color.b)));
  }
  return out;
}

}  // namespace

Color sample_gradient(const std::vector<ColorStop>& stops, ColorSpace space, float t) {
  return sample_sorted(sorted_stops(stops), space, t);
}

GradientLut build_gradient_lut(const std::vector<ColorStop>& stops, ColorSpace space) {
  GradientLut lut;
  // Sorted once for the whole table rather than once per entry: the same answers, less work.
  const auto sorted = sorted_stops(stops);
  for (std::size_t i = 0; i < kGradientLutEntries; ++i) {
    // Entry 0 lands at -2, entry 511 at -2 + 5 = 3, and each step in between is 5/511.
    const float t = static_cast<float>(i) / 511.0f * kGradientLutSpan + kGradientLutMin;
    const Color c = sample_sorted(sorted, space, t);
    lut.bytes[4 * i + 0] = to_byte(c.r);
    lut.bytes[4 * i + 1] = to_byte(c.g);
    lut.bytes[4 * i + 2] = to_byte(c.b);
    lut.bytes[4 * i + 3] = to_byte(c.a);
  }
  return lut;
}

}  // namespace fenra
