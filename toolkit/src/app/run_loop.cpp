/*
 * Runs the application's event turns. Each turn waits on the event loop no longer than the nearest
 * press-hold or tooltip deadline. after_dispatch then feeds the app's messages through update,
 * rebuilds the view when needed, renders ready surfaces and refreshes the accessibility tree. A
 * failed dispatch is classified: a protocol error or a lost connection prints a line and ends the
 * loop, and any other failure prints and exits the process with a failure status.
 */
#include "app/run_loop.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "a11y/runtime.h"
#include "a11y/runtime.h"
#include "event_loop/clipboard.h"
#include "event_loop/cursor_shape.h"
#include "event_loop/input_region.h"
#include "event_loop/overlays_reconcile.h"
#include "event_loop/render_frame.h"
#include "event_loop/tooltips.h"
#include "input/hold/hold.h"
#include "input/keyboard/focus_request.h"

namespace fenra {

using Clock = std::chrono::steady_clock;

// Returns the time until the earliest pending deadline, clamped to zero once it has passed, or
// none when no press or tooltip is waiting. Each press's deadline is 500 ms after it began.
// Example: a press made 200 ms ago gives 300 ms.
std::optional<std::chrono::nanoseconds> turn_timeout(const AppData& app, Clock::time_point now) {
  std::optional<std::chrono::nanoseconds> best;
  auto consider = [&](Clock::time_point deadline) {
    auto left = deadline <= now ? std::chrono::nanoseconds(0) : deadline - now;
    if (!best || left < *best) best = left;
  };
  const auto hold = std::chrono::milliseconds(500);
  if (app.main.press.press_time) consider(*app.main.press.press_time + hold);
  for (const auto& [id, s] : app.overlays)
    if (s.press.press_time) consider(*s.press.press_time + hold);
  if (app.pending_tooltip && app.pending_tooltip->show_at) consider(*app.pending_tooltip->show_at);
  return best;
}

namespace {

bool any_ready(const AppData& app) {
  if (app.main.ready()) return true;
  for (const auto& [id, s] : app.overlays)
    if (s.ready()) return true;
  for (const auto& s : app.per_output)
    if (s.ready()) return true;
  return false;
}

bool press_in_progress(const AppData& app) {
  if (app.main.press.target != 0) return true;
  for (const auto& [id, s] : app.overlays)
    if (s.press.target != 0) return true;
  return false;
}

std::string fmt_protocol_line(const std::string& iface, std::uint32_t id, std::uint32_t code,
                              const std::string& message) {
  return "fenra: wayland protocol error — interface=" + iface + " object_id=" + std::to_string(id) +
         " code=" + std::to_string(code) + ": " + message;
}

}  // namespace

void after_dispatch(AppData& app) {
  drag_promote_on_hold(app);
  promote_pending_tooltip(app);

  // Messages from the app's poll join any already pending before the batch is taken.
  for (auto& m : app.app->poll()) app.pending.push_back(std::move(m));

  while (auto t = app.clipboard_rx.try_recv()) take_selection_text(app, std::move(*t));
  while (auto item = app.offer_rx.try_recv()) {
  }

  std::vector<Message> batch;
  // Swapping empties app.pending first, so anything pushed to it while the batch runs waits for
  // the next turn.
  batch.swap(app.pending);
  if (!batch.empty()) {
    std::optional<std::vector<SurfaceId>> redraw = std::vector<SurfaceId>{};
    for (auto& m : batch) {
      redraw = merge_id_lists(redraw, std::nullopt);
      app.app->update(std::move(m));
    }
    apply_redraw_requests(app, redraw);
    update_cursor_shape(app, app.pointer_focus.value_or(SurfaceId::main()));
  }

  if (!app.drag_points.empty()) {
    app.drag_points.clear();
    app.main.needs_redraw = true;
    app.main.full_damage = true;
    app.main_dirty = true;
    app.overlays_dirty = true;
  }

  reconcile_overlays(app);

  // Building, rendering and the tree update happen only when some surface is ready, while
  // accessibility actions are carried out on every turn.
  if (any_ready(app)) {
    bool build = app.main_dirty;
    // While a press is held, every ready turn rebuilds the view and the overlays.
    if (press_in_progress(app)) {
      app.main_dirty = true;
      app.overlays_dirty = true;
      build = true;
    }
    if (build) {
      // The edited texts give way to the texts of the new tree only now: a key that arrives
      // while a frame is pending must still edit the text typed so far, not the last drawn one.
      app.main.text_edit.edited_text.clear();
      for (auto& [id, s] : app.overlays) s.text_edit.edited_text.clear();
      app.root.reset();
      app.root = app.app->view();
      app.main_dirty = false;
    }
    if (app.overlays_dirty) {
      app.toolkit_overlays = wanted_overlays(app);
      app.overlays_dirty = false;
    }
    render_frame(app);
    update_accessibility(app);
  }
  carry_out_accessibility_actions(app);

  flush_retired_subsurfaces(app);
  serve_focus_request(app);
}

// A protocol error with a known interface, or a lost connection, ends the loop cleanly; any other
// failure is not clean. A lost connection means EPIPE or ECONNRESET, taken from the dispatch's
// errno or else from the display's error.
DispatchOutcome classify_dispatch_failure(const DispatchError& e, int display_error,
                                          std::optional<std::string> protocol_interface,
                                          std::uint32_t protocol_id, std::uint32_t protocol_code) {
  if (display_error == EPROTO && protocol_interface) {
    return {fmt_protocol_line(*protocol_interface, protocol_id, protocol_code, e.text), true};
  }
  int err = e.os_errno ? e.os_errno : display_error;
  if (err == EPIPE || err == ECONNRESET)
    return {"fenra: wayland connection lost (" + std::string(std::strerror(err)) + "); exiting",
            true};
  return {"dispatch: " + e.text, false};
}

void run_turns(AppData& app, EventLoop& loop) {
  while (!app.exit) {
    auto timeout = turn_timeout(app, Clock::now());
    auto r = loop.dispatch(timeout);
    if (!r) {
      std::optional<std::string> iface;
      std::uint32_t id = 0, code = 0;
      // Without a display the error is taken as 0, so only the dispatch's own errno is classified.
      int derr = app.display ? wl_display_get_error(app.display) : 0;
      if (derr == EPROTO) {
        const wl_interface* wi = nullptr;
        code = wl_display_get_protocol_error(app.display, &wi, &id);
        iface = wi ? wi->name : "unknown";
      }
      auto outcome = classify_dispatch_failure(r.error(), derr, iface, id, code);
      std::fprintf(stderr, "%s\n", outcome.line.c_str());
      // A clean outcome sets exit and breaks the loop; any other outcome exits the process at
      // once.
      if (!outcome.clean_exit) std::exit(EXIT_FAILURE);
      app.exit = true;
      break;
    }
    after_dispatch(app);
  }
}

}  // namespace fenra
