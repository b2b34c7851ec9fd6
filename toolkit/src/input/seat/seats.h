#pragma once
// Seats and their devices: one keyboard, pointer, touch and cursor-shape device whatever the
// number of seats, following the seats' capability announcements; seats and outputs that
// appear while running.

#include <cstdint>
#include <functional>
#include <string>

#include "input/input_context.h"

namespace fenra {

inline constexpr std::uint32_t kCapPointer = 1;
inline constexpr std::uint32_t kCapKeyboard = 2;
inline constexpr std::uint32_t kCapTouch = 4;

// The Wayland requests the capability handlers make; tests record them instead.
struct DeviceRequests {
  std::function<wl_keyboard*(wl_seat*)> get_keyboard;
  std::function<wl_pointer*(wl_seat*)> get_pointer;
  std::function<wl_touch*(wl_seat*)> get_touch;
  // Makes the cursor-shape device of a new pointer; null when there is no manager.
  std::function<wp_cursor_shape_device_v1*(wl_pointer*)> get_cursor_shape_device;
  std::function<wl_data_device*(wl_seat*)> get_data_device;
  // Drops an object without a release request.
  std::function<void(void*)> drop;
};

// The requests on the real connection; new objects get the toolkit's listeners.
DeviceRequests wayland_device_requests(InputContext& ctx);

// The locale a keyboard's compose table is made for: LC_ALL, LC_CTYPE, LANG, else "C".
std::string compose_locale(const std::function<const char*(const char*)>& getenv_fn);

void on_seat_capabilities(InputContext& ctx, std::size_t seat_index, std::uint32_t caps,
                          const DeviceRequests& requests);
void on_seat_name(InputRecord& input, std::size_t seat_index, std::string name);
// The highest wl_seat version bound: 10, or what this libwayland decodes when that is less (a
// newer seat sends pointer events an older description treats as fatal). Seats present at
// start and seats plugged in later are bound alike.
std::uint32_t seat_version_limit();

// A seat announced while running: appended, and given the data device when none exists yet.
void on_new_seat(InputContext& ctx, wl_seat* seat, std::uint32_t registry_name,
                 const DeviceRequests& requests);
// Binds a seat announced while running (registry name, advertised version) and takes it in as
// above, listening to it.
void bind_announced_seat(InputContext& ctx, wl_registry* registry, std::uint32_t registry_name,
                         std::uint32_t version);
// A seat removed: it leaves the list; its devices stay.
void on_seat_removed(InputRecord& input, std::uint32_t registry_name);
// An output removed: its per-output surfaces go, the others keep their order, and the output
// is released.
void on_output_removed(InputContext& ctx, std::uint32_t registry_name);

}  // namespace fenra
