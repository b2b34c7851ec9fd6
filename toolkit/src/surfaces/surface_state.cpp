/*
 * Tears down the Wayland objects behind a surface. SurfaceRole owns its role objects and its
 * wl_surface, and releases them on move-assignment and destruction. SurfaceState::take_down frees
 * the drawing resources before the role.
 */
#include "surfaces/surface_state.h"

#include <wayland-client.h>

#include <cstdlib>

#include "surfaces/layer_shell_protocol.h"
#include "ext-session-lock-v1-client-protocol.h"
#include "util/log.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {

wl_surface* SurfaceRole::wl() const {
  if (!created()) {
    log_line_and_abort("internal error: entered unreachable code: surface not yet created");
  }
  return surface;
}

// The self-move guard keeps a role from destroying its own objects. Otherwise this role's objects
// are destroyed, o's handles are taken, and they are nulled in o, so only one role ever destroys
// each object. The move constructor relies on this from a default state.
SurfaceRole& SurfaceRole::operator=(SurfaceRole&& o) noexcept {
  if (this == &o) return *this;
  destroy();
  kind = o.kind;
  surface = o.surface;
  xdg = o.xdg;
  toplevel = o.toplevel;
  popup = o.popup;
  layer = o.layer;
  lock = o.lock;
  decoration = o.decoration;
  pending_width = o.pending_width;
  pending_height = o.pending_height;
  server_side_decoration = o.server_side_decoration;
  o.kind = Kind::NotCreated;
  o.surface = nullptr;
  o.xdg = nullptr;
  o.toplevel = nullptr;
  o.popup = nullptr;
  o.layer = nullptr;
  o.lock = nullptr;
  o.decoration = nullptr;
  return *this;
}

// Children go before their parents: decoration, then toplevel or popup, then xdg_surface, with the
// wl_surface last.
void SurfaceRole::destroy() {
  if (decoration) zxdg_toplevel_decoration_v1_destroy(decoration);
  if (toplevel) xdg_toplevel_destroy(toplevel);
  if (popup) xdg_popup_destroy(popup);
  if (xdg) xdg_surface_destroy(xdg);
  if (layer) zwlr_layer_surface_v1_destroy(layer);
  if (lock) ext_session_lock_surface_v1_destroy(lock);
  if (surface) wl_surface_destroy(surface);
  decoration = nullptr;
  toplevel = nullptr;
  popup = nullptr;
  xdg = nullptr;
  layer = nullptr;
  lock = nullptr;
  surface = nullptr;
  kind = Kind::NotCreated;
}

void CallbackDeleter::operator()(wl_callback* cb) const {
  wl_callback_destroy(cb);
}

void SurfaceState::take_down() {
  frame_callback.reset();
  // Buffers and the EGL surface go before the wl_surface they were made for.
  canvas.reset();
  egl_surface.reset();
  pool.reset();
  role.destroy();
  // With configured and needs_redraw cleared, ready() stays false from here on.
  configured = false;
  needs_redraw = false;
}

}  // namespace fenra
