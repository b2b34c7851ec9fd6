/*
 * Each start-up phase that run.cpp calls in a fixed order, plus end_run for shutdown, fills one
 * part of AppData from the display, the registry or the event loop. Required globals
 * (wl_compositor, wl_shm, xdg_wm_base) and failed event-loop sources stop start-up with an
 * InitError. Optional globals are stored as null when binding fails. The loop gets sources for the
 * display socket, a signal pipe, the message and text-scale channels and timers. Work the first
 * frame does not need is queued with after_first_frame and runs once that frame is on screen.
 */
#include "run/startup_phases.h"

#include "run/accessibility_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "cursor-shape-v1-client-protocol.h"
#include "egl_context/egl_context.h"
#include "surfaces/handlers.h"
#include "surfaces/layer_shell_protocol.h"
#include "overlays/wanted_overlays.h"
#include "surfaces/overlay_surfaces.h"
#include "run/release_objects.h"
#include "run/run_loop.h"
#include "event_loop/signal_pipe.h"
#include "canvas/text_scale.h"
#include "ext-foreign-toplevel-list-v1-client-protocol.h"
#include "fenra/child_process.h"
#include "fenra/utf8.h"
#include "input/seat/listeners.h"
#include "input/seat/seats.h"
#include "session/session.h"
#include "text-input-unstable-v3-client-protocol.h"
#include "text_scale/watcher.h"
#include "theme/assets.h"
#include "theme/icon_raster_store.h"
#include "util/log.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace fenra {

namespace {

using Clock = std::chrono::steady_clock;

// Used only for globals without which start-up stops; the bind error is carried by name.
InitError protocol_error(const char* iface, BindError e) {
  return InitError{InitError::Protocol{iface, bind_error_name(e)}};
}

InitError loop_setup_error(std::string text) {
  return InitError{InitError::EventLoopSetup{std::move(text)}};
}

// Runs before the loop waits. wl_display_prepare_read fails while events are already queued, so
// those are dispatched until it succeeds; otherwise the wait could sleep on events already read.
SourceResult wayland_prepare(wl_display* d) {
  while (wl_display_prepare_read(d) != 0) {
    if (wl_display_dispatch_pending(d) < 0) {
      int e = errno;
      return make_err(DispatchError{e, std::strerror(e)});
    }
  }
  // EAGAIN means the socket buffer is full and the remaining requests stay queued for a later
  // flush. Any other failure cancels the read prepared above, because a prepared read must be
  // either read or cancelled.
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    int e = errno;
    wl_display_cancel_read(d);
    return make_err(DispatchError{e, std::strerror(e)});
  }
  return Unit{};
}

// Called once the socket is readable, after wayland_prepare. errno is taken at once so that later
// calls cannot change the reported error.
SourceResult wayland_ready(wl_display* d) {
  if (wl_display_read_events(d) < 0 || wl_display_dispatch_pending(d) < 0) {
    int e = errno;
    return make_err(DispatchError{e, std::strerror(e)});
  }
  return Unit{};
}

// A failed bind becomes null, and callers treat the interface as not offered.
template <class T>
T* bind_optional(Registry& reg, const wl_interface* iface, std::uint32_t min, std::uint32_t max) {
  auto r = reg.bind(iface, min, max);
  return r ? static_cast<T*>(r.value()) : nullptr;
}

}  // namespace

// An inherited socket from the start-up record takes precedence; otherwise the client library
// picks the socket from the environment.
Result<DisplayConnection, InitError> connect_display(const StartupRecord& startup) {
  DisplayConnection display;
  if (startup.wayland_socket_fd)
    display.reset(wl_display_connect_to_fd(*startup.wayland_socket_fd));
  else
    display.reset(wl_display_connect(nullptr));
  if (!display) {
    // The client library leaves errno at 0 for a WAYLAND_SOCKET it cannot parse: say so rather
    // than "Success".
    const int e = errno;
    // With errno 0 and WAYLAND_SOCKET set, the fixed text is used; with errno 0 and no
    // WAYLAND_SOCKET, strerror(0) is reported as usual.
    return make_err(InitError{
        InitError::Connect{e != 0 || !std::getenv("WAYLAND_SOCKET")
                               ? std::string(std::strerror(e))
                               : std::string("WAYLAND_SOCKET does not name a usable socket")}});
  }
  return display;
}

Result<std::unique_ptr<Registry>, InitError> open_registry(wl_display* display) {
  auto reg_r = Registry::create(display);
  if (!reg_r) return make_err(InitError{InitError::Registry{reg_r.error()}});
  return std::move(reg_r.value());
}

Result<std::unique_ptr<EventLoop>, InitError> create_event_loop() {
  auto loop_r = EventLoop::create();
  if (!loop_r) return make_err(loop_setup_error("EventLoop::try_new: " + loop_r.error()));
  return std::move(loop_r.value());
}

// The display source gets three callbacks: read and dispatch, prepare and flush before a wait, and
// cancel of a prepared read. SIGPIPE is ignored for the whole process, not only for this loop.
std::optional<InitError> watch_display_and_signals(AppData& app, EventLoop& loop) {
  wl_display* d = app.globals.display;
  auto wl_src = loop.add_connection(
      wl_display_get_fd(d), [d] { return wayland_ready(d); }, [d] { return wayland_prepare(d); },
      [d] { wl_display_cancel_read(d); });
  if (!wl_src) return loop_setup_error("WaylandSource::insert: " + wl_src.error());

  auto pipe_r = create_signal_pipe();
  if (!pipe_r) return loop_setup_error(pipe_r.error());
  int sig_read = pipe_r->read_fd;
  if (auto s = install_signal_handlers(); !s) return loop_setup_error(s.error());
  // A clipboard reader that hangs up early must fail our write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // A signal only sets app.exit, so run_turns leaves its loop and the normal shutdown in end_run
  // runs, rather than the process ending inside the handler.
  auto sig_src = loop.add_fd(sig_read, [&app, sig_read]() -> SourceResult {
    if (auto signo = drain_signal_pipe(sig_read)) {
      log_line("fenra: {} received, exiting cleanly", signal_name(*signo));
      app.exit = true;
    }
    return Unit{};
  });
  if (!sig_src) return loop_setup_error("signal pipe insert_source: " + sig_src.error());
  return std::nullopt;
}

// The compositor is bound at version 1 to 6, and the version actually granted is kept for later
// checks. The subcompositor is optional and may stay null.
std::optional<InitError> bind_core_globals(AppData& app, Registry& registry) {
  std::uint32_t compositor_version = 0;
  auto comp = registry.bind(&wl_compositor_interface, 1, 6, &compositor_version);
  if (!comp) return protocol_error("wl_compositor", comp.error());
  app.globals.compositor = static_cast<wl_compositor*>(comp.value());
  app.globals.compositor_version = compositor_version;
  auto shm = registry.bind(&wl_shm_interface, 1, 1);
  if (!shm) return protocol_error("wl_shm", shm.error());
  app.globals.shm = static_cast<wl_shm*>(shm.value());
  attach_shm_listener(app.globals);

  app.globals.subcompositor =
      bind_optional<wl_subcompositor>(registry, &wl_subcompositor_interface, 1, 1);
  return std::nullopt;
}

// Never stops start-up: without EGL the failure is reported and drawing switches to software
// rendering.
void create_rendering_context(AppData& app) {
  auto egl = EglContext::create(app.globals.display);
  if (egl) {
    app.surfaces.egl = std::move(egl.value());
    set_software_rendering(false);
  } else {
    report_software_fallback(egl.error());
    set_software_rendering(true);
  }
}

void bind_overlay_shell(AppData& app, Registry& registry) {
  app.globals.layer_shell =
      bind_optional<zwlr_layer_shell_v1>(registry, &zwlr_layer_shell_v1_interface, 1, 4);
}

// Recording the run as in progress waits for the first frame. The callback holds AppData by
// reference, which lives on the heap until shutdown.
void restore_session(AppData& app, App& app_state, Registry& registry, bool restore_requested) {
  app.session = init_session_store(app_state, restore_requested);
  after_first_frame(app.surfaces.first_frame, [&app] { record_run_in_progress(app.session); });
  init_session_manager(app.session, registry);
}

// App::app_id wins over the window configuration's app_id. A mismatch is only logged.
void name_application(AppData& app, const App& app_state,
                      const std::optional<WindowConfig>& config) {
  app.app_id = app_state.app_id();
  if (config && config->app_id != app.app_id)
    log_line("fenra: window_config app_id {} differs from App::app_id {}; App::app_id wins",
             config->app_id, app.app_id);

  // Icons drawn in an earlier run come back from the cache folder instead of the SVG renderer.
  auto text = [](const char* name) -> std::optional<std::string> {
    // An unset variable and one that is not valid UTF-8 are both treated as absent when the icon
    // cache folder is chosen.
    const char* v = std::getenv(name);
    if (!v || !valid_utf8(v)) return std::nullopt;
    return std::string(v);
  };
  set_icon_raster_dir(icon_raster_dir(app.app_id, text("XDG_CACHE_HOME"), text("HOME")));
}

// The title comes from the window configuration, else "fenra". The session is told of the toplevel
// through the callback when create_main_window creates it.
Result<std::string, InitError> open_main_window(AppData& app, Registry& registry,
                                                const std::optional<WindowConfig>& config) {
  auto wm = registry.bind(&xdg_wm_base_interface, 1, 6);
  if (!wm) return make_err(protocol_error("xdg_wm_base", wm.error()));
  app.globals.wm_base = static_cast<xdg_wm_base*>(wm.value());
  attach_wm_base(app.globals);
  app.globals.decoration_manager = bind_optional<zxdg_decoration_manager_v1>(
      registry, &zxdg_decoration_manager_v1_interface, 1, 1);
  std::string title = config ? config->title : "fenra";
  create_main_window(app.surfaces, title, app.app_id, [&app](xdg_toplevel* toplevel) {
    register_main_window(app.session, toplevel);
  });
  return title;
}

// Both managers are optional; null means the compositor did not offer them.
void bind_text_input_and_data_device(AppData& app, Registry& registry) {
  app.globals.text_input_manager = bind_optional<zwp_text_input_manager_v3>(
      registry, &zwp_text_input_manager_v3_interface, 1, 1);
  app.globals.data_device_manager =
      bind_optional<wl_data_device_manager>(registry, &wl_data_device_manager_interface, 1, 3);
}

// Accessibility starts now and its action source is registered now. The bridge itself starts only
// after the first frame.
std::optional<InitError> connect_assistive_technologies(AppData& app, EventLoop& loop) {
  app.a11y = start_accessibility();
  auto a11y_src = watch_accessibility_actions(app, loop);
  if (!a11y_src) return loop_setup_error("accessibility insert_source: " + a11y_src.error());
  // The bridge connects and registers on its own thread, once the window is on screen.
  after_first_frame(app.surfaces.first_frame, [&app] { start_accessibility_bridge(app); });
  return std::nullopt;
}

void bind_window_services(AppData& app, Registry& registry,
                          const std::optional<std::string>& activation_token) {
  app.globals.activation =
      bind_optional<xdg_activation_v1>(registry, &xdg_activation_v1_interface, 1, 1);
  // An empty activation token is treated like none.
  if (activation_token && !activation_token->empty())
    app.surfaces.activation_token = activation_token;
  app.globals.foreign_toplevel_list = bind_optional<ext_foreign_toplevel_list_v1>(
      registry, &ext_foreign_toplevel_list_v1_interface, 1, 1);
}

// Only whether the variable is set with valid UTF-8 matters; its text is not read further.
bool debug_layout_requested() {
  const char* v = std::getenv("FENRA_DEBUG_LAYOUT");
  return v != nullptr && valid_utf8(v);
}

// All seats and outputs already advertised are bound first. Listeners are attached and the data
// device created only after that, so they see every seat.
void bind_seats_and_outputs(AppData& app, Registry& registry) {
  for (auto [p, name] : registry.bind_all(&wl_seat_interface, 1, seat_version_limit()))
    app.input.seats.push_back(SeatState{static_cast<wl_seat*>(p), name, false, false, false, {}});
  for (auto [p, name] : registry.bind_all(&wl_output_interface, 1, 4))
    app.globals.outputs.push_back(OutputState{static_cast<wl_output*>(p), name, 1});
  app.globals.output_manager =
      bind_optional<zxdg_output_manager_v1>(registry, &zxdg_output_manager_v1_interface, 1, 3);
  app.globals.cursor_shape_manager = bind_optional<wp_cursor_shape_manager_v1>(
      registry, &wp_cursor_shape_manager_v1_interface, 1, 2);
  attach_seats_and_outputs(app.input_context);
  create_data_device(app.input_context);
}

// The main surface is rebuilt keeping its role. A window configuration gives a 36-unit top inset,
// none gives 0.
void finish_main_surface(AppData& app, const std::string& title,
                         const std::optional<WindowConfig>& config) {
  const float top_inset = config ? 36.0f : 0.0f;
  app.surfaces.main = SurfaceState(std::move(app.surfaces.main.role), title, top_inset);
  app.surfaces.frame_clock = FrameClock::create();
  rebuild_view_and_overlays(app.surfaces, app.own_overlays);
  app.input.cursor_shape = kNoCursorShape;
}

// The source refers to the caller's receiver, so that receiver must outlive the loop's sources;
// run_inner resets the loop before it goes.
std::optional<InitError> open_message_channel(AppData& app, EventLoop& loop,
                                              Receiver<Message>& receiver) {
  auto channel = loop_channel<Message>();
  Sender<Message>& tx = channel.first;
  receiver = std::move(channel.second);
  auto msg_src = loop.add_fd(receiver.fd(), [&app, &receiver]() -> SourceResult {
    receiver.clear_wake();
    while (auto m = receiver.try_recv()) app.pending.push_back(std::move(*m));
    return Unit{};
  });
  if (!msg_src) return loop_setup_error("channel insert_source: " + msg_src.error());
  // The application gets copies of the sender; the local one is then emptied, so the channel's
  // senders are only those the application holds.
  app.app->set_sender(MessageSender([tx = tx](Message m) { return tx.send(std::move(m)); },
                                    [tx = tx] { tx.wake(); }));
  tx = Sender<Message>();
  return std::nullopt;
}

// Each scale value from the watcher passes through next_text_scale, and values it rejects are
// skipped. An accepted value redraws the main window and every overlay whole.
std::optional<InitError> open_text_scale_channel(AppData& app, EventLoop& loop,
                                                 Receiver<float>& receiver) {
  auto channel = loop_channel<float>();
  Sender<float>& tx = channel.first;
  receiver = std::move(channel.second);
  auto ts_src = loop.add_fd(receiver.fd(), [&app, &receiver]() -> SourceResult {
    receiver.clear_wake();
    while (auto v = receiver.try_recv()) {
      auto next = next_text_scale(text_scale(), *v);
      if (!next) continue;
      set_text_scale(*next);
      rebuild_view_and_overlays(app.surfaces, app.own_overlays);
      app.surfaces.main.needs_redraw = true;
      app.surfaces.main.full_damage = true;
      for (auto& [id, s] : app.surfaces.overlays) {
        s.needs_redraw = true;
        s.full_damage = true;
      }
    }
    return Unit{};
  });
  if (!ts_src) return loop_setup_error("text-scale insert_source: " + ts_src.error());
  // The watcher starts a child process; the first frame does not need its answer.
  after_first_frame(app.surfaces.first_frame, [tx = std::move(tx)]() mutable {
    spawn_text_scale_watcher([tx = std::move(tx)](float v) { return tx.send(v); });
  });
  return std::nullopt;
}

// The poll timer re-arms itself every 5 seconds by returning its next deadline. The save timer
// exists only when a session store was created.
std::optional<InitError> start_timers(AppData& app, EventLoop& loop) {
  // Waking the loop is enough: every turn polls the application once its events are taken, so a
  // poll never runs in the middle of a dispatch, before a close that came with it.
  auto poll_src = loop.add_timer(Clock::now() + std::chrono::seconds(5), []() {
    return std::optional<Clock::time_point>(Clock::now() + std::chrono::seconds(5));
  });
  if (!poll_src) return loop_setup_error("poll timer insert_source: " + poll_src.error());
  if (app.session.store) {
    if (auto e = insert_save_timer(loop, app.session, *app.app)) return loop_setup_error(*e);
  }
  return std::nullopt;
}

// Set up last, so only globals announced after start-up go through these callbacks. Outputs are
// capped at version 4, the same limit as the initial bind.
void follow_seats_and_outputs(AppData& app, Registry& registry) {
  registry.on_global_added = [&app, reg = &registry](const AdvertisedGlobal& g) {
    if (g.interface == wl_seat_interface.name) {
      bind_announced_seat(app.input_context, reg->raw(), g.name, g.version);
    } else if (g.interface == wl_output_interface.name) {
      auto* out = static_cast<wl_output*>(
          wl_registry_bind(reg->raw(), g.name, &wl_output_interface, std::min(g.version, 4u)));
      app.globals.outputs.push_back(OutputState{out, g.name, 1});
      attach_output_listener(app.surfaces, out);
      on_new_output(app.surfaces, wanted_overlays(app.own_overlays, app.surfaces), out);
    }
  };
  registry.on_global_removed = [&app](const AdvertisedGlobal& g) {
    if (g.interface == wl_seat_interface.name) on_seat_removed(app.input, g.name);
    if (g.interface == wl_output_interface.name) on_output_removed(app.input_context, g.name);
  };
}

// The loop end is told, the windows come down, and the session is saved only after a clean loop.
// Tools then end, the application finishes, children are killed, and the Wayland objects are
// released last.
void end_run(AppData& app, Registry& registry, bool clean) {
  tell_loop_ended(app);
  // The window leaves the screen as soon as its close is taken: what follows may wait (the
  // user's changes finish), and a window that shows but no longer answers looks hung.
  take_windows_down(app);
  if (clean) save_session_state(app.session, *app.app);
  // Work still going on other threads: no new tool but those of the user's changes, the other
  // running ones killed (their callers then return at once), and the application waits for its
  // threads before its state goes; whatever is still running after that ends here.
  end_tools_but_user_changes();
  app.app->run_ended();
  allow_tool_starts(ToolStarts::None);
  end_tool_children();
  // A first-frame callback still pending is destroyed here, so that nothing fires on it after
  // release.
  if (app.surfaces.first_frame.sync) wl_callback_destroy(app.surfaces.first_frame.sync);
  app.surfaces.first_frame.sync = nullptr;
  // The registry callbacks hold AppData by reference, so they are cleared before its objects are
  // released.
  registry.on_global_added = nullptr;
  registry.on_global_removed = nullptr;
  release_wayland_objects(app);
}

}  // namespace fenra
