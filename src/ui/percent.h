#pragma once
// A scale shown as a whole percent, as every page writes one.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace talvio {

// figure × 100, computed in the figure's own precision, rounded with halves away from zero;
// a negative figure (or not a number) gives 0, and one past the largest unsigned 32-bit
// percent gives that largest value, so a figure from outside never shows wrapped or negative.
template <std::floating_point F>
std::uint32_t whole_percent_of(F figure) {
  const F r = std::round(figure * F(100));
  if (!(r > 0)) return 0;
  if (r >= static_cast<F>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(r);
}

}  // namespace talvio
