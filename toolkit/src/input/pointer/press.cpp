#include <wayland-client.h>

#include "input/text_editing/context_menu_action.h"
#include "input/pointer/cursor_shape.h"
#include "input/text_editing/cursor.h"
#include "input/dispatch/outcomes.h"
#include "surfaces/surface_access.h"
#include "input/dispatch/password_toggle.h"
#include "input/gesture/gesture.h"
#include "input/hold/hold.h"
#include "input/pointer/pointer.h"
#include "input/repeat/button.h"
#include "input/serials.h"
#include "input/text_input/text_input.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {

void pointer_motion_at(InputContext& app, SurfaceId id, float x, float y);

namespace {

constexpr float kResizeBorder = 6.0f;

void clear_tooltips(InputContext& app) {
  app.own_overlays.pending_tooltip.reset();
  if (app.own_overlays.current_tooltip) {
    app.own_overlays.current_tooltip.reset();
    app.own_overlays.dirty = true;
  }
}

void note_press_serial(InputContext& app, std::uint32_t serial) {
  app.input.press_serials.pointer_press = serial;
  app.input.press_serials.grab_press = serial;
  record_serial(app.input, SerialKind::PointerButton, serial);
}

}  // namespace

// What the press on a widget does once the press has begun, for pointer and touch alike.
void press_widget(InputContext& app, SurfaceId id, const PressBegin& begun, float x, float y) {
  move_keyboard_focus(app, id, begun.pressed);
  if (begun.message) app.pending.push_back(begun.message);
  if (!begun.pressed) {
    register_click(app, x, y);
    return;
  }
  auto& s = surface_mut(app.surfaces, id);
  const HitRegion* r = region_with_key(s.hit_regions, *begun.pressed);
  if (!r) {
    register_click(app, x, y);
    return;
  }
  if (auto* tap = std::get_if<Interaction::Press>(&r->interaction.kind)) {
    if (tap->repeat) {
      if (auto m = outcome_message(r->interaction)) {
        app.pending.push_back(std::move(m));
        start_button_repeat(app, id, *begun.pressed);
        return;
      }
    }
  } else if (std::holds_alternative<Interaction::TextEdit>(r->interaction.kind)) {
    auto key = *begun.pressed;
    if (password_toggle_hit(app, id, key, x, y)) {
      register_click(app, x, y);
    } else if (register_click(app, x, y)) {
      select_word_at(app, id, key, x, y);
    } else {
      place_caret(app, id, key, x, y);
    }
    return;
  }
  register_click(app, x, y);
}

std::uint32_t resize_edge(float x, float y, float W, float H, float e) {
  int col = x < e ? 0 : (x <= W - e ? 1 : 2);
  int row = y < e ? 0 : (y <= H - e ? 1 : 2);
  static const std::uint32_t kEdges[3][3] = {{5, 1, 9}, {4, 0, 8}, {6, 2, 10}};
  return kEdges[row][col];
}

FrameAction window_frame_action(const SurfaceState& s, bool is_main_toplevel, float x, float y) {
  float scale = static_cast<float>(s.scale());
  float e = kResizeBorder * scale;
  float W = static_cast<float>(s.width) * scale, H = static_cast<float>(s.height) * scale;
  std::uint32_t edge = resize_edge(x, y, W, H, e);
  float inset = s.top_inset * scale;
  if (inset > 0 && y < inset) {
    if (x >= s.close_x && x <= s.close_x + s.close_w && y >= s.close_y &&
        y <= s.close_y + s.close_h && s.close_w > 0)
      return {FrameAction::Close{}};
    if (!is_main_toplevel) return {FrameAction::Consumed{}};
    if (edge) return {FrameAction::Resize{edge}};
    return {FrameAction::Move{}};
  }
  if (is_main_toplevel && edge) return {FrameAction::Resize{edge}};
  return {FrameAction::None{}};
}

void left_press(InputContext& app, SurfaceId id, const PointerEvent::Button& b, float x, float y) {
  clear_tooltips(app);
  note_press_serial(app, b.serial);
  app.input.pointer_x = x;
  app.input.pointer_y = y;
  if (run_context_menu_action(app, id, x, y)) return;
  bool main_toplevel = id.is_main() && app.surfaces.main.role.kind == SurfaceRole::Kind::Window &&
                       app.surfaces.main.role.toplevel != nullptr;
  auto action = window_frame_action(surface_mut(app.surfaces, id), main_toplevel, x, y);
  wl_seat* seat = app.input.seats.empty() ? nullptr : app.input.seats.front().seat;
  if (std::holds_alternative<FrameAction::Close>(action.v)) {
    app.exit = true;
    return;
  }
  if (std::holds_alternative<FrameAction::Consumed>(action.v)) return;
  if (std::holds_alternative<FrameAction::Move>(action.v)) {
    if (seat) xdg_toplevel_move(app.surfaces.main.role.toplevel, seat, b.serial);
    return;
  }
  if (auto* r = std::get_if<FrameAction::Resize>(&action.v)) {
    if (seat) xdg_toplevel_resize(app.surfaces.main.role.toplevel, seat, b.serial, r->edge);
    return;
  }
  auto& s = surface_mut(app.surfaces, id);
  auto begun = begin_press(s.press, s.hit_regions, s.scroll_regions, x, y, app.timers.now());
  s.press.from_pointer = true;
  s.needs_redraw = true;
  press_widget(app, id, begun, x, y);
  update_cursor_shape(app.input, app.surfaces, id);
}

void left_release(InputContext& app, SurfaceId id, float x, float y) {
  app.input.pointer_x = x;
  app.input.pointer_y = y;
  bool drag = any_drag(app);
  auto params = gesture_params(app, id);
  auto& s = surface_mut(app.surfaces, id);
  s.needs_redraw = true;
  auto effects = classify_release(s.press, s.hit_regions, params, drag, x, y);
  apply_release_effects(app, id, std::move(effects));
  stop_button_repeat(app);
  update_cursor_shape(app.input, app.surfaces, id);
}

void right_press(InputContext& app, SurfaceId id, float x, float y) {
  app.input.pointer_x = x;
  app.input.pointer_y = y;
  auto& s = surface_mut(app.surfaces, id);
  const HitRegion* top = topmost_region(s.hit_regions, x, y);
  if (top) {
    if (auto* tap = std::get_if<Interaction::Press>(&top->interaction.kind);
        tap && tap->second_message) {
      app.pending.push_back(tap->second_message);
      mark(s);
      return;
    }
    if (std::holds_alternative<Interaction::TextEdit>(top->interaction.kind)) {
      auto key = top->widget_index;
      if (s.text_edit.focused != key) move_keyboard_focus(app, id, key);
      open_context_menu(app, id, key, x, y);
      return;
    }
  }
  if (s.context_menu) {
    s.context_menu.reset();
    mark(s);
  }
}

void pointer_frame(InputContext& app, std::vector<PointerEvent> events) {
  for (auto& ev : events) {
    // An overlay closed while this frame was collected: its events go to the main window.
    SurfaceId id = find_surface(app.surfaces, ev.surface) ? ev.surface : SurfaceId::main();
    app.input.pointer_focus = id;
    float scale = static_cast<float>(surface_mut(app.surfaces, id).scale());
    auto pos = [&](double x, double y) {
      return std::pair{static_cast<float>(x) * scale, static_cast<float>(y) * scale};
    };
    if (auto* e = std::get_if<PointerEvent::Enter>(&ev.v)) {
      app.input.enter_serial = e->serial;
      auto [x, y] = pos(e->x, e->y);
      app.input.pointer_x = x;
      app.input.pointer_y = y;
      app.input.cursor_shape = kNoCursorShape;
      update_cursor_shape(app.input, app.surfaces, id);
    } else if (std::holds_alternative<PointerEvent::Leave>(ev.v)) {
    } else if (auto* m = std::get_if<PointerEvent::Motion>(&ev.v)) {
      auto [x, y] = pos(m->x, m->y);
      pointer_motion_at(app, id, x, y);
    } else if (auto* b = std::get_if<PointerEvent::Button>(&ev.v)) {
      float x = app.input.pointer_x, y = app.input.pointer_y;
      if (b->button == kButtonLeft && b->pressed)
        left_press(app, id, *b, x, y);
      else if (b->button == kButtonLeft)
        left_release(app, id, x, y);
      else if (b->button == kButtonRight && b->pressed)
        right_press(app, id, x, y);
    } else if (auto* a = std::get_if<PointerEvent::Axis>(&ev.v)) {
      scroll_by_axis(app, id, *a, app.input.pointer_x, app.input.pointer_y);
    }
  }
}

}  // namespace fenra
