#pragma once
// A gradient's colours at 512 evenly spaced positions from -2 to 3, as the GLES canvas's
// gradient shaders sample them. Outside the stops the colour goes on along the end segment's
// slope, so the table holds more than the gradient's own span 0..1.

#include <array>
#include <cstdint>
#include <vector>

#include "fenra/paint.h"

namespace fenra {

inline constexpr std::size_t kGradientLutEntries = 512;
// The positions the table covers: from kGradientLutMin over kGradientLutSpan.
inline constexpr float kGradientLutMin = -2.0f;
inline constexpr float kGradientLutSpan = 5.0f;

// Straight RGBA8, four bytes per entry.
struct GradientLut {
  std::array<std::uint8_t, kGradientLutEntries * 4> bytes{};
};

Color sample_gradient(const std::vector<ColorStop>& stops, ColorSpace space, float t);
GradientLut build_gradient_lut(const std::vector<ColorStop>& stops, ColorSpace space);

}  // namespace fenra
