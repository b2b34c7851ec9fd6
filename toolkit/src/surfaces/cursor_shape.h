#pragma once
// The pointer cursor: hover and drag cursors from the widget under the pointer, resize cursors
// along the main window's edges, sent only when the shape changes.

#include <cstdint>
#include <optional>
#include <vector>

#include "surfaces/redraw_request.h"
#include "app_state/app_data.h"

namespace fenra {

// The edge cursor at buffer position (x, y) of a W x H buffer at the given scale, if any.
std::optional<std::uint8_t> edge_cursor(float x, float y, std::uint32_t logical_w,
                                        std::uint32_t logical_h, std::int32_t scale);

// The shape index for a surface (pure form): hover index, drag override, edge bands.
std::uint8_t choose_cursor(const SurfaceState& surface, bool edges_apply, float x, float y);

void update_cursor_shape(AppData& app, SurfaceId surface);

// Marks surfaces for redraw; none means everything.
void apply_redraw_requests(AppData& app, const std::optional<std::vector<SurfaceId>>& list);

}  // namespace fenra
