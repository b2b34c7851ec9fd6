/*
 * Converts input rectangles from buffer pixels to surface coordinates and installs them as a
 * surface's input region; without a list the whole surface takes input.
 */
#include "surfaces/input_region.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>

namespace fenra {

std::vector<RegionRect> region_rects(const std::vector<InputRect>& rects, std::int32_t scale) {
  float s = static_cast<float>(std::max(scale, 1));
  // Example: at scale 2, x = 5 becomes 2.5, which rounds to 3.
  auto r = [s](float v) { return static_cast<std::int32_t>(std::round(v / s)); };
  std::vector<RegionRect> out;
  out.reserve(rects.size());
  for (const auto& q : rects) out.push_back({r(q.x), r(q.y), r(q.width), r(q.height)});
  return out;
}

void set_surface_region(wl_surface* surface, wl_compositor* compositor,
                        const std::optional<std::vector<InputRect>>& rects, std::int32_t scale) {
  if (!rects) {
    wl_surface_set_input_region(surface, nullptr);
    return;
  }
  wl_region* region = wl_compositor_create_region(compositor);
  for (const auto& q : region_rects(*rects, scale))
    wl_region_add(region, q.x, q.y, q.width, q.height);
  wl_surface_set_input_region(surface, region);
  // The surface keeps its own copy of the region, so the temporary can be destroyed at once.
  wl_region_destroy(region);
}

}  // namespace fenra
