/*
 * Writes the segment as x1 + t·(dx, dy) for t in 0..1, lets each box edge narrow that range, then
 * moves the ends to its bounds.
 */
#include "canvas/segment_clip.h"

#include <algorithm>

namespace fenra {

bool clip_segment(double& x1, double& y1, double& x2, double& y2, double lo_x, double lo_y,
                  double hi_x, double hi_y) {
  const double dx = x2 - x1, dy = y2 - y1;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - lo_x, hi_x - x1, y1 - lo_y, hi_y - y1};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to this edge is rejected when wholly outside it; otherwise the edge sets
    // no bound.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  if (t0 > t1) return false;
  const double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy, nx2 = x1 + t1 * dx, ny2 = y1 + t1 * dy;
  x1 = nx1;
  y1 = ny1;
  x2 = nx2;
  y2 = ny2;
  return true;
}

}  // namespace fenra
