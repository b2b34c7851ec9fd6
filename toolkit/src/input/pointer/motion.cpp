#include <cmath>

#include "input/pointer/cursor_shape.h"
#include "input/dispatch/outcomes.h"
#include "surfaces/surface_access.h"
#include "input/gesture/gesture.h"
#include "input/hold/hold.h"
#include "input/pointer/pointer.h"
#include "input/repeat/button.h"

namespace fenra {

namespace {

constexpr auto kTooltipDelay = std::chrono::milliseconds(600);
constexpr float kDragStartDistance = 24.0f;

bool is_slider_or_gone(const SurfaceState& s, std::optional<std::uint64_t> key) {
  if (!key) return true;
  const HitRegion* r = region_with_key(s.hit_regions, *key);
  return !r || std::holds_alternative<Interaction::Slider>(r->interaction.kind);
}

}  // namespace

void pointer_hover(InputContext& app, SurfaceId id, float x, float y) {
  auto& s = surface_mut(app.surfaces, id);
  const HitRegion* top = topmost_region(s.hit_regions, x, y);
  std::optional<std::uint64_t> now_key;
  if (top) now_key = top->widget_index;
  if (now_key == s.hovered_key) return;
  bool sliders = is_slider_or_gone(s, s.hovered_key) && is_slider_or_gone(s, now_key);
  s.hovered_key = now_key;
  if (!sliders) s.needs_redraw = true;
  if (!top) {
    app.own_overlays.pending_tooltip.reset();
    if (app.own_overlays.current_tooltip) {
      app.own_overlays.current_tooltip.reset();
      app.own_overlays.dirty = true;
    }
    return;
  }
  if (top->tooltip) {
    bool same = app.own_overlays.pending_tooltip &&
                app.own_overlays.pending_tooltip->anchor == id &&
                app.own_overlays.pending_tooltip->key == now_key;
    if (!same)
      app.own_overlays.pending_tooltip =
          Tooltip{*top->tooltip, id, app.timers.now() + kTooltipDelay, now_key, top->rect};
    if (app.own_overlays.current_tooltip) {
      app.own_overlays.current_tooltip.reset();
      app.own_overlays.dirty = true;
    }
  } else {
    app.own_overlays.pending_tooltip.reset();
  }
}

void scroll_by_axis(InputContext& app, SurfaceId id, const PointerEvent::Axis& axis, float x,
                    float y) {
  auto& s = surface_mut(app.surfaces, id);
  float factor = axis.source && *axis.source == kAxisSourceWheel ? 10.0f : 1.0f;
  float dx = static_cast<float>(axis.horizontal) * factor;
  float dy = static_cast<float>(axis.vertical) * factor;
  const ScrollRegion* area = nullptr;
  for (const auto& a : s.scroll_regions)
    if (rect_contains(a.rect, x, y)) {
      area = &a;
      break;
    }
  if (area) {
    auto& off = s.scroll_offsets[area->widget_index];
    switch (area->axis) {
      case ScrollAxis::Both:
        off.first = std::max(off.first + dx, 0.0f);
        off.second = std::max(off.second + dy, 0.0f);
        break;
      case ScrollAxis::Horizontal:
        off.first = std::max(off.first + dx + dy, 0.0f);
        break;
      case ScrollAxis::Vertical:
        off.second = std::max(off.second + dy, 0.0f);
        break;
    }
  } else {
    app.surfaces.main_dirty = true;
    app.own_overlays.dirty = true;
  }
  mark(s);
}

void move_press(InputContext& app, SurfaceId id, float x, float y) {
  bool drag = any_drag(app);
  auto& st = surface_mut(app.surfaces, id);
  auto outcome = classify_motion(st.press, st.hit_regions, st.scroll_offsets,
                                 gesture_params(app, id), drag, x, y);
  apply_motion_outcome(app, id, std::move(outcome));
  auto& after = surface_mut(app.surfaces, id);
  if (after.press.pressed) {
    const HitRegion* r = region_with_key(after.hit_regions, *after.press.pressed);
    if (r && std::holds_alternative<Interaction::TextEdit>(r->interaction.kind))
      extend_selection(app, id, *after.press.pressed, x, y);
  }
}

void pointer_motion_at(InputContext& app, SurfaceId id, float x, float y) {
  app.input.pointer_x = x;
  app.input.pointer_y = y;
  pointer_hover(app, id, x, y);
  auto& s = surface_mut(app.surfaces, id);
  auto& p = s.press;
  if (p.tap_origin && p.drag_msg &&
      std::hypot(x - p.tap_origin->first, y - p.tap_origin->second) > kDragStartDistance) {
    Message drag = std::move(p.drag_msg);
    p.drag_msg = Message();
    p.tap_origin.reset();
    p.press_time.reset();
    p.long_press_msg = Message();
    p.text_field.reset();
    p.drag_active = true;
    mark(s);
    if (app.app) app.app->update(std::move(drag));
    stop_button_repeat(app);
    app.surfaces.main_dirty = true;
    app.own_overlays.dirty = true;
  }
  move_press(app, id, x, y);
  update_cursor_shape(app.input, app.surfaces, id);
}

}  // namespace fenra
