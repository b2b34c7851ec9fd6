/*
 * Builds a version-6 wl_surface description that reuses libwayland's requests and first two events
 * and appends the two newer events, so a surface can accept them. create_surface_v6 creates
 * surfaces with it, and add_surface_listener_v6 passes the four-slot listener to libwayland as the
 * callback table.
 */
#include "surfaces/surface_v6.h"

#include <wayland-client.h>

namespace fenra {

namespace {

// The order must match SurfaceListenerV6, because libwayland calls the listener slot whose index
// is the event's opcode. A leading digit in a signature is the version that introduced the event.
const wl_message kEvents[] = {
    wl_surface_interface.events[0],  // enter
    wl_surface_interface.events[1],  // leave
    {"preferred_buffer_scale", "6i", nullptr},
    {"preferred_buffer_transform", "6u", nullptr},
};

const wl_interface& surface_interface_v6() {
  static const wl_interface iface = {
      "wl_surface", 6, wl_surface_interface.method_count, wl_surface_interface.methods, 4, kEvents,
  };
  return iface;
}

}  // namespace

wl_surface* create_surface_v6(wl_compositor* compositor) {
  auto* proxy = reinterpret_cast<wl_proxy*>(compositor);
  return reinterpret_cast<wl_surface*>(
      wl_proxy_marshal_flags(proxy, WL_COMPOSITOR_CREATE_SURFACE, &surface_interface_v6(),
                             wl_proxy_get_version(proxy), 0, nullptr));
}

int add_surface_listener_v6(wl_surface* surface, const SurfaceListenerV6* listener, void* data) {
  return wl_proxy_add_listener(
      reinterpret_cast<wl_proxy*>(surface),
      reinterpret_cast<void (**)(void)>(const_cast<SurfaceListenerV6*>(listener)), data);
}

}  // namespace fenra
