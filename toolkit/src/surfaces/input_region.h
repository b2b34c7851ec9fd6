#pragma once
// Which parts of a surface take input, and the release of retired sub-surfaces.

#include <cstdint>
#include <optional>
#include <vector>

#include "surfaces/surface_state.h"

struct wl_surface;
struct wl_compositor;

namespace fenra {

struct RegionRect {
  std::int32_t x, y, width, height;
  bool operator==(const RegionRect&) const = default;
};

// Buffer-pixel rectangles in surface coordinates: each value / max(scale, 1), rounded half away
// from zero.
std::vector<RegionRect> region_rects(const std::vector<InputRect>& rects, std::int32_t scale);

// No list: the whole surface takes input; a list (empty included): exactly those rectangles.
void set_surface_region(wl_surface* surface, wl_compositor* compositor,
                        const std::optional<std::vector<InputRect>>& rects, std::int32_t scale);

}  // namespace fenra
