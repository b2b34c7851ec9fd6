/*
 * Wayland listener tables for the toolkit's surfaces, and the functions that create surfaces and
 * attach those tables. Most listeners take the SurfaceRecords as user data and find the affected
 * surface by comparing role objects, callbacks or wl_surface pointers against the main surface,
 * the overlays and the per-output surfaces. Configure events store pending sizes or ack and then
 * pass the size on to the configure code. Each tracked wl_surface has a SurfaceOutputs tracker,
 * and its buffer scale is the largest scale of the outputs it is on until the compositor sends a
 * preferred scale. Frame callbacks clear the surface's pending state. For the main surface they
 * ask main_frame_done whether to draw, wait again, or go idle.
 */
#include "surfaces/handlers.h"

#include <wayland-client.h>

#include <algorithm>

#include "canvas/canvas.h"
#include "surfaces/globals.h"
#include "surfaces/configure.h"
#include "surfaces/layer_shell_protocol.h"
#include "surfaces/render_frame.h"
#include "surfaces/surface_v6.h"
#include "ext-session-lock-v1-client-protocol.h"
#include "util/log.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include "surfaces/surface_access.h"

namespace fenra {

namespace {

// The order is main, then overlays, then per-output surfaces. The pointers stay valid only until
// one of those containers changes.
std::vector<SurfaceState*> all_surfaces(SurfaceRecords& surfaces) {
  std::vector<SurfaceState*> out{&surfaces.main};
  for (auto& [id, s] : surfaces.overlays) out.push_back(&s);
  for (auto& s : surfaces.per_output) out.push_back(&s);
  return out;
}

// --- shell ---------------------------------------------------------------------------------

void wm_ping(void*, xdg_wm_base* base, std::uint32_t serial) {
  // The compositor may treat a client as unresponsive when a ping goes unanswered.
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBase = {wm_ping};

void xdg_surface_configure(void* data, xdg_surface* xs, std::uint32_t serial) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  // The ack is sent before the new state is applied. The toplevel or popup configure that precedes
  // this event has already stored the pending size.
  xdg_surface_ack_configure(xs, serial);
  // The main window is checked first; `true` tells on_window_configure it is handling the main
  // surface.
  if (surfaces.main.role.xdg == xs) {
    on_window_configure(surfaces, surfaces.main, true);
    return;
  }
  for (auto& [id, s] : surfaces.overlays) {
    if (s.role.xdg != xs) continue;
    if (s.role.kind == SurfaceRole::Kind::Window) {
      on_window_configure(surfaces, s, false);
    } else if (s.role.kind == SurfaceRole::Kind::Popup) {
      // No window geometry for popups.
      on_configure(s, surfaces.links.globals->shm, surfaces.egl.get(),
                   static_cast<std::uint32_t>(std::max(s.role.pending_width, 1)),
                   static_cast<std::uint32_t>(std::max(s.role.pending_height, 1)));
    }
    // The search stops at the first matching overlay; kinds other than window and popup get
    // nothing here.
    return;
  }
}
const xdg_surface_listener kXdgSurface = {xdg_surface_configure};

void toplevel_configure(void* data, xdg_toplevel* tl, std::int32_t w, std::int32_t h, wl_array*) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  SurfaceRole* role = nullptr;
  // There is no break, so a matching overlay overrides the main window. A toplevel nobody owns
  // leaves role null and the event is dropped.
  if (surfaces.main.role.toplevel == tl) role = &surfaces.main.role;
  for (auto& [id, s] : surfaces.overlays)
    if (s.role.toplevel == tl) role = &s.role;
  if (!role) return;
  // Zero means the compositor leaves that dimension to the client. It is stored unchanged and read
  // when xdg_surface.configure arrives.
  role->pending_width = w;
  role->pending_height = h;
}
void toplevel_close(void* data, xdg_toplevel* tl) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  for (auto& [id, s] : surfaces.overlays)
    if (s.role.toplevel == tl) return;  // a window overlay ignores close requests
  surfaces.closed = true;
}
// Empty handlers still fill their slots, because libwayland calls through every entry of a
// listener table.
void toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevel_caps(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {toplevel_configure, toplevel_close, toplevel_bounds,
                                         toplevel_caps};

void decoration_configure(void* data, zxdg_toplevel_decoration_v1* d, std::uint32_t mode) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  // Only the main window's decoration is followed; any mode other than server-side leaves the flag
  // false.
  if (surfaces.main.role.decoration == d)
    surfaces.main.role.server_side_decoration =
        mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
}
const zxdg_toplevel_decoration_v1_listener kDecoration = {decoration_configure};

// --- popups ---------------------------------------------------------------------------------

void popup_configure(void* data, xdg_popup* p, std::int32_t, std::int32_t, std::int32_t w,
                     std::int32_t h) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  for (auto& [id, s] : surfaces.overlays) {
    // The size is only stored here; the popup branch of xdg_surface_configure applies it.
    if (s.role.popup != p) continue;
    s.role.pending_width = w;
    s.role.pending_height = h;
  }
}
void popup_done(void* data, xdg_popup* p) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  for (auto& [id, s] : surfaces.overlays) {
    if (s.role.popup == p) {
      // remove_overlay erases from the map being iterated, so the loop must return at once.
      remove_overlay(surfaces, id);
      return;
    }
  }
}
void popup_repositioned(void*, xdg_popup*, std::uint32_t) {}
const xdg_popup_listener kPopup = {popup_configure, popup_done, popup_repositioned};

// --- layer and lock surfaces ---------------------------------------------------------------

void layer_configure(void* data, zwlr_layer_surface_v1* ls, std::uint32_t serial,
                     std::uint32_t width, std::uint32_t height) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  zwlr_layer_surface_v1_ack_configure(ls, serial);
  // A zero size means the client chooses. It is raised to 1 so the configure never asks for an
  // empty buffer.
  std::uint32_t w = std::max(width, 1u), h = std::max(height, 1u);
  wl_surface* wl = nullptr;
  // The layer object is mapped to its wl_surface, which then decides which path receives the size.
  for (auto* st : all_surfaces(surfaces))
    if (st->role.layer == ls) wl = st->role.surface;
  // A per-output surface matches first, then an overlay by id, and anything else configures the
  // main surface.
  for (auto& st : surfaces.per_output) {
    if (st.role.created() && st.role.surface == wl) {
      on_configure(st, surfaces.links.globals->shm, surfaces.egl.get(), w, h);
      return;
    }
  }
  auto id = surface_id_for(surfaces, wl);
  // The main surface's id is excluded so it falls through to configure_main_surface.
  if (id && !id->is_main()) {
    if (auto* st = find_surface(surfaces, *id))
      on_configure(*st, surfaces.links.globals->shm, surfaces.egl.get(), w, h);
    return;
  }
  configure_main_surface(surfaces, w, h);
}
void layer_closed(void* data, zwlr_layer_surface_v1* ls) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  // A change in size shows that a per-output surface owned this layer object and has been dropped.
  auto before = surfaces.per_output.size();
  std::erase_if(surfaces.per_output, [&](const SurfaceState& st) { return st.role.layer == ls; });
  if (surfaces.per_output.size() != before) return;
  for (auto& [id, st] : surfaces.overlays) {
    if (st.role.layer == ls) {
      remove_overlay(surfaces, id);
      return;
    }
  }
  // A layer surface that is neither per-output nor an overlay belongs to the main surface, and its
  // closing ends the run.
  surfaces.closed = true;
}
const zwlr_layer_surface_v1_listener kLayer = {layer_configure, layer_closed};

void lock_configure(void* data, ext_session_lock_surface_v1* lk, std::uint32_t serial,
                    std::uint32_t width, std::uint32_t height) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  ext_session_lock_surface_v1_ack_configure(lk, serial);
  std::uint32_t w = std::max(width, 1u), h = std::max(height, 1u);
  // A lock surface is either the main surface or one per output; any other is acked and otherwise
  // ignored.
  if (surfaces.main.role.lock == lk) {
    configure_main_surface(surfaces, w, h);
    return;
  }
  for (auto& st : surfaces.per_output) {
    if (st.role.lock == lk) {
      on_configure(st, surfaces.links.globals->shm, surfaces.egl.get(), w, h);
      return;
    }
  }
}
const ext_session_lock_surface_v1_listener kLock = {lock_configure};

// --- outputs and surface scale -------------------------------------------------------------

struct SurfaceOutputs {
  // The records to update when this surface's scale changes.
  SurfaceRecords* surfaces;
  // Each enter appends the output. std::erase removes every copy on leave.
  std::vector<wl_output*> entered;
  bool preferred_scale_seen = false;  // the compositor states the scale itself (version 6)
};

// Outputs missing from globals.outputs add nothing, and no entered outputs give 1. Example:
// outputs at scale 1 and 2 give 2.
std::int32_t scale_of_outputs(const Globals& globals, const std::vector<wl_output*>& entered) {
  std::int32_t s = 1;
  for (auto* o : entered)
    for (const auto& out : globals.outputs)
      if (out.output == o) s = std::max(s, out.scale);
  return s;
}

void surface_enter(void* data, wl_surface* surface, wl_output* output) {
  auto* so = static_cast<SurfaceOutputs*>(data);
  so->entered.push_back(output);
  // Once a preferred scale has come, enter only updates the list and no longer sets the scale.
  if (so->preferred_scale_seen) return;
  handle_scale_change(*so->surfaces, surface,
                      scale_of_outputs(*so->surfaces->links.globals, so->entered));
}
void leave_output(SurfaceOutputs& so, wl_surface* surface, wl_output* output) {
  // std::erase returns how many were removed, so a leave for an output never entered changes
  // nothing.
  if (std::erase(so.entered, output) == 0) return;
  // Leaving the last output keeps the current scale instead of falling back to 1.
  if (!so.entered.empty() && !so.preferred_scale_seen)
    handle_scale_change(*so.surfaces, surface,
                        scale_of_outputs(*so.surfaces->links.globals, so.entered));
}
void surface_leave(void* data, wl_surface* surface, wl_output* output) {
  leave_output(*static_cast<SurfaceOutputs*>(data), surface, output);
}
void surface_preferred_scale(void* data, wl_surface* surface, std::int32_t factor) {
  auto* so = static_cast<SurfaceOutputs*>(data);
  so->preferred_scale_seen = true;
  // Every later output event leaves the scale to this event alone.
  handle_scale_change(*so->surfaces, surface, factor);
}
void surface_preferred_transform(void*, wl_surface*, std::uint32_t) {}
const SurfaceListenerV6 kSurface = {surface_enter, surface_leave, surface_preferred_scale,
                                    surface_preferred_transform};

// An output changed its scale: every surface shown on it takes the scale of its outputs again.
// Compositors that state a preferred scale per surface say so themselves.
void rescale_surfaces_on(SurfaceRecords& surfaces, wl_output* o) {
  // Surfaces that follow a preferred scale, or are not on output `o`, are left alone.
  auto refresh = [&](wl_surface* surface, void* tracker) {
    auto* so = static_cast<SurfaceOutputs*>(tracker);
    if (!surface || !so || so->preferred_scale_seen) return;
    if (std::find(so->entered.begin(), so->entered.end(), o) == so->entered.end()) return;
    handle_scale_change(surfaces, surface, scale_of_outputs(*surfaces.links.globals, so->entered));
  };
  // Only the main surface and overlays are refreshed; per-output surfaces are not visited.
  if (surfaces.main.role.created())
    refresh(surfaces.main.role.surface, surfaces.main_surface_outputs.get());
  for (auto& [id, s] : surfaces.overlays)
    if (s.role.created()) refresh(s.role.surface, s.scale_tracker.get());
}

void output_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, const char*, const char*, std::int32_t) {}
void output_mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
// From version 2 an output's changes come as one batch that ends with done, so rescaling waits for
// it.
void output_done(void* data, wl_output* o) {
  rescale_surfaces_on(*static_cast<SurfaceRecords*>(data), o);
}
void output_scale(void* data, wl_output* o, std::int32_t factor) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  // The new factor is recorded for every entry holding this output, and scale_of_outputs reads it
  // from there.
  for (auto& out : surfaces.links.globals->outputs)
    if (out.output == o) out.scale = factor;
  // Before version 2 there is no done event to wait for.
  if (wl_output_get_version(o) < 2) rescale_surfaces_on(surfaces, o);
}
void output_name(void*, wl_output*, const char*) {}
void output_description(void*, wl_output*, const char*) {}
const wl_output_listener kOutput = {output_geometry, output_mode, output_done,
                                    output_scale,    output_name, output_description};

// --- frame callbacks -----------------------------------------------------------------------

void frame_done(void* data, wl_callback* cb, std::uint32_t);
const wl_callback_listener kFrame = {frame_done};

void frame_done(void* data, wl_callback* cb, std::uint32_t) {
  auto& surfaces = *static_cast<SurfaceRecords*>(data);
  // This clears the callback and the pending flag only on the surface that owns `cb`, and reports
  // whether it matched.
  auto finish = [&](SurfaceState& s) {
    if (s.frame_callback.get() != cb) return false;
    s.frame_callback.reset();
    s.frame_pending = false;
    return true;
  };
  // An unset animating hook counts as not animating.
  const bool animating = surfaces.links.animating && surfaces.links.animating();
  if (finish(surfaces.main)) {
    // A surface drawn on the CPU is paced like the software renderer.
    const bool software =
        software_rendering() ||
        (surfaces.main.canvas && surfaces.main.canvas->kind() == CanvasKind::Software);
    switch (main_frame_done(surfaces.frame_clock, animating, software, MonoClock::now(),
                            perf_warn_enabled(), write_log_line)) {
      case FrameDoneAction::Draw:
        // Draw marks the whole main surface for repainting.
        surfaces.main_dirty = true;
        surfaces.main.needs_redraw = true;
        surfaces.main.full_damage = true;
        break;
      case FrameDoneAction::WaitAgain:
        // Not due yet: a new callback is requested, and the commit is needed for the compositor to
        // send it.
        request_frame(surfaces, surfaces.main);
        wl_surface_commit(surfaces.main.role.surface);
        break;
      case FrameDoneAction::Idle:
        break;
    }
    return;
  }
  for (auto& [id, s] : surfaces.overlays) {
    if (!finish(s)) continue;
    // Overlays redraw on frame callbacks only while animating; otherwise they stay idle until
    // something else marks them.
    if (animating) {
      surfaces.effects.rebuild_overlays = true;
      s.needs_redraw = true;
      s.full_damage = true;
    }
    return;
  }
  // Per-output surfaces only have their pending state cleared.
  for (auto& s : surfaces.per_output)
    if (finish(s)) return;
}

}  // namespace

void forget_output(SurfaceRecords& surfaces, wl_output* output) {
  // The output is treated like a leave event, so each affected surface's scale is recomputed from
  // the outputs it still has.
  auto forget = [&](wl_surface* surface, void* tracker) {
    if (surface && tracker) leave_output(*static_cast<SurfaceOutputs*>(tracker), surface, output);
  };
  if (surfaces.main.role.created())
    forget(surfaces.main.role.surface, surfaces.main_surface_outputs.get());
  for (auto& [id, s] : surfaces.overlays)
    if (s.role.created()) forget(s.role.surface, s.scale_tracker.get());
  for (auto& s : surfaces.per_output)
    if (s.role.created()) forget(s.role.surface, s.scale_tracker.get());
}

void request_frame(SurfaceRecords& surfaces, SurfaceState& surface) {
  if (!surface.role.created()) return;
  // Resetting destroys the previous callback first, so at most one per surface is outstanding.
  surface.frame_callback.reset(wl_surface_frame(surface.role.surface));
  // frame_done finds the surface by comparing each one's callback with the one that fired.
  wl_callback_add_listener(surface.frame_callback.get(), &kFrame, &surfaces);
  surface.frame_pending = true;
}

void attach_shm_listener(Globals& globals) {
  // A captureless lambda converts to a function pointer, and the static table outlives every shm
  // object.
  static const wl_shm_listener listener = {[](void* data, wl_shm*, std::uint32_t format) {
    auto& formats = static_cast<Globals*>(data)->shm_formats;
    // Duplicates are skipped and the advertised order is kept.
    if (std::find(formats.begin(), formats.end(), format) == formats.end())
      formats.push_back(format);
  }};
  if (globals.shm) wl_shm_add_listener(globals.shm, &listener, &globals);
}

void attach_wm_base(Globals& globals) {
  // wm_ping needs only the base object, so no user data is passed.
  if (globals.wm_base) xdg_wm_base_add_listener(globals.wm_base, &kWmBase, nullptr);
}

wl_surface* create_tracked_surface(SurfaceRecords& surfaces, std::shared_ptr<void>& tracker) {
  wl_surface* surface = create_surface_v6(surfaces.links.globals->compositor);
  if (!surface) return nullptr;
  // The SurfaceOutputs sits behind a type-erased shared_ptr; the listener holds a raw pointer into
  // it.
  tracker = std::make_shared<SurfaceOutputs>(SurfaceOutputs{&surfaces, {}, false});
  add_surface_listener_v6(surface, &kSurface, tracker.get());
  return surface;
}

void create_main_window(SurfaceRecords& surfaces, const std::string& title,
                        const std::string& app_id,
                        const std::function<void(xdg_toplevel*)>& before_first_commit) {
  const Globals& globals = *surfaces.links.globals;
  auto& role = surfaces.main.role;
  role.surface = create_tracked_surface(surfaces, surfaces.main_surface_outputs);
  role.xdg = xdg_wm_base_get_xdg_surface(globals.wm_base, role.surface);
  xdg_surface_add_listener(role.xdg, &kXdgSurface, &surfaces);
  role.toplevel = xdg_surface_get_toplevel(role.xdg);
  xdg_toplevel_add_listener(role.toplevel, &kToplevel, &surfaces);
  xdg_toplevel_set_title(role.toplevel, title.c_str());
  xdg_toplevel_set_app_id(role.toplevel, app_id.c_str());
  if (globals.decoration_manager) {
    // Without a decoration manager no decoration object exists, and server_side_decoration is
    // never set by this code.
    role.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(globals.decoration_manager,
                                                                         role.toplevel);
    zxdg_toplevel_decoration_v1_add_listener(role.decoration, &kDecoration, &surfaces);
  }
  // The minimum size is in surface coordinates, 360 by 480.
  xdg_toplevel_set_min_size(role.toplevel, 360, 480);
  if (before_first_commit) before_first_commit(role.toplevel);
  role.kind = SurfaceRole::Kind::Window;
  // The initial commit without a buffer asks the compositor for the first configure.
  wl_surface_commit(role.surface);
}

void attach_role_listeners(SurfaceRecords& surfaces, SurfaceRole& role) {
  // Each role object that is set gets its own listener, with the SurfaceRecords as user data.
  if (role.xdg) xdg_surface_add_listener(role.xdg, &kXdgSurface, &surfaces);
  if (role.toplevel) xdg_toplevel_add_listener(role.toplevel, &kToplevel, &surfaces);
  if (role.popup) xdg_popup_add_listener(role.popup, &kPopup, &surfaces);
  if (role.layer) zwlr_layer_surface_v1_add_listener(role.layer, &kLayer, &surfaces);
  if (role.lock) ext_session_lock_surface_v1_add_listener(role.lock, &kLock, &surfaces);
}

void attach_output_listener(SurfaceRecords& surfaces, wl_output* output) {
  // Scale events update globals.outputs and rescale the surfaces on this output.
  wl_output_add_listener(output, &kOutput, &surfaces);
}

}  // namespace fenra
