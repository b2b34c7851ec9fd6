/*
 * Applies compositor role events to the surface records: new logical sizes, buffer scale changes
 * and removed overlays. A configure checks the size, then does one of three things: it resizes an
 * existing EGL surface, replaces an existing SHM pool, or on first use tries EGL and falls back to
 * SHM. Only on success are the logical size, buffer scale and redraw flags updated. Scale changes
 * go through the same check and allocate before changing any state, so a refused or failed
 * allocation leaves the surface as it was. Changes to the main window also flag overlays for
 * rebuild.
 */
#include "surfaces/configure.h"

#include <wayland-client.h>

#include <cmath>

#include "surfaces/canvas_hooks.h"
#include "surfaces/configure_size.h"
#include "surfaces/globals.h"
#include "surfaces/layer_shell_protocol.h"
#include "ext-session-lock-v1-client-protocol.h"
#include "util/log.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {

namespace {

void set_buffer_scale(wl_surface* s, std::int32_t scale) {
  // wl_surface gained set_buffer_scale in version 3; older surfaces are left without a scale
  // request.
  if (s && wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s)) >= 3)
    wl_surface_set_buffer_scale(s, scale);
}

}  // namespace

std::optional<SurfaceId> surface_id_for(const SurfaceRecords& surfaces, const wl_surface* surface) {
  // Only the main window and overlays are matched; per-output surfaces give no id, so
  // handle_scale_change searches them separately.
  if (!surface) return std::nullopt;
  if (surfaces.main.role.created() && surfaces.main.role.surface == surface)
    return SurfaceId::main();
  for (const auto& [id, s] : surfaces.overlays)
    if (s.role.created() && s.role.surface == surface) return SurfaceId::overlay(id);
  return std::nullopt;
}

void on_configure(SurfaceState& surface, wl_shm* shm, EglContext* egl, std::uint32_t w,
                  std::uint32_t h) {
  // A refused size is logged and nothing changes: the surface keeps its buffers, size and
  // configured state.
  auto size = check_configure_size(w, h, surface.scale());
  if (!size) {
    write_log_line(size.error());
    return;
  }
  auto pw = size->width, ph = size->height;
  if (surface.egl_surface) {
    // EGL surfaces are sized in buffer pixels, at least 1 by 1.
    surface.egl_surface->resize(static_cast<std::int32_t>(std::max(pw, 1u)),
                                static_cast<std::int32_t>(std::max(ph, 1u)));
  } else if (surface.pool) {
    // The new pool is made before the old one is dropped, so a failed allocation keeps the
    // previous buffers and size.
    auto pool = SlotPool::create(shm, size->bytes);
    if (!pool) {
      log_line("[fenra] SlotPool resize failed: {} — keeping previous allocation", pool.error());
      return;
    }
    surface.pool = std::move(pool.value());
    surface.frame.buffer_frames.clear();  // the buffers that held frames went with the pool
  } else {
    bool use_shm = true;
    // On the first configure an EGL window surface is tried when a context exists; SHM is used
    // without one or on failure.
    if (egl) {
      auto ws = egl->create_window_surface(surface.role.wl(), static_cast<std::int32_t>(pw),
                                           static_cast<std::int32_t>(ph));
      if (ws) {
        surface.egl_surface = std::move(ws.value());
        use_shm = false;
      } else {
        log_line("[fenra] eglCreateWindowSurface failed: {} — using SHM", ws.error());
      }
    }
    if (use_shm) {
      auto pool = SlotPool::create(shm, size->bytes);
      if (!pool) {
        log_line("[fenra] SlotPool init failed: {}", pool.error());
        return;
      }
      surface.pool = std::move(pool.value());
    }
  }
  // The logical size is stored only once buffers exist for it.
  surface.width = w;
  surface.height = h;
  set_buffer_scale(surface.role.wl(), surface.scale());
  surface.configured = true;
  surface.needs_redraw = true;
  surface.full_damage = true;
}

void configure_main_surface(SurfaceRecords& surfaces, std::uint32_t w, std::uint32_t h) {
  const Globals& globals = *surfaces.links.globals;
  on_configure(surfaces.main, globals.shm, surfaces.egl.get(), w, h);
  // No accessibility adapter runs yet, so there are no window bounds to report.
  auto token = std::move(surfaces.activation_token);
  surfaces.activation_token.reset();
  if (token && globals.activation && surfaces.main.role.created())
    xdg_activation_v1_activate(globals.activation, token->c_str(), surfaces.main.role.surface);
  surfaces.main_dirty = true;
  surfaces.effects.rebuild_overlays = true;
}

void on_window_configure(SurfaceRecords& surfaces, SurfaceState& surface, bool is_main) {
  auto& role = surface.role;
  std::uint32_t w, h;
  if (is_main) {
    // The inset applies only without server-side decoration; a change forces full damage and a
    // redraw of the main window.
    float inset = role.server_side_decoration ? 0.0f : surface.configured_top_inset;
    if (inset != surface.top_inset) {
      surface.top_inset = inset;
      surface.full_damage = true;
      surfaces.main_dirty = true;
    }
    // A zero pending size leaves the choice to the client, and the main window then takes 800×600.
    w = role.pending_width > 0 ? static_cast<std::uint32_t>(role.pending_width) : 800;
    h = role.pending_height > 0 ? static_cast<std::uint32_t>(role.pending_height) : 600;
  } else {
    auto from_requested = [&](std::int32_t given, std::uint32_t requested) {
      if (given > 0) return static_cast<std::uint32_t>(given);
      // Without a size from the compositor, an overlay uses its requested size over the scale,
      // rounded, at least 1: 301 at scale 2 gives 150.5, which rounds to 151.
      double v = std::round(static_cast<double>(requested) / surface.scale());
      return static_cast<std::uint32_t>(std::max(v, 1.0));
    };
    w = from_requested(role.pending_width, surface.requested_width);
    h = from_requested(role.pending_height, surface.requested_height);
  }
  // Window geometry is set to the full logical size before buffers are made for it.
  if (role.xdg)
    xdg_surface_set_window_geometry(role.xdg, 0, 0, static_cast<std::int32_t>(w),
                                    static_cast<std::int32_t>(h));
  if (is_main)
    configure_main_surface(surfaces, w, h);
  else
    on_configure(surface, surfaces.links.globals->shm, surfaces.egl.get(), w, h);
}

void remove_overlay(SurfaceRecords& surfaces, OverlayId id) {
  auto it = surfaces.overlays.find(id);
  if (it != surfaces.overlays.end()) {
    // The overlay's state is moved out and destroyed at the end of this block, after its drag has
    // been handed to the main window.
    SurfaceState removed = std::move(it->second);
    surfaces.overlays.erase(it);
    // A drag that started on the overlay goes on in the main window, from the same tap origin
    // and driven by the same finger.
    if (removed.press.drag_active) {
      surfaces.main.press.drag_active = true;
      surfaces.main.press.tap_origin = removed.press.tap_origin;
      // A touch already held by the main window is kept; the overlay's touch moves over only when
      // there is none.
      if (!surfaces.main.primary_touch) surfaces.main.primary_touch = removed.primary_touch;
    }
  }
  // The callback and the removal effect run even when no overlay has this id.
  if (surfaces.links.overlay_gone) surfaces.links.overlay_gone(SurfaceId::overlay(id));
  surfaces.effects.removed.push_back(SurfaceId::overlay(id));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> apply_buffer_scale(SurfaceState& surface,
                                                                          wl_shm* shm,
                                                                          std::int32_t factor) {
  // An unchanged factor returns nothing, so callers set no redraw or rebuild flags.
  if (factor == surface.buffer_scale) return std::nullopt;
  wl_surface* wl = surface.role.created() ? surface.role.surface : nullptr;
  bool has_buffers = surface.egl_surface || surface.pool;
  if (!has_buffers) {
    // Nothing allocated yet: the first configure sizes the buffers at the new scale.
    surface.buffer_scale = factor;
    set_buffer_scale(wl, factor);
    if (surface.canvas) canvas_set_scale(*surface.canvas, static_cast<float>(factor));
    surface.needs_redraw = true;
    surface.full_damage = true;
    // This path reports the physical size without the size check, which runs at the first
    // configure.
    auto p = physical_size(surface.width, surface.height, factor);
    return std::make_pair(p.width, p.height);
  }
  // The same guard as a configure: a scale that would need an absurd buffer is refused and the
  // surface keeps its scale and buffers.
  auto size = check_configure_size(surface.width, surface.height, factor);
  if (!size) {
    write_log_line(size.error());
    return std::nullopt;
  }
  // The pool is allocated before any state changes, so a failure returns with the old scale, pool
  // and canvas intact.
  std::unique_ptr<SlotPool> fresh;
  if (!surface.egl_surface) {
    auto pool = SlotPool::create(shm, size->bytes);
    if (!pool) {
      log_line("[fenra] SlotPool resize failed: {} — keeping previous allocation", pool.error());
      return std::nullopt;
    }
    fresh = std::move(pool.value());
  }
  surface.buffer_scale = factor;
  set_buffer_scale(wl, factor);
  if (surface.canvas) canvas_set_scale(*surface.canvas, static_cast<float>(factor));
  if (surface.egl_surface) {
    surface.egl_surface->resize(static_cast<std::int32_t>(std::max(size->width, 1u)),
                                static_cast<std::int32_t>(std::max(size->height, 1u)));
  } else {
    surface.pool = std::move(fresh);
    // Frames recorded against the old pool's buffers are forgotten, and the canvas is resized to
    // the new buffer pixels.
    surface.frame.buffer_frames.clear();
    if (surface.canvas) canvas_resize(*surface.canvas, size->width, size->height);
  }
  surface.needs_redraw = true;
  surface.full_damage = true;
  return std::make_pair(size->width, size->height);
}

void handle_scale_change(SurfaceRecords& surfaces, wl_surface* surface, std::int32_t factor) {
  if (factor <= 0) return;
  wl_shm* shm = surfaces.links.globals->shm;
  auto id = surface_id_for(surfaces, surface);
  if (id && id->is_main()) {
    if (apply_buffer_scale(surfaces.main, shm, factor)) {
      // A main-window change also marks the main window dirty; an overlay change only drops
      // tooltips and rebuilds overlays.
      surfaces.effects.drop_tooltips = true;
      surfaces.main_dirty = true;
      surfaces.effects.rebuild_overlays = true;
    }
  } else if (id) {
    auto it = surfaces.overlays.find(*id->overlay_id());
    if (it == surfaces.overlays.end()) return;
    if (apply_buffer_scale(it->second, shm, factor)) {
      surfaces.effects.drop_tooltips = true;
      surfaces.effects.rebuild_overlays = true;
    }
  } else {
    // Per-output surfaces only get new buffers; no application effects are set for them.
    for (auto& s : surfaces.per_output) {
      if (s.role.created() && s.role.surface == surface) {
        apply_buffer_scale(s, shm, factor);
        break;
      }
    }
  }
}

}  // namespace fenra
