#pragma once
// Wayland listeners of the surfaces: shell ping, window and decoration configure, close, output
// scale, surface enter/leave, frame callbacks. They change the surface records (and the outputs'
// scales); what an event calls for elsewhere they leave in the records' effects.

#include <functional>
#include <memory>
#include <string>

#include "surfaces/globals.h"
#include "surfaces/surface_records.h"

struct wl_output;
struct wl_surface;
struct xdg_toplevel;

namespace fenra {

// Creates the main window: a wl_surface with an xdg_toplevel titled `title` and carrying the
// application id, with server-side decorations asked for when the compositor offers them.
// `before_first_commit` is handed the toplevel before the commit that asks for the first
// configure (a session registration must come before it for the compositor to place the window
// where it was).
void create_main_window(SurfaceRecords& surfaces, const std::string& title,
                        const std::string& app_id,
                        const std::function<void(xdg_toplevel*)>& before_first_commit = {});
// A new wl_surface whose outputs and preferred scale decide its buffer scale (through
// handle_scale_change); `tracker` keeps what the listener needs and must outlive the surface.
wl_surface* create_tracked_surface(SurfaceRecords& surfaces, std::shared_ptr<void>& tracker);
// Routes the role events of an overlay or per-output surface (window, popup, layer surface or
// session-lock surface) created elsewhere to the configure handling.
void attach_role_listeners(SurfaceRecords& surfaces, SurfaceRole& role);
// Records the pixel formats the shared-memory global advertises.
void attach_shm_listener(Globals& globals);
// Listens for pings on the shell binding.
void attach_wm_base(Globals& globals);
// Follows the scale of one output (announced after start-up).
void attach_output_listener(SurfaceRecords& surfaces, wl_output* output);
// An output about to be released: no surface counts it among its outputs any more, as if each
// had left it (the compositor may say so only after the object is gone, and a later output can
// come at the same address).
void forget_output(SurfaceRecords& surfaces, wl_output* output);
// Asks for the next frame callback of `surface` (the main surface or an overlay).
void request_frame(SurfaceRecords& surfaces, SurfaceState& surface);

}  // namespace fenra
