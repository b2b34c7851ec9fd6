#pragma once
// Wayland listeners of the toolkit runtime: shell ping, window and decoration configure, close,
// output scale, surface enter/leave, seats and pointers, frame callbacks.

#include "app_state/app_data.h"

namespace fenra {

// Creates the main window: a wl_surface with an xdg_toplevel titled `title` and carrying the
// application id, with server-side decorations asked for when the compositor offers them.
void create_main_window(AppData& app, const std::string& title);
// A new wl_surface whose outputs and preferred scale decide its buffer scale (through
// handle_scale_change); `tracker` keeps what the listener needs and must outlive the surface.
wl_surface* create_tracked_surface(AppData& app, std::shared_ptr<void>& tracker);
// Routes the role events of an overlay or per-output surface (window, popup, layer surface or
// session-lock surface) created elsewhere to the configure handling.
void attach_role_listeners(AppData& app, SurfaceRole& role);
// Records the pixel formats the shared-memory global advertises.
void attach_shm_listener(AppData& app);
// Listens for pings on the shell binding.
void attach_wm_base(AppData& app);
// Follows the scale of one output (announced after start-up).
void attach_output_listener(AppData& app, wl_output* output);
// Asks for the next frame callback of `surface` (the main surface or an overlay).
void request_frame(AppData& app, SurfaceState& surface);

}  // namespace fenra
