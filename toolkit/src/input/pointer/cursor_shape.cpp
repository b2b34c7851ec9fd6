/*
 * Chooses and sends the pointer cursor shape for a surface. `edge_cursor` maps positions within a
 * 6-logical-pixel band along the buffer edges to resize cursors. `choose_cursor` layers the
 * hovered region's cursor, then the grab cursor during a drag or slider press, then the edge
 * cursor. `update_cursor_shape` applies the result through the cursor-shape device, remembering
 * the last shape in the input record so it is sent only on change.
 */
#include "input/pointer/cursor_shape.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cursor-shape-v1-client-protocol.h"
#include "layout/cursor_index.h"
#include "surfaces/surface_access.h"

namespace fenra {

// (x, y) are buffer pixels, so the band and the size are both scaled; at scale 2 on a 400-wide
// window, W is 800, b is 12, and x = 795 falls in the right band.
std::optional<std::uint8_t> edge_cursor(float x, float y, std::uint32_t logical_w,
                                        std::uint32_t logical_h, std::int32_t scale) {
  // A scale below 1 counts as 1.
  float s = static_cast<float>(std::max(scale, 1));
  float b = 6.0f * s;
  float W = s * static_cast<float>(logical_w);
  float H = s * static_cast<float>(logical_h);
  // A point can fall into two bands near a corner.
  bool left = x<b, right = x> W - b, top = y<b, bottom = y> H - b;
  // Corner cursors are checked before the single edges.
  if (top && (left || right))
    return cursor_index(left ? WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_NW_RESIZE
                             : WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_NE_RESIZE);
  if (bottom) {
    if (left) return cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_SW_RESIZE);
    if (right) return cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_SE_RESIZE);
    // When the window is short enough for both bands to overlap, a point in both gets the north
    // cursor.
    return cursor_index(top ? WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_N_RESIZE
                            : WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_S_RESIZE);
  }
  if (top) return cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_N_RESIZE);
  if (left) return cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_W_RESIZE);
  if (right) return cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_E_RESIZE);
  return std::nullopt;
}

// Later steps override earlier ones: edge over grab over hover.
std::uint8_t choose_cursor(const SurfaceState& surface, bool edges_apply, float x, float y) {
  std::uint8_t c = cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_DEFAULT);
  if (surface.hovered_key) {
    for (const auto& r : surface.hit_regions) {
      if (r.widget_index == *surface.hovered_key) {
        // The element's default cursor is the plain arrow.
        c = r.cursor < kDefaultCursor ? r.cursor
                                      : cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_DEFAULT);
        break;
      }
    }
  }
  // The grab cursor replaces the hover cursor during a drag or a slider press.
  if (surface.press.drag_active || surface.press.slider)
    c = cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_GRABBING);
  // Edge cursors are applied only when the caller allows them.
  if (edges_apply)
    if (auto e = edge_cursor(x, y, surface.width, surface.height, surface.scale())) c = *e;
  return c;
}

// Falls back to the main window when the surface is gone, and records that as the pointer focus.
void update_cursor_shape(InputRecord& input, SurfaceRecords& surfaces, SurfaceId id) {
  SurfaceState* s = find_surface(surfaces, id);
  if (!s) {
    // The overlay under the pointer went away before its leave event arrived: the pointer is
    // over the main window again, as removing an overlay says.
    id = SurfaceId::main();
    s = &surfaces.main;
    input.pointer_focus = id;
  }
  // Only the main surface with the Window role gets resize edges; overlays never do.
  bool edges = id.is_main() && surfaces.main.role.kind == SurfaceRole::Kind::Window;
  std::uint8_t shape = choose_cursor(*s, edges, input.pointer_x, input.pointer_y);
  wp_cursor_shape_device_v1* device = input.devices.cursor_shape_device;
  // `kNoCursorShape` as the last shape forces a send even when the index matches; without a
  // cursor-shape device nothing is sent and the last shape is kept.
  if ((shape == input.cursor_shape && input.cursor_shape != kNoCursorShape) || !device) return;
  wp_cursor_shape_device_v1_set_shape(device, input.enter_serial, cursor_shape_of(shape));
  input.cursor_shape = shape;
}

}  // namespace fenra
