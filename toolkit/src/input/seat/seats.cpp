/*
 * Tracks seats and the single set of input devices they share. Capability events create or drop
 * each device when a seat's flag for it changes. Seats added or removed while running change the
 * seat list, and a removed output takes its per-output surfaces with it. All Wayland requests go
 * through DeviceRequests, so tests can pass recording functions instead.
 */
#include "input/seat/seats.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>

#include "input/seat/listeners.h"
#include "input/touch/touch.h"
#include "surfaces/globals.h"
#include "surfaces/handlers.h"
#include "util/log.h"

namespace fenra {

// The first variable that is set and non-empty wins: LC_ALL empty and LC_CTYPE set gives
// LC_CTYPE's value.
std::string compose_locale(const std::function<const char*(const char*)>& getenv_fn) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = getenv_fn(name);
    if (v && *v) return v;
  }
  return "C";
}

void on_seat_capabilities(InputContext& ctx, std::size_t index, std::uint32_t caps,
                          const DeviceRequests& rq) {
  // An unknown index, such as seat_index's not-found size(), is ignored.
  if (index >= ctx.input.seats.size()) return;
  auto& d = ctx.input.devices;
  wl_seat* seat = ctx.input.seats[index].seat;

  bool keyboard = caps & kCapKeyboard;
  // A device is touched only when this seat's flag changes, and one already held from another seat
  // is not made again.
  if (keyboard != ctx.input.seats[index].has_keyboard) {
    ctx.input.seats[index].has_keyboard = keyboard;
    if (keyboard && !d.keyboard) {
      d.keyboard = rq.get_keyboard(seat);
    } else if (!keyboard && d.keyboard) {
      rq.drop(d.keyboard);
      d.keyboard = nullptr;
    }
  }

  bool pointer = caps & kCapPointer;
  if (pointer != ctx.input.seats[index].has_pointer) {
    ctx.input.seats[index].has_pointer = pointer;
    if (pointer && !d.pointer) {
      wl_pointer* p = rq.get_pointer(seat);
      // A new cursor-shape device replaces the held one, which is dropped first; when none is
      // made, the held one stays.
      if (auto* device = rq.get_cursor_shape_device ? rq.get_cursor_shape_device(p) : nullptr) {
        if (d.cursor_shape_device) rq.drop(d.cursor_shape_device);
        d.cursor_shape_device = device;
      }
      d.pointer = p;
    } else if (!pointer && d.pointer) {
      rq.drop(d.pointer);
      d.pointer = nullptr;
    }
  }

  bool touch = caps & kCapTouch;
  if (touch != ctx.input.seats[index].has_touch) {
    ctx.input.seats[index].has_touch = touch;
    if (touch && !d.touch) {
      // Touch state is reset both before a new touch device and after dropping one, so no touch
      // point outlives the device it came from.
      if (reset_touch_state(ctx))
        log_line("[fenra] touch capability re-added — cleared touch state stranded across the gap");
      d.touch = rq.get_touch(seat);
    } else if (!touch && d.touch) {
      rq.drop(d.touch);
      d.touch = nullptr;
      if (reset_touch_state(ctx))
        log_line("[fenra] touch capability removed mid-gesture — reset stale touch state");
    }
  }
}

void on_seat_name(InputRecord& input, std::size_t index, std::string name) {
  if (index < input.seats.size()) input.seats[index].name = std::move(name);
}

void on_new_seat(InputContext& ctx, wl_seat* seat, std::uint32_t registry_name,
                 const DeviceRequests& rq) {
  // The seat starts with no capabilities; its capability events come later through its listener.
  ctx.input.seats.push_back(SeatState{seat, registry_name, false, false, false, {}});
  if (!ctx.clipboard.device && ctx.globals.data_device_manager && rq.get_data_device)
    ctx.clipboard.device = rq.get_data_device(seat);
}

std::uint32_t seat_version_limit() {
  return std::min<std::uint32_t>(10, static_cast<std::uint32_t>(wl_seat_interface.version));
}

void bind_announced_seat(InputContext& ctx, wl_registry* registry, std::uint32_t registry_name,
                         std::uint32_t version) {
  auto* seat = static_cast<wl_seat*>(wl_registry_bind(registry, registry_name, &wl_seat_interface,
                                                      std::min(version, seat_version_limit())));
  on_new_seat(ctx, seat, registry_name, wayland_device_requests(ctx));
  attach_seat_listener(ctx, seat);
}

void on_seat_removed(InputRecord& input, std::uint32_t registry_name) {
  std::erase_if(input.seats, [&](const SeatState& s) { return s.registry_name == registry_name; });
}

void on_output_removed(InputContext& ctx, std::uint32_t registry_name) {
  // The last output with this registry name wins, and an unknown name changes nothing. Per-output
  // surfaces go before the output is forgotten and released.
  wl_output* gone = nullptr;
  for (const auto& o : ctx.globals.outputs)
    if (o.name == registry_name) gone = o.output;
  if (!gone) return;
  std::erase_if(ctx.surfaces.per_output, [&](const SurfaceState& s) { return s.output == gone; });
  std::erase_if(ctx.globals.outputs, [&](const OutputState& o) { return o.name == registry_name; });
  forget_output(ctx.surfaces, gone);
  release_output(gone);
}

}  // namespace fenra
