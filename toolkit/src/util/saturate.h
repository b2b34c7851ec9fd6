#pragma once
// Float-to-integer conversions for sizes and pixel positions. A plain cast of a NaN, an
// infinity or an out-of-range float is undefined behaviour, and sizes here come from theme
// files, SVG documents and layout arithmetic, so every such conversion goes through these:
// NaN becomes 0, values beyond the target's range stick to its limit.

#include <cmath>
#include <concepts>
#include <limits>

namespace fenra {

// Truncates toward zero.
template <std::integral Int, std::floating_point F>
constexpr Int saturate_cast(F v) {
  if constexpr (std::numeric_limits<Int>::digits <= std::numeric_limits<F>::digits) {
    // Both limits are exact in F, so the comparisons need no wider type; this form runs per
    // pixel in the software canvas's blending, where the long double one below is slow.
    constexpr F lo = static_cast<F>(std::numeric_limits<Int>::min());
    constexpr F hi = static_cast<F>(std::numeric_limits<Int>::max());
    if (!(v > lo)) return std::isnan(v) ? Int{0} : std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
  } else {
    if (std::isnan(v)) return 0;
    constexpr long double lo = static_cast<long double>(std::numeric_limits<Int>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<Int>::max());
    const long double t = std::trunc(static_cast<long double>(v));
    if (t <= lo) return std::numeric_limits<Int>::min();
    if (t >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(t);
  }
}

// Rounds halves away from zero.
template <std::integral Int, std::floating_point F>
constexpr Int saturate_round(F v) {
  return saturate_cast<Int>(std::round(v));
}

// Rounds up.
template <std::integral Int, std::floating_point F>
constexpr Int saturate_ceil(F v) {
  return saturate_cast<Int>(std::ceil(v));
}

// Rounds down.
template <std::integral Int, std::floating_point F>
constexpr Int saturate_floor(F v) {
  return saturate_cast<Int>(std::floor(v));
}

}  // namespace fenra
