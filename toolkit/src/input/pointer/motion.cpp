/*
 * Handles pointer motion and scroll on a surface. `pointer_motion_at` records the position and
 * updates the hover key and tooltip. It then turns a press that moved far enough into a drag,
 * passes the motion to press classification, which may extend a text selection, and updates the
 * cursor shape. `scroll_by_axis` adds axis deltas to the offsets of the first scroll region under
 * the pointer.
 */
#include <cmath>

#include "input/pointer/cursor_shape.h"
#include "input/dispatch/outcomes.h"
#include "surfaces/surface_access.h"
#include "input/gesture/gesture.h"
#include "input/hold/hold.h"
#include "input/pointer/pointer.h"
#include "input/repeat/button.h"
#include "overlays/tooltips.h"
#include "overlays/wanted_overlays.h"

namespace fenra {

namespace {

// A tooltip is shown 600 ms after its widget becomes hovered.
constexpr auto kTooltipDelay = std::chrono::milliseconds(600);
// A press with a drag message becomes a drag once the pointer is more than 24 units from where it
// went down.
constexpr float kDragStartDistance = 24.0f;

// No key, a key with no region, and a slider key all count as needing no redraw on hover change.
bool is_slider_or_gone(const SurfaceState& s, std::optional<std::uint64_t> key) {
  if (!key) return true;
  const HitRegion* r = region_with_key(s.hit_regions, *key);
  return !r || std::holds_alternative<Interaction::Slider>(r->interaction.kind);
}

}  // namespace

// Returns early when the hovered key is unchanged, so staying over a widget never re-arms its
// tooltip.
void pointer_hover(InputContext& ctx, SurfaceId id, float x, float y) {
  auto& s = surface_mut(ctx.surfaces, id);
  const HitRegion* top = topmost_region(s.hit_regions, x, y);
  std::optional<std::uint64_t> now_key;
  if (top) now_key = top->widget_index;
  if (now_key == s.hovered_key) return;
  // Moving between sliders, or between a slider and empty space, does not trigger a redraw.
  bool sliders = is_slider_or_gone(s, s.hovered_key) && is_slider_or_gone(s, now_key);
  s.hovered_key = now_key;
  if (!sliders) s.needs_redraw = true;
  ToolkitOverlays& own = ctx.own_overlays;
  if (!top) {
    drop_tooltips(own);
    return;
  }
  // A widget with a tooltip re-arms it; one without clears the pending tooltip.
  if (top->tooltip) {
    // The tooltip shown goes; one already armed for this widget keeps its time to show.
    const bool same = own.pending_tooltip && own.pending_tooltip->anchor == id &&
                      own.pending_tooltip->key == now_key;
    Tooltip armed =
        same ? std::move(*own.pending_tooltip)
             : Tooltip{*top->tooltip, id, ctx.timers.now() + kTooltipDelay, now_key, top->rect};
    drop_tooltips(own);
    own.pending_tooltip = std::move(armed);
  } else {
    own.pending_tooltip.reset();
  }
}

void scroll_by_axis(InputContext& ctx, SurfaceId id, const PointerEvent::Axis& axis, float x,
                    float y) {
  auto& s = surface_mut(ctx.surfaces, id);
  // Wheel steps are multiplied by 10; other sources such as touchpads use their deltas as given.
  float factor = axis.source && *axis.source == kAxisSourceWheel ? 10.0f : 1.0f;
  float dx = static_cast<float>(axis.horizontal) * factor;
  float dy = static_cast<float>(axis.vertical) * factor;
  const ScrollRegion* area = nullptr;
  // The first region in list order that contains the point takes the scroll.
  for (const auto& a : s.scroll_regions)
    if (rect_contains(a.rect, x, y)) {
      area = &a;
      break;
    }
  if (area) {
    auto& off = s.scroll_offsets[area->widget_index];
    switch (area->axis) {
      case ScrollAxis::Both:
        // Offsets are kept at 0 or above.
        off.first = std::max(off.first + dx, 0.0f);
        off.second = std::max(off.second + dy, 0.0f);
        break;
      case ScrollAxis::Horizontal:
        // A horizontal-only area also takes the vertical delta, so a plain wheel scrolls it
        // sideways.
        off.first = std::max(off.first + dx + dy, 0.0f);
        break;
      case ScrollAxis::Vertical:
        off.second = std::max(off.second + dy, 0.0f);
        break;
    }
  } else {
    // Outside any scroll region, the view and overlays are rebuilt instead.
    rebuild_view_and_overlays(ctx.surfaces, ctx.own_overlays);
  }
  mark(s);
}

// `any_drag` is read across all surfaces before this surface's press is classified.
void move_press(InputContext& ctx, SurfaceId id, float x, float y) {
  bool drag = any_drag(ctx.surfaces);
  auto& st = surface_mut(ctx.surfaces, id);
  auto outcome = classify_motion(st.press, st.hit_regions, st.scroll_offsets,
                                 gesture_params(ctx.surfaces, id), drag, x, y);
  apply_motion_outcome(ctx, id, std::move(outcome));
  // The surface is looked up again after the outcome has been applied.
  auto& after = surface_mut(ctx.surfaces, id);
  if (after.press.pressed) {
    const HitRegion* r = region_with_key(after.hit_regions, *after.press.pressed);
    // Only a press that started on a text field extends a selection.
    if (r && std::holds_alternative<Interaction::TextEdit>(r->interaction.kind))
      extend_selection(ctx, id, *after.press.pressed, x, y);
  }
}

// The position is stored first so later steps, including the cursor choice, read the new value.
void pointer_motion_at(InputContext& ctx, SurfaceId id, float x, float y) {
  ctx.input.pointer_x = x;
  ctx.input.pointer_y = y;
  pointer_hover(ctx, id, x, y);
  auto& s = surface_mut(ctx.surfaces, id);
  auto& p = s.press;
  // Example: a press at (10, 10) moved to (30, 30) is about 28.3 away, which is more than 24, so
  // it becomes a drag.
  if (p.tap_origin && p.drag_msg &&
      std::hypot(x - p.tap_origin->first, y - p.tap_origin->second) > kDragStartDistance) {
    // Clearing the tap, press-time, long-press and text-field state makes sure the release is not
    // handled as a tap or long press.
    Message drag = std::move(p.drag_msg);
    p.drag_msg = Message();
    p.tap_origin.reset();
    p.press_time.reset();
    p.long_press_msg = Message();
    p.text_field.reset();
    p.drag_active = true;
    mark(s);
    // The app receives the drag message directly, then any button repeat stops and the view is
    // rebuilt.
    if (ctx.app) ctx.app->update(std::move(drag));
    stop_button_repeat(ctx.timers);
    rebuild_view_and_overlays(ctx.surfaces, ctx.own_overlays);
  }
  // The drag check runs before `move_press`, so classification sees `drag_active` already set.
  move_press(ctx, id, x, y);
  // The cursor is updated last so it reflects the drag state and hover set above.
  update_cursor_shape(ctx.input, ctx.surfaces, id);
}

}  // namespace fenra
