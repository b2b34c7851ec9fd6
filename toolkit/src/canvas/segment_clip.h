#pragma once
// Cutting a line segment to a box, so that a line whose ends lie far outside a canvas is drawn
// from the part that can show.

namespace fenra {

// Cuts the segment (x1, y1)-(x2, y2) to the box [lo_x, hi_x] × [lo_y, hi_y], keeping its
// direction (Liang–Barsky); false when nothing of it lies inside.
bool clip_segment(double& x1, double& y1, double& x2, double& y2, double lo_x, double lo_y,
                  double hi_x, double hi_y);

}  // namespace fenra
