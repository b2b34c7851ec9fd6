#pragma once
// The lookup table a gradient is drawn from: 512 straight RGBA8 entries covering the gradient
// position t from -2 to 3, so rotated gradients still find colours towards their corners.

#include <cstdint>
#include <span>
#include <vector>

#include "fenra/paint.h"

namespace fenra {

inline constexpr std::size_t kGradientLutEntries = 512;
inline constexpr float kGradientLutMin = -2.0f;
inline constexpr float kGradientLutSpan = 5.0f;

// Stops are taken in position order; before the first and after the last the end colours hold.
// Interpolation is per channel in sRGB whatever the colour space asks.
std::vector<std::uint8_t> build_gradient_lut(std::span<const ColorStop> stops, ColorSpace space);

}  // namespace fenra
