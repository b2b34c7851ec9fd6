/*
 * Destroys the Wayland proxies held by AppData and sets each pointer to null, so a second call
 * finds nothing left to destroy. Data transfer objects go first, then the session, input devices,
 * toplevel handles, seats and outputs, with the globals last.
 */
#include "surfaces/release_objects.h"

#include <wayland-client.h>

#include "app_state/app_data.h"
#include "clipboard/clipboard.h"

namespace fenra {

void release_wayland_objects(AppData& app) {
  // Takes the pointer by reference so that it is cleared even when it was already null.
  auto drop = [](auto*& object) {
    if (object) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(object));
    object = nullptr;
  };
  // The data source is destroyed through its own request before its pointer is cleared.
  if (app.data_device.source) wl_data_source_destroy(app.data_device.source);
  app.data_device.source = nullptr;
  release_data_offers(app);
  drop(app.session.toplevel_session);
  drop(app.session.session);
  drop(app.keyboard.text_input);
  drop(app.devices.keyboard);
  drop(app.devices.pointer);
  drop(app.devices.touch);
  drop(app.devices.cursor_shape_device);
  drop(app.devices.data_device);
  for (auto* handle : app.foreign_toplevels) drop(handle);
  app.foreign_toplevels.clear();
  for (auto& seat : app.seats) drop(seat.seat);
  app.seats.clear();
  for (auto& output : app.outputs) drop(output.output);
  app.outputs.clear();
  Globals& g = app.globals;
  drop(g.compositor);
  drop(g.shm);
  drop(g.subcompositor);
  drop(g.layer_shell);
  drop(g.wm_base);
  drop(g.decoration_manager);
  drop(g.text_input_manager);
  drop(g.data_device_manager);
  drop(g.activation);
  drop(g.foreign_toplevel_list);
  drop(g.output_manager);
  drop(g.cursor_shape_manager);
}

}  // namespace fenra
