/*
 * Tears down what a run left on the Wayland connection. One function frees client-side proxies for
 * globals, devices, seats, outputs and session objects; the other unmaps every window, flushes,
 * then drops the accessibility adapter.
 */
#include "run/release_objects.h"

#include <wayland-client.h>

#include "app_state/app_data.h"
#include "clipboard/clipboard.h"

namespace fenra {

void release_wayland_objects(AppData& app) {
  // Destroys a proxy only when it is set, then nulls the field through the reference, so a
  // repeated call skips it.
  auto drop = [](auto*& object) {
    if (object) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(object));
    object = nullptr;
  };
  // The data source is destroyed with its own call instead of drop, then nulled by hand.
  if (app.clipboard.data_device.source) wl_data_source_destroy(app.clipboard.data_device.source);
  app.clipboard.data_device.source = nullptr;
  release_data_offers(app.clipboard);
  drop(app.session.toplevel_session);
  drop(app.session.session);
  drop(app.input.keyboard.text_input);
  drop(app.input.devices.keyboard);
  drop(app.input.devices.pointer);
  drop(app.input.devices.touch);
  drop(app.input.devices.cursor_shape_device);
  drop(app.clipboard.device);
  for (auto* handle : app.globals.foreign_toplevels) drop(handle);
  app.globals.foreign_toplevels.clear();
  for (auto& seat : app.input.seats) drop(seat.seat);
  app.input.seats.clear();
  // Outputs go through release_output rather than drop, and the list is cleared afterwards.
  for (auto& output : app.globals.outputs) release_output(output.output);
  app.globals.outputs.clear();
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

void take_windows_down(AppData& app) {
  for (auto& [id, overlay] : app.surfaces.overlays) overlay.take_down();
  for (auto& surface : app.surfaces.per_output) surface.take_down();
  app.surfaces.main.take_down();
  // The requests are sent now, not when the connection closes at the end of the run.
  if (app.globals.display) wl_display_flush(app.globals.display);
  // Reset only after the take-down requests are flushed.
  app.a11y.adapter.reset();
}

}  // namespace fenra
