/*
 * Starts at the given size, then shrinks and remeasures at most twice while the line overflows
 * room and is still above least.
 */
#include "widget/line_fit.h"

#include <algorithm>

namespace fenra {

FittedLine fit_line(float size, float least, float room,
                    const std::function<float(float)>& width_at) {
  FittedLine line{size, width_at(size)};
  for (int step = 0; step < 2 && line.width > room && line.size > least; ++step) {
    // Width 120 at size 20 in room 100 gives 20 × 100/120 ≈ 16.67.
    line.size = std::max(line.size * room / line.width, least);
    line.width = width_at(line.size);
  }
  return line;
}

}  // namespace fenra
