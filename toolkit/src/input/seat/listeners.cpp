/*
 * Collects Wayland seat events into per-context frames and hands them on. Pointer events queue in
 * Frames until wl_pointer.frame, or flush at once before version 5, with axis values summed into
 * one Axis event appended at the end of the frame. Touch events queue until the touch frame.
 * Pointer events on per-output surfaces are dropped where they arrive, and touch downs there carry
 * no surface. Keyboard events go straight to the keyboard code with their key serials recorded.
 * wayland_device_requests builds the requests that make devices and attach these listeners, each
 * keeping the InputContext address, so the context must outlive those objects.
 */
#include "input/seat/listeners.h"

#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <clocale>
#include <cstdlib>

#include "cursor-shape-v1-client-protocol.h"
#include "clipboard/clipboard.h"
#include "surfaces/configure.h"
#include "surfaces/handlers.h"
#include "input/keyboard/keyboard.h"
#include "input/pointer/pointer.h"
#include "input/seat/seats.h"
#include "input/serials.h"
#include "input/touch/touch.h"

namespace fenra {

namespace {

// One buffer per InputContext, held in input_frames. pointer_surface is where the current pointer
// events land, and axis sums the scroll deltas of the open frame.
struct Frames {
  std::vector<PointerEvent> pointer;
  std::vector<TouchEvent> touch;
  SurfaceId pointer_surface = SurfaceId::main();
  bool pointer_on_per_output = false;
  PointerEvent::Axis axis;
  bool axis_seen = false;
};

// Made on first use; the stored pointer is cast back to the Frames made here.
Frames& frames(InputContext& ctx) {
  if (!ctx.input.input_frames) ctx.input.input_frames = std::make_shared<Frames>();
  auto& f = *static_cast<Frames*>(ctx.input.input_frames.get());
  // The pointer may still be over an overlay that has just gone; its events belong to the
  // main window from then on, never to a record that no longer exists.
  if (auto id = f.pointer_surface.overlay_id(); id && !ctx.surfaces.overlays.count(*id))
    f.pointer_surface = SurfaceId::main();
  return f;
}

// Linear search for a created per-output surface with this wl_surface.
bool is_per_output(const SurfaceRecords& surfaces, wl_surface* s) {
  for (const auto& st : surfaces.per_output)
    if (st.role.created() && st.role.surface == s) return true;
  return false;
}

// --- pointer ------------------------------------------------------------------------------

void flush_pointer(InputContext& ctx) {
  auto& f = frames(ctx);
  // The scroll sum goes last, on the surface the pointer is on at flush time, and resets with its
  // source so the next frame starts from zero.
  if (f.axis_seen) {
    f.pointer.push_back({f.pointer_surface, f.axis});
    f.axis = {};
    f.axis_seen = false;
  }
  auto events = std::move(f.pointer);
  // A moved-from vector is valid but not surely empty; clear makes the next frame start empty.
  f.pointer.clear();
  if (!events.empty()) pointer_frame(ctx, std::move(events));
}

// Before version 5 there is no frame event: every event is its own frame.
void push_pointer(InputContext& ctx, wl_pointer* p, PointerEvent ev) {
  auto& f = frames(ctx);
  // Events on a per-output surface are dropped, not queued.
  if (f.pointer_on_per_output) return;
  f.pointer.push_back(std::move(ev));
  if (wl_pointer_get_version(p) < 5) flush_pointer(ctx);
}

void p_enter(void* data, wl_pointer* p, std::uint32_t serial, wl_surface* s, wl_fixed_t x,
             wl_fixed_t y) {
  auto& ctx = *static_cast<InputContext*>(data);
  auto& f = frames(ctx);
  // Enter decides where this pointer's following events go until the next enter; unknown surfaces
  // fall back to the main window.
  f.pointer_on_per_output = is_per_output(ctx.surfaces, s);
  f.pointer_surface = surface_id_for(ctx.surfaces, s).value_or(SurfaceId::main());
  push_pointer(ctx, p,
               {f.pointer_surface,
                PointerEvent::Enter{serial, wl_fixed_to_double(x), wl_fixed_to_double(y)}});
}
void p_leave(void* data, wl_pointer* p, std::uint32_t, wl_surface*) {
  auto& ctx = *static_cast<InputContext*>(data);
  push_pointer(ctx, p, {frames(ctx).pointer_surface, PointerEvent::Leave{}});
}
void p_motion(void* data, wl_pointer* p, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto& ctx = *static_cast<InputContext*>(data);
  push_pointer(ctx, p,
               {frames(ctx).pointer_surface,
                PointerEvent::Motion{wl_fixed_to_double(x), wl_fixed_to_double(y)}});
}
void p_button(void* data, wl_pointer* p, std::uint32_t serial, std::uint32_t, std::uint32_t button,
              std::uint32_t state) {
  auto& ctx = *static_cast<InputContext*>(data);
  push_pointer(ctx, p,
               {frames(ctx).pointer_surface,
                PointerEvent::Button{serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED}});
}
void p_axis(void* data, wl_pointer* p, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
  auto& ctx = *static_cast<InputContext*>(data);
  auto& f = frames(ctx);
  if (f.pointer_on_per_output) return;
  // Axis events within one frame add up: vertical 10 then 5 give one Axis with vertical 15. Before
  // version 5, each axis event flushes on its own.
  if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
    f.axis.vertical += wl_fixed_to_double(value);
  else
    f.axis.horizontal += wl_fixed_to_double(value);
  f.axis_seen = true;
  if (wl_pointer_get_version(p) < 5) flush_pointer(ctx);
}
void p_frame(void* data, wl_pointer*) {
  flush_pointer(*static_cast<InputContext*>(data));
}
void p_axis_source(void* data, wl_pointer*, std::uint32_t source) {
  // The source is kept for the Axis of the open frame and cleared with it at flush.
  frames(*static_cast<InputContext*>(data)).axis.source = source;
}
// Stop, discrete, value120 and relative-direction events are received and ignored; scrolling uses
// only the continuous values.
void p_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void p_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void p_axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void p_axis_relative_direction(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}

// The extra handler sits right after the members of wl_pointer_listener, giving the table a slot
// for one more event than base declares. base must stay first, since its address is what gets
// registered.
struct PointerListener {
  wl_pointer_listener base;
  void (*relative_direction)(void*, wl_pointer*, std::uint32_t, std::uint32_t);
};
const PointerListener kPointer = {{p_enter, p_leave, p_motion, p_button, p_axis, p_frame,
                                   p_axis_source, p_axis_stop, p_axis_discrete, p_axis_value120},
                                  p_axis_relative_direction};

// --- touch --------------------------------------------------------------------------------

void t_down(void* data, wl_touch*, std::uint32_t serial, std::uint32_t, wl_surface* s,
            std::int32_t id, wl_fixed_t x, wl_fixed_t y) {
  auto& ctx = *static_cast<InputContext*>(data);
  // A touch down on a per-output surface keeps an empty surface id instead of falling back to the
  // main window.
  std::optional<SurfaceId> sid;
  if (!is_per_output(ctx.surfaces, s))
    sid = surface_id_for(ctx.surfaces, s).value_or(SurfaceId::main());
  frames(ctx).touch.push_back(
      {TouchEvent::Down{id, sid, wl_fixed_to_double(x), wl_fixed_to_double(y), serial}});
}
void t_up(void* data, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t id) {
  frames(*static_cast<InputContext*>(data)).touch.push_back({TouchEvent::Up{id}});
}
void t_motion(void* data, wl_touch*, std::uint32_t, std::int32_t id, wl_fixed_t x, wl_fixed_t y) {
  frames(*static_cast<InputContext*>(data))
      .touch.push_back({TouchEvent::Motion{id, wl_fixed_to_double(x), wl_fixed_to_double(y)}});
}
void t_frame(void* data, wl_touch*) {
  auto& ctx = *static_cast<InputContext*>(data);
  // Moved and then cleared, as with the pointer frame, before touch_frame runs.
  auto events = std::move(frames(ctx).touch);
  frames(ctx).touch.clear();
  touch_frame(ctx, std::move(events));
}
void t_cancel(void* data, wl_touch*) {
  auto& ctx = *static_cast<InputContext*>(data);
  // A cancel discards the touches queued for the open frame and sends a frame holding only Cancel.
  frames(ctx).touch.clear();
  touch_frame(ctx, {TouchEvent{TouchEvent::Cancel{}}});
}
void t_shape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void t_orientation(void*, wl_touch*, std::int32_t, wl_fixed_t) {}
const wl_touch_listener kTouch = {t_down,   t_up,    t_motion,     t_frame,
                                  t_cancel, t_shape, t_orientation};

// --- keyboard: serials here; keymap, focus, keys and repeat live with the keyboard ----------

void k_keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  keyboard_keymap(static_cast<InputContext*>(data)->input, format, fd, size);
}
void k_enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* s, wl_array*) {
  keyboard_enter(*static_cast<InputContext*>(data), s);
}
void k_leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
  keyboard_leave(*static_cast<InputContext*>(data));
}
void k_key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t time, std::uint32_t key,
           std::uint32_t state) {
  auto& ctx = *static_cast<InputContext*>(data);
  // The serial is recorded before keyboard_key runs, so whatever the key starts sees it as the
  // latest key serial.
  record_serial(ctx.input, SerialKind::Key, serial);
  keyboard_key(ctx, time, key, state);
}
void k_modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                 std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
  keyboard_modifiers(static_cast<InputContext*>(data)->input, depressed, latched, locked, group);
}
void k_repeat_info(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  auto& ctx = *static_cast<InputContext*>(data);
  keyboard_repeat_info(ctx, rate, delay);
  // Held buttons repeat after the keyboard's delay too.
  ctx.input.repeat_delay = ctx.input.keyboard.repeat_delay;
}
const wl_keyboard_listener kKeyboard = {k_keymap, k_enter,     k_leave,
                                        k_key,    k_modifiers, k_repeat_info};

// --- seats --------------------------------------------------------------------------------

std::size_t seat_index(const InputRecord& input, wl_seat* seat) {
  // Returns size() when the seat is not found, which the seat handlers treat as out of range and
  // ignore.
  for (std::size_t i = 0; i < input.seats.size(); ++i)
    if (input.seats[i].seat == seat) return i;
  return input.seats.size();
}

void seat_capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
  auto& ctx = *static_cast<InputContext*>(data);
  on_seat_capabilities(ctx, seat_index(ctx.input, seat), caps, wayland_device_requests(ctx));
}
void seat_name(void* data, wl_seat* seat, const char* name) {
  auto& ctx = *static_cast<InputContext*>(data);
  on_seat_name(ctx.input, seat_index(ctx.input, seat), name ? name : "");
}
const wl_seat_listener kSeat = {seat_capabilities, seat_name};

}  // namespace

// Cursor-shape and data-device requests stay empty when the compositor lacks their manager;
// on_seat_capabilities and on_new_seat check for that before calling them.
DeviceRequests wayland_device_requests(InputContext& ctx) {
  DeviceRequests rq;
  InputContext* data = &ctx;
  rq.get_keyboard = [data](wl_seat* seat) {
    auto* k = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(k, &kKeyboard, data);
    // keyboard_created receives the bound version of the new keyboard.
    keyboard_created(*data, wl_keyboard_get_version(k));
    return k;
  };
  rq.get_pointer = [data](wl_seat* seat) {
    auto* p = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(p, &kPointer.base, data);
    return p;
  };
  rq.get_touch = [data](wl_seat* seat) {
    auto* t = wl_seat_get_touch(seat);
    wl_touch_add_listener(t, &kTouch, data);
    return t;
  };
  if (ctx.globals.cursor_shape_manager) {
    rq.get_cursor_shape_device = [data](wl_pointer* p) {
      return wp_cursor_shape_manager_v1_get_pointer(data->globals.cursor_shape_manager, p);
    };
  }
  if (ctx.globals.data_device_manager) {
    rq.get_data_device = [data](wl_seat* seat) {
      auto* device =
          wl_data_device_manager_get_data_device(data->globals.data_device_manager, seat);
      attach_data_device(data->clipboard, device, clipboard_links(*data));
      return device;
    };
  }
  // Dropping a proxy without a release request: the compositor keeps the object until the
  // connection ends, which is what withdrawing a capability asks of the client.
  rq.drop = [](void* proxy) { wl_proxy_destroy(static_cast<wl_proxy*>(proxy)); };
  return rq;
}

void attach_seat_listener(InputContext& ctx, wl_seat* seat) {
  wl_seat_add_listener(seat, &kSeat, &ctx);
}

void attach_seat_listeners(InputContext& ctx) {
  for (auto& s : ctx.input.seats) attach_seat_listener(ctx, s.seat);
}

void attach_seats_and_outputs(InputContext& ctx) {
  attach_seat_listeners(ctx);
  for (auto& out : ctx.globals.outputs) attach_output_listener(ctx.surfaces, out.output);
}

ClipboardLinks clipboard_links(const InputContext& ctx) {
  return {ctx.globals.display, ctx.globals.data_device_manager, ctx.timers.loop};
}

void create_data_device(InputContext& ctx) {
  // Nothing happens when a data device exists already, or there is no manager or no seat;
  // otherwise the first seat's device is made.
  if (ctx.clipboard.device || !ctx.globals.data_device_manager || ctx.input.seats.empty()) return;
  attach_data_device(ctx.clipboard,
                     wl_data_device_manager_get_data_device(ctx.globals.data_device_manager,
                                                            ctx.input.seats[0].seat),
                     clipboard_links(ctx));
}

}  // namespace fenra
