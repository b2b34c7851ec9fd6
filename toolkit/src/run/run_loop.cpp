#include "run/run_loop.h"

#include <poll.h>
#include <wayland-client.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "run/accessibility_loop.h"
#include "input/pointer/cursor_shape.h"
#include "surfaces/first_frame.h"
#include "surfaces/redraw_request.h"
#include "surfaces/render_frame.h"
#include "overlays/tooltips.h"
#include "overlays/wanted_overlays.h"
#include "input/hold/hold.h"
#include "input/keyboard/focus_follow.h"
#include "input/keyboard/focus_request.h"
#include "util/log.h"

namespace fenra {

using Clock = std::chrono::steady_clock;

// How soon a surface whose last frame was not shown is drawn again: one frame at 60 Hz, so
// that a swap failing on every frame costs what an animation does rather than a whole core.
constexpr auto kUnshownFrameRetry = std::chrono::milliseconds(16);

std::optional<std::chrono::nanoseconds> turn_timeout(const AppData& app, Clock::time_point now) {
  // Messages queued after this turn's updates are applied at once, not when the loop next wakes.
  if (!app.pending.empty()) return std::chrono::nanoseconds(0);
  std::optional<std::chrono::nanoseconds> best;
  auto consider = [&](Clock::time_point deadline) {
    auto left = deadline <= now ? std::chrono::nanoseconds(0) : deadline - now;
    if (!best || left < *best) best = left;
  };
  // Nothing else is bound to wake the loop for a frame that never reached the compositor.
  auto unshown = [&](const SurfaceState& s) {
    if (s.frame_unshown && s.ready()) consider(now + kUnshownFrameRetry);
  };
  unshown(app.surfaces.main);
  for (const auto& [id, s] : app.surfaces.overlays) unshown(s);
  for (const auto& s : app.surfaces.per_output) unshown(s);
  if (app.surfaces.main.press.press_time)
    consider(*app.surfaces.main.press.press_time + kHoldThreshold);
  for (const auto& [id, s] : app.surfaces.overlays)
    if (s.press.press_time) consider(*s.press.press_time + kHoldThreshold);
  if (app.own_overlays.pending_tooltip && app.own_overlays.pending_tooltip->show_at)
    consider(*app.own_overlays.pending_tooltip->show_at);
  return best;
}

namespace {

bool any_ready(const AppData& app) {
  if (app.surfaces.main.ready()) return true;
  for (const auto& [id, s] : app.surfaces.overlays)
    if (s.ready()) return true;
  for (const auto& s : app.surfaces.per_output)
    if (s.ready()) return true;
  return false;
}

bool press_in_progress(const AppData& app) {
  if (app.surfaces.main.press.target != 0) return true;
  for (const auto& [id, s] : app.surfaces.overlays)
    if (s.press.target != 0) return true;
  return false;
}

std::string fmt_protocol_line(const std::string& iface, std::uint32_t id, std::uint32_t code,
                              const std::string& message) {
  return "fenra: wayland protocol error — interface=" + iface + " object_id=" + std::to_string(id) +
         " code=" + std::to_string(code) + ": " + message;
}

// Once a surface has not drawn for this long, the buffers it is not showing give their memory
// back (the one on screen stays, so an idle window holds one buffer).
constexpr auto kBufferTrimDelay = std::chrono::seconds(1);

void trim_idle_buffers(AppData& app, Clock::time_point now,
                       std::optional<Clock::time_point>& next) {
  auto trim = [&](SurfaceState& s) {
    if (!s.pool && s.frame.caches.scroll_layers.empty()) return;
    if (now - s.last_drawn < kBufferTrimDelay) {
      const auto due = s.last_drawn + kBufferTrimDelay;
      if (!next || due < *next) next = due;
      return;
    }
    const void* shown = nullptr;
    for (const auto& [key, frame] : s.frame.buffer_frames)
      if (frame == s.frame.frame_number) shown = key;
    if (s.pool)
      for (const auto* emptied : s.pool->release_idle_memory(shown))
        s.frame.buffer_frames.erase(emptied);
    if (s.canvas) s.canvas->release_scratch();
    // Scroll areas keep a layer of their visible size so that hover feedback repaints little;
    // at rest they give it back, and the next frame is drawn whole.
    if (!s.frame.caches.scroll_layers.empty()) {
      s.frame.caches.scroll_layers.clear();
      s.full_damage = true;
    }
  };
  trim(app.surfaces.main);
  for (auto& [id, s] : app.surfaces.overlays) trim(s);
  for (auto& s : app.surfaces.per_output) trim(s);
}

void schedule_buffer_trim(AppData& app) {
  if (!app.timers.loop || app.timers.buffer_trim) return;
  auto token = app.timers.loop->add_timer(Clock::now() + kBufferTrimDelay, [&app] {
    std::optional<Clock::time_point> next;
    trim_idle_buffers(app, Clock::now(), next);
    if (!next) {
      app.timers.buffer_trim.reset();
#if defined(__GLIBC__)
      // Every surface is at rest: the allocator gives back the free pages that drawing, start-up
      // and finished background work left behind, rather than holding them until the next peak.
      malloc_trim(0);
#endif
    }
    return next;
  });
  if (token) app.timers.buffer_trim = *token;
}

// The application's id (held by the run, so not copied on every turn) and the seat and serial
// a popup grabs with.
OverlayOwner overlay_owner(const AppData& app) {
  OverlayOwner owner{app.app_id.c_str(), nullptr, app.input.serials.latest};
  if (!app.input.seats.empty()) owner.grab_seat = app.input.seats.front().seat;
  return owner;
}

}  // namespace

void apply_surface_effects(AppData& app) {
  SurfaceEffects effects = std::exchange(app.surfaces.effects, SurfaceEffects{});
  ToolkitOverlays& own = app.own_overlays;
  if (effects.rebuild_overlays) own.dirty = true;
  if (effects.drop_tooltips) drop_tooltips(own);
  for (const SurfaceId gone : effects.removed) {
    if (own.pending_tooltip && own.pending_tooltip->anchor == gone) own.pending_tooltip.reset();
    if (own.current_tooltip && own.current_tooltip->anchor == gone) {
      own.current_tooltip.reset();
      own.dirty = true;
    }
  }
}

void reconcile_overlays(AppData& app) {
  reconcile_overlays(app, wanted_overlays(app.own_overlays, app.surfaces));
}

void reconcile_overlays(AppData& app, const std::vector<Overlay>& wanted) {
  reconcile_overlay_surfaces(app.surfaces, wanted, overlay_owner(app));
  apply_surface_effects(app);
}

namespace {

// What the events dispatched so far call for before the application is polled.
void take_dispatched_events(AppData& app) {
  apply_surface_effects(app);
  if (auto focused = std::exchange(app.input.window_focus_change, std::nullopt))
    accessibility_window_focus(app.a11y, *focused);
  drag_promote_on_hold(app.input_context);
  promote_pending_tooltip(app.own_overlays, app.surfaces.main, app.timers.now());
  // The turn the first frame is known to be on screen: the held start-up work has run; the
  // application hears of it, and its start-up work changed its state without a message, so the
  // window is drawn again.
  if (open_first_frame_gate(app.surfaces.first_frame)) {
    if (app.app) app.app->first_frame_presented();
    mark_for_redraw(app.surfaces, std::nullopt);
  }
}

}  // namespace

bool dispatch_waiting_display_events(wl_display* display) {
  if (display == nullptr) return false;
  int dispatched = 0;
  while (wl_display_prepare_read(display) != 0) {
    const int n = wl_display_dispatch_pending(display);
    // A broken connection is the next dispatch's to report.
    if (n < 0) return dispatched > 0;
    dispatched += n;
  }
  pollfd fd{wl_display_get_fd(display), POLLIN, 0};
  if (::poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) {
    wl_display_cancel_read(display);
    return dispatched > 0;
  }
  if (wl_display_read_events(display) < 0) return dispatched > 0;
  return dispatched + std::max(wl_display_dispatch_pending(display), 0) > 0;
}

void after_dispatch(AppData& app) {
  take_dispatched_events(app);
  // What reached the program while this turn went on is taken before the poll hook, which may
  // take requests of other processes for the window: a close that came first ends the loop
  // first, and the application refuses them rather than take one no window will show.
  if (dispatch_waiting_display_events(app.globals.display)) take_dispatched_events(app);
  if (app.exit || app.surfaces.closed) tell_loop_ended(app);

  for (auto& m : app.app->poll()) app.pending.push_back(std::move(m));

  std::vector<Message> batch;
  batch.swap(app.pending);
  if (!batch.empty()) {
    std::optional<std::vector<SurfaceId>> redraw = std::vector<SurfaceId>{};
    for (auto& m : batch) {
      redraw = merge_id_lists(redraw, std::nullopt);
      app.app->update(std::move(m));
    }
    mark_for_redraw(app.surfaces, redraw);
    update_cursor_shape(app.input, app.surfaces,
                        app.input.pointer_focus.value_or(SurfaceId::main()));
  }

  if (!app.input.drag_points.empty()) {
    app.input.drag_points.clear();
    app.surfaces.main.needs_redraw = true;
    app.surfaces.main.full_damage = true;
    rebuild_view_and_overlays(app.surfaces, app.own_overlays);
  }

  reconcile_overlays(app);

  if (any_ready(app)) {
    bool build = app.surfaces.main_dirty;
    if (press_in_progress(app)) {
      rebuild_view_and_overlays(app.surfaces, app.own_overlays);
      build = true;
    }
    if (build) {
      // The edited texts give way to the texts of the new tree only now: a key that arrives
      // while a frame is pending must still edit the text typed so far, not the last drawn one.
      app.surfaces.main.text_edit.edited_text.clear();
      for (auto& [id, s] : app.surfaces.overlays) s.text_edit.edited_text.clear();
      app.root.reset();
      app.root = app.app->view();
      app.surfaces.main_dirty = false;
    }
    if (app.own_overlays.dirty) {
      app.own_overlays.wanted = wanted_overlays(app.own_overlays, app.surfaces);
      app.own_overlays.dirty = false;
    }
    for (SurfaceId drawn : render_frame(app.surfaces, app.root, app.own_overlays.wanted))
      keep_focus_on_its_widget(app.input_context, drawn);
    schedule_buffer_trim(app);
    watch_first_frame(app.surfaces.first_frame, app.globals.display, app.surfaces.frames_presented);
    update_accessibility(app);
  }

  serve_focus_request(app.input_context);
}

DispatchOutcome classify_dispatch_failure(const DispatchError& e, int display_error,
                                          std::optional<std::string> protocol_interface,
                                          std::uint32_t protocol_id, std::uint32_t protocol_code) {
  const auto lost = [](int err) { return err == EPIPE || err == ECONNRESET; };
  if (e.from_callback) {
    // A source's callback failed because something it wrote to or read from hung up.
    if (lost(e.os_errno)) return {"fenra: wayland connection lost; exiting", true};
    return {"dispatch: " + e.text, false};
  }
  if (display_error == EPROTO && protocol_interface) {
    return {fmt_protocol_line(*protocol_interface, protocol_id, protocol_code, e.text), true};
  }
  int err = e.os_errno ? e.os_errno : display_error;
  if (lost(err))
    return {"fenra: wayland connection lost (" + std::string(std::strerror(err)) + "); exiting",
            true};
  return {"dispatch: " + e.text, false};
}

void tell_loop_ended(AppData& app) {
  if (std::exchange(app.loop_end_told, true) || !app.app) return;
  app.app->loop_ended();
}

bool run_turns(AppData& app, EventLoop& loop) {
  while (!app.exit && !app.surfaces.closed) {
    auto timeout = turn_timeout(app, Clock::now());
    auto r = loop.dispatch(timeout);
    if (!r) {
      std::optional<std::string> iface;
      std::uint32_t id = 0, code = 0;
      int derr = app.globals.display ? wl_display_get_error(app.globals.display) : 0;
      if (derr == EPROTO) {
        const wl_interface* wi = nullptr;
        code = wl_display_get_protocol_error(app.globals.display, &wi, &id);
        iface = wi ? wi->name : "unknown";
      }
      auto outcome = classify_dispatch_failure(r.error(), derr, iface, id, code);
      write_log_line(outcome.line);
      app.exit = true;
      // Not exit() here: the application's threads may still be inside its state and the
      // globals that exit() tears down. The run stops them first, as at any other end.
      if (!outcome.clean_exit) return false;
      break;
    }
    // A close (or a signal) that came in this dispatch is told in the turn, before its poll.
    after_dispatch(app);
  }
  return true;
}

}  // namespace fenra
