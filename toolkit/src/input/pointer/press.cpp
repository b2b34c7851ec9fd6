/*
 * Turns pointer frames into actions. Each event lands on a live surface, with a vanished overlay's
 * events going to the main window, and its position is scaled to buffer pixels; buttons and the
 * wheel act at the last stored position. A left press is tried in turn as a context-menu item, as
 * a window-frame action (close, move, resize or swallow), and only then as a widget press through
 * begin_press and press_widget, which touch presses share. A left release classifies the press and
 * ends any button repeat. A right press sends a secondary message, opens a text field's context
 * menu, or closes an open menu.
 */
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
#include "overlays/tooltips.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {

void pointer_motion_at(InputContext& ctx, SurfaceId id, float x, float y);

namespace {

constexpr float kResizeBorder = 6.0f;

// The one press serial fills both press slots and the serial record, so later requests that need
// the latest button serial find this press.
void note_press_serial(InputRecord& input, std::uint32_t serial) {
  input.press_serials.pointer_press = serial;
  input.press_serials.grab_press = serial;
  record_serial(input, SerialKind::PointerButton, serial);
}

}  // namespace

// What the press on a widget does once the press has begun, for pointer and touch alike.
void press_widget(InputContext& ctx, SurfaceId id, const PressBegin& begun, float x, float y) {
  // Focus moves first, even when no widget was pressed, and begun.message is queued before any
  // click is counted.
  move_keyboard_focus(ctx, id, begun.pressed);
  if (begun.message) ctx.pending.push_back(begun.message);
  if (!begun.pressed) {
    register_click(ctx, x, y);
    return;
  }
  auto& s = surface_mut(ctx.surfaces, id);
  const HitRegion* r = region_with_key(s.hit_regions, *begun.pressed);
  if (!r) {
    register_click(ctx, x, y);
    return;
  }
  // A repeat button with a message starts its repeat and returns without registering a click; one
  // without a message falls through to register_click at the end.
  if (auto* tap = std::get_if<Interaction::Press>(&r->interaction.kind)) {
    if (tap->repeat) {
      if (auto m = outcome_message(r->interaction)) {
        ctx.pending.push_back(std::move(m));
        start_button_repeat(ctx, id, *begun.pressed);
        return;
      }
    }
  } else if (std::holds_alternative<Interaction::TextEdit>(r->interaction.kind)) {
    // Each branch registers the click once. When register_click reports true, the word at (x, y)
    // is selected, otherwise the caret is placed there; a hit on the password toggle only counts
    // the click.
    auto key = *begun.pressed;
    if (password_toggle_hit(ctx, id, key, x, y)) {
      register_click(ctx, x, y);
    } else if (register_click(ctx, x, y)) {
      select_word_at(ctx, id, key, x, y);
    } else {
      place_caret(ctx, id, key, x, y);
    }
    return;
  }
  register_click(ctx, x, y);
}

// col and row pick the low, middle or high band on each axis, and a point exactly e from an edge
// counts as middle. Example: W = H = 100, e = 6, point (3, 50) gives col 0, row 1, so
// kEdges[1][0]; the middle cell gives 0, no edge.
std::uint32_t resize_edge(float x, float y, float W, float H, float e) {
  int col = x < e ? 0 : (x <= W - e ? 1 : 2);
  int row = y < e ? 0 : (y <= H - e ? 1 : 2);
  static const std::uint32_t kEdges[3][3] = {{5, 1, 9}, {4, 0, 8}, {6, 2, 10}};
  return kEdges[row][col];
}

// Sizes are logical and scaled here to buffer pixels like x and y: width 800 at scale 2 gives W =
// 1600 and a 12-pixel border. The close rectangle is compared as stored and counts only when
// close_w is positive.
FrameAction window_frame_action(const SurfaceState& s, bool is_main_toplevel, float x, float y) {
  float scale = static_cast<float>(s.scale());
  float e = kResizeBorder * scale;
  float W = static_cast<float>(s.width) * scale, H = static_cast<float>(s.height) * scale;
  std::uint32_t edge = resize_edge(x, y, W, H, e);
  float inset = s.top_inset * scale;
  // Inside the title bar, close is tested first, another surface's bar swallows the press, and on
  // the main toplevel a border band resizes while the rest moves. Below the bar, only the main
  // toplevel's border resizes; None hands the press on to the widgets.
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

// Tooltips drop and the serial and position are stored before anything can return, and an open
// context menu's item wins over the frame beneath it.
void left_press(InputContext& ctx, SurfaceId id, const PointerEvent::Button& b, float x, float y) {
  drop_tooltips(ctx.own_overlays);
  note_press_serial(ctx.input, b.serial);
  ctx.input.pointer_x = x;
  ctx.input.pointer_y = y;
  if (run_context_menu_action(ctx, id, x, y)) return;
  bool main_toplevel = id.is_main() && ctx.surfaces.main.role.kind == SurfaceRole::Kind::Window &&
                       ctx.surfaces.main.role.toplevel != nullptr;
  auto action = window_frame_action(surface_mut(ctx.surfaces, id), main_toplevel, x, y);
  // Move and resize use the first seat; with no seat, the frame press is still swallowed.
  wl_seat* seat = ctx.input.seats.empty() ? nullptr : ctx.input.seats.front().seat;
  if (std::holds_alternative<FrameAction::Close>(action.v)) {
    ctx.exit = true;
    return;
  }
  if (std::holds_alternative<FrameAction::Consumed>(action.v)) return;
  if (std::holds_alternative<FrameAction::Move>(action.v)) {
    if (seat) xdg_toplevel_move(ctx.surfaces.main.role.toplevel, seat, b.serial);
    return;
  }
  if (auto* r = std::get_if<FrameAction::Resize>(&action.v)) {
    if (seat) xdg_toplevel_resize(ctx.surfaces.main.role.toplevel, seat, b.serial, r->edge);
    return;
  }
  auto& s = surface_mut(ctx.surfaces, id);
  auto begun = begin_press(s.press, s.hit_regions, s.scroll_regions, x, y, ctx.timers.now());
  // Only presses the frame left alone reach here, and from_pointer marks the press as the
  // pointer's rather than a touch's.
  s.press.from_pointer = true;
  s.needs_redraw = true;
  press_widget(ctx, id, begun, x, y);
  update_cursor_shape(ctx.input, ctx.surfaces, id);
}

void left_release(InputContext& ctx, SurfaceId id, float x, float y) {
  ctx.input.pointer_x = x;
  ctx.input.pointer_y = y;
  bool drag = any_drag(ctx.surfaces);
  auto params = gesture_params(ctx.surfaces, id);
  auto& s = surface_mut(ctx.surfaces, id);
  s.needs_redraw = true;
  auto effects = classify_release(s.press, s.hit_regions, params, drag, x, y);
  apply_release_effects(ctx, id, std::move(effects));
  // Any held repeat button stops only after the release effects are applied.
  stop_button_repeat(ctx.timers);
  update_cursor_shape(ctx.input, ctx.surfaces, id);
}

void right_press(InputContext& ctx, SurfaceId id, float x, float y) {
  ctx.input.pointer_x = x;
  ctx.input.pointer_y = y;
  auto& s = surface_mut(ctx.surfaces, id);
  // Only the topmost region counts; a text field takes focus only if it lacks it.
  const HitRegion* top = topmost_region(s.hit_regions, x, y);
  if (top) {
    if (auto* tap = std::get_if<Interaction::Press>(&top->interaction.kind);
        tap && tap->second_message) {
      ctx.pending.push_back(tap->second_message);
      mark(s);
      return;
    }
    if (std::holds_alternative<Interaction::TextEdit>(top->interaction.kind)) {
      auto key = top->widget_index;
      if (s.text_edit.focused != key) move_keyboard_focus(ctx, id, key);
      open_context_menu(ctx, id, key, x, y);
      return;
    }
  }
  if (s.context_menu) {
    s.context_menu.reset();
    mark(s);
  }
}

void pointer_frame(InputContext& ctx, std::vector<PointerEvent> events) {
  for (auto& ev : events) {
    // An overlay closed while this frame was collected: its events go to the main window.
    SurfaceId id = find_surface(ctx.surfaces, ev.surface) ? ev.surface : SurfaceId::main();
    // Every event, a leave included, sets pointer_focus; a leave does nothing more.
    ctx.input.pointer_focus = id;
    float scale = static_cast<float>(surface_mut(ctx.surfaces, id).scale());
    // Surface-local coordinates become buffer pixels: (10.5, 3) at scale 2 becomes (21, 6).
    auto pos = [&](double x, double y) {
      return std::pair{static_cast<float>(x) * scale, static_cast<float>(y) * scale};
    };
    if (auto* e = std::get_if<PointerEvent::Enter>(&ev.v)) {
      ctx.input.enter_serial = e->serial;
      auto [x, y] = pos(e->x, e->y);
      ctx.input.pointer_x = x;
      ctx.input.pointer_y = y;
      ctx.input.cursor_shape = kNoCursorShape;
      update_cursor_shape(ctx.input, ctx.surfaces, id);
    } else if (std::holds_alternative<PointerEvent::Leave>(ev.v)) {
    } else if (auto* m = std::get_if<PointerEvent::Motion>(&ev.v)) {
      auto [x, y] = pos(m->x, m->y);
      pointer_motion_at(ctx, id, x, y);
    } else if (auto* b = std::get_if<PointerEvent::Button>(&ev.v)) {
      // Buttons carry no position and use the one stored by the last enter, motion or press. Right
      // releases and other buttons have no effect.
      float x = ctx.input.pointer_x, y = ctx.input.pointer_y;
      if (b->button == kButtonLeft && b->pressed)
        left_press(ctx, id, *b, x, y);
      else if (b->button == kButtonLeft)
        left_release(ctx, id, x, y);
      else if (b->button == kButtonRight && b->pressed)
        right_press(ctx, id, x, y);
    } else if (auto* a = std::get_if<PointerEvent::Axis>(&ev.v)) {
      scroll_by_axis(ctx, id, *a, ctx.input.pointer_x, ctx.input.pointer_y);
    }
  }
}

}  // namespace fenra
