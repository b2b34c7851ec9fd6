#pragma once
// The pointer cursor: hover and drag cursors from the widget under the pointer, resize cursors
// along the main window's edges, sent only when the shape changes.

#include <cstdint>
#include <optional>
#include <vector>

#include "input/input_record.h"
#include "surfaces/surface_records.h"

namespace fenra {

// The edge cursor at buffer position (x, y) of a W x H buffer at the given scale, if any.
std::optional<std::uint8_t> edge_cursor(float x, float y, std::uint32_t logical_w,
                                        std::uint32_t logical_h, std::int32_t scale);

// The shape index for a surface (pure form): hover index, drag override, edge bands.
std::uint8_t choose_cursor(const SurfaceState& surface, bool edges_apply, float x, float y);

// Sends the cursor for the pointer over `surface` when it changed; an overlay that went away
// before its leave event hands the pointer back to the main window.
void update_cursor_shape(InputRecord& input, SurfaceRecords& surfaces, SurfaceId surface);

}  // namespace fenra
