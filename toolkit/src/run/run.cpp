// The toolkit's entry: start-up in a fixed order, then the loop, then shutdown.
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "run/init_error.h"
#include "run/run_loop.h"
#include "cursor-shape-v1-client-protocol.h"
#include "egl_context/egl_context.h"
#include "event_loop/app_data.h"
#include "event_loop/clipboard.h"
#include "event_loop/globals.h"
#include "event_loop/handlers.h"
#include "event_loop/layer_shell_protocol.h"
#include "event_loop/loop.h"
#include "event_loop/overlays_reconcile.h"
#include "event_loop/release_objects.h"
#include "event_loop/signal_pipe.h"
#include "event_loop/text_scale.h"
#include "ext-foreign-toplevel-list-v1-client-protocol.h"
#include "fenra/app.h"
#include "fenra/child_process.h"
#include "fenra/utf8.h"
#include "input/field_geometry.h"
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

struct DisplayCloser {
  void operator()(wl_display* d) const { wl_display_disconnect(d); }
};

InitError protocol_error(const char* iface, BindError e) {
  return InitError{InitError::Protocol{iface, bind_error_name(e)}};
}

SourceResult wayland_prepare(wl_display* d) {
  while (wl_display_prepare_read(d) != 0) {
    if (wl_display_dispatch_pending(d) < 0) {
      int e = errno;
      return make_err(DispatchError{e, std::strerror(e)});
    }
  }
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    int e = errno;
    wl_display_cancel_read(d);
    return make_err(DispatchError{e, std::strerror(e)});
  }
  return Unit{};
}

SourceResult wayland_ready(wl_display* d) {
  if (wl_display_read_events(d) < 0 || wl_display_dispatch_pending(d) < 0) {
    int e = errno;
    return make_err(DispatchError{e, std::strerror(e)});
  }
  return Unit{};
}

// Whether a variable is set and valid UTF-8 (any value, empty included).
bool env_flag_set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && valid_utf8(v);
}

template <class T>
T* bind_optional(Registry& reg, const wl_interface* iface, std::uint32_t min, std::uint32_t max) {
  auto r = reg.bind(iface, min, max);
  return r ? static_cast<T*>(r.value()) : nullptr;
}

// Success tells whether the loop ended cleanly (false: a fatal dispatch failure).
Result<bool, InitError> run_inner(std::unique_ptr<App> app_state, StartupRecord startup) {
  // 1. Connection.
  std::unique_ptr<wl_display, DisplayCloser> display;
  if (startup.wayland_socket_fd)
    display.reset(wl_display_connect_to_fd(*startup.wayland_socket_fd));
  else
    display.reset(wl_display_connect(nullptr));
  if (!display) {
    // The client library leaves errno at 0 for a WAYLAND_SOCKET it cannot parse: say so rather
    // than "Success".
    const int e = errno;
    return make_err(InitError{
        InitError::Connect{e != 0 || !std::getenv("WAYLAND_SOCKET")
                               ? std::string(std::strerror(e))
                               : std::string("WAYLAND_SOCKET does not name a usable socket")}});
  }
  // When start-up stops, let the compositor see the requests made so far (bindings) before the
  // connection closes, so that its log and state match what this process did.
  struct SyncOnFailure {
    wl_display* d;
    bool armed = true;
    ~SyncOnFailure() {
      if (armed) wl_display_roundtrip(d);
    }
  } sync_on_failure{display.get()};

  // 2. Registry.
  auto reg_r = Registry::create(display.get());
  if (!reg_r) return make_err(InitError{InitError::Registry{reg_r.error()}});
  std::unique_ptr<Registry> registry = std::move(reg_r.value());

  // 3. Event loop.
  auto loop_r = EventLoop::create();
  if (!loop_r)
    return make_err(InitError{InitError::EventLoopSetup{"EventLoop::try_new: " + loop_r.error()}});
  std::unique_ptr<EventLoop> loop = std::move(loop_r.value());

  // The per-run record exists from here on so that sources can refer to it; the application
  // state moves in at its step.
  auto data = std::make_unique<AppData>();
  AppData& app = *data;
  // A start-up that stops half-way frees what it bound, as the end of the run does.
  struct ReleaseOnFailure {
    std::unique_ptr<AppData>& data;
    ~ReleaseOnFailure() {
      if (data) release_wayland_objects(*data);
    }
  } release_on_failure{data};
  app.display = display.get();
  app.loop = loop.get();
  app.field_hit_test = drawing_field_hit_test();

  // 4. Wayland source.
  wl_display* d = display.get();
  auto wl_src = loop->add_connection(
      wl_display_get_fd(d), [d] { return wayland_ready(d); }, [d] { return wayland_prepare(d); },
      [d] { wl_display_cancel_read(d); });
  if (!wl_src)
    return make_err(
        InitError{InitError::EventLoopSetup{"WaylandSource::insert: " + wl_src.error()}});

  // 5-7. Signal pipe.
  auto pipe_r = create_signal_pipe();
  if (!pipe_r) return make_err(InitError{InitError::EventLoopSetup{pipe_r.error()}});
  int sig_read = pipe_r->read_fd;
  if (auto s = install_signal_handlers(); !s)
    return make_err(InitError{InitError::EventLoopSetup{s.error()}});
  // A clipboard reader that hangs up early must fail our write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  auto sig_src = loop->add_fd(sig_read, [&app, sig_read]() -> SourceResult {
    if (auto signo = drain_signal_pipe(sig_read)) {
      log_line("fenra: {} received, exiting cleanly", signal_name(*signo));
      app.exit = true;
    }
    return Unit{};
  });
  if (!sig_src)
    return make_err(
        InitError{InitError::EventLoopSetup{"signal pipe insert_source: " + sig_src.error()}});

  // 8. Core globals.
  std::uint32_t compositor_version = 0;
  auto comp = registry->bind(&wl_compositor_interface, 1, 6, &compositor_version);
  if (!comp) return make_err(protocol_error("wl_compositor", comp.error()));
  app.globals.compositor = static_cast<wl_compositor*>(comp.value());
  app.globals.compositor_version = compositor_version;
  auto shm = registry->bind(&wl_shm_interface, 1, 1);
  if (!shm) return make_err(protocol_error("wl_shm", shm.error()));
  app.globals.shm = static_cast<wl_shm*>(shm.value());
  attach_shm_listener(app);

  // 9.
  app.globals.subcompositor =
      bind_optional<wl_subcompositor>(*registry, &wl_subcompositor_interface, 1, 1);

  // 10. Rendering context.
  auto egl = EglContext::create(d);
  if (egl) {
    app.egl = std::move(egl.value());
    set_software_rendering(false);
  } else {
    report_software_fallback(egl.error());
    set_software_rendering(true);
  }

  // 11.
  app.globals.layer_shell =
      bind_optional<zwlr_layer_shell_v1>(*registry, &zwlr_layer_shell_v1_interface, 1, 4);

  // 12. Window configuration, then session persistence (a saved state may come back into the
  // application here).
  std::optional<WindowConfig> config = app_state->window_config();
  app.session = init_session_store(*app_state, startup.session_restore_requested);
  after_first_frame(app, [&app] { record_run_in_progress(app.session); });

  // 13. The compositor side of the session, asked for before the main window exists so that
  // the window can be registered with it before its first commit.
  init_session_manager(app.session, *registry);

  // 14.
  app.app_id = app_state->app_id();
  if (config && config->app_id != app.app_id)
    log_line("fenra: window_config app_id {} differs from App::app_id {}; App::app_id wins",
             config->app_id, app.app_id);

  // Icons drawn in an earlier run come back from the cache folder instead of the SVG renderer.
  {
    auto text = [](const char* name) -> std::optional<std::string> {
      const char* v = std::getenv(name);
      if (!v || !valid_utf8(v)) return std::nullopt;
      return std::string(v);
    };
    set_icon_raster_dir(icon_raster_dir(app.app_id, text("XDG_CACHE_HOME"), text("HOME")));
  }

  // 15. Shell and main window.
  auto wm = registry->bind(&xdg_wm_base_interface, 1, 6);
  if (!wm) return make_err(protocol_error("xdg_wm_base", wm.error()));
  app.globals.wm_base = static_cast<xdg_wm_base*>(wm.value());
  attach_wm_base(app);
  app.globals.decoration_manager = bind_optional<zxdg_decoration_manager_v1>(
      *registry, &zxdg_decoration_manager_v1_interface, 1, 1);
  std::string title = config ? config->title : "fenra";
  create_main_window(app, title);

  // 16-17.
  app.globals.text_input_manager = bind_optional<zwp_text_input_manager_v3>(
      *registry, &zwp_text_input_manager_v3_interface, 1, 1);
  app.globals.data_device_manager =
      bind_optional<wl_data_device_manager>(*registry, &wl_data_device_manager_interface, 1, 3);

  // 18. Data-offer channels.
  std::tie(app.clipboard_tx, app.clipboard_rx) = make_channel<SelectionText>();
  std::tie(app.offer_tx, app.offer_rx) = make_channel<std::vector<std::uint8_t>>();
  // Readers on other threads wake the loop; the turn drains both channels.
  auto clip_src = loop->add_fd(app.clipboard_rx.fd(), [&app]() -> SourceResult {
    app.clipboard_rx.clear_wake();
    return Unit{};
  });
  if (!clip_src)
    return make_err(
        InitError{InitError::EventLoopSetup{"clipboard insert_source: " + clip_src.error()}});
  auto offer_src = loop->add_fd(app.offer_rx.fd(), [&app]() -> SourceResult {
    app.offer_rx.clear_wake();
    return Unit{};
  });
  if (!offer_src)
    return make_err(
        InitError{InitError::EventLoopSetup{"data offer insert_source: " + offer_src.error()}});

  // 19. Requests from assistive technologies wake the loop and are carried out at once.
  app.a11y = start_accessibility();
  auto a11y_src = watch_accessibility_actions(app, *loop);
  if (!a11y_src)
    return make_err(
        InitError{InitError::EventLoopSetup{"accessibility insert_source: " + a11y_src.error()}});
  // The bridge connects and registers on its own thread, once the window is on screen.
  after_first_frame(app, [&app] { start_accessibility_bridge(app); });

  // 20-21. Activation token, captured and removed from the environment by main.
  app.globals.activation =
      bind_optional<xdg_activation_v1>(*registry, &xdg_activation_v1_interface, 1, 1);
  if (startup.activation_token && !startup.activation_token->empty())
    app.activation_token = startup.activation_token;

  // 22.
  app.globals.foreign_toplevel_list = bind_optional<ext_foreign_toplevel_list_v1>(
      *registry, &ext_foreign_toplevel_list_v1_interface, 1, 1);

  // 23.
  app.debug_layout = env_flag_set("FENRA_DEBUG_LAYOUT");

  // 24-25.
  float top_inset = config ? 36.0f : 0.0f;
  app.app = std::move(app_state);

  // 26. Seats, outputs, cursor shapes.
  for (auto [p, name] : registry->bind_all(&wl_seat_interface, 1, seat_version_limit()))
    app.seats.push_back(SeatState{static_cast<wl_seat*>(p), name, false, false, false, {}});
  for (auto [p, name] : registry->bind_all(&wl_output_interface, 1, 4))
    app.outputs.push_back(OutputState{static_cast<wl_output*>(p), name, 1});
  app.globals.output_manager =
      bind_optional<zxdg_output_manager_v1>(*registry, &zxdg_output_manager_v1_interface, 1, 3);
  app.globals.cursor_shape_manager = bind_optional<wp_cursor_shape_manager_v1>(
      *registry, &wp_cursor_shape_manager_v1_interface, 1, 2);
  attach_seats_and_outputs(app);
  create_data_device(app);

  // 27. Main surface record (its role made at step 15) and frame clock.
  app.main = SurfaceState(std::move(app.main.role), title, top_inset);
  app.frame_clock = FrameClock::create();
  app.main_dirty = true;
  app.overlays_dirty = true;
  app.cursor_shape = 34;

  // 28. Message channel.
  // Named ends rather than a structured binding: lambdas capture them (clang 14 cannot capture
  // structured bindings).
  auto msg_channel = make_channel<Message>();
  auto& msg_tx = msg_channel.first;
  auto& msg_rx = msg_channel.second;
  auto msg_src = loop->add_fd(msg_rx.fd(), [&app, &msg_rx]() -> SourceResult {
    msg_rx.clear_wake();
    while (auto m = msg_rx.try_recv()) app.pending.push_back(std::move(*m));
    return Unit{};
  });
  if (!msg_src)
    return make_err(
        InitError{InitError::EventLoopSetup{"channel insert_source: " + msg_src.error()}});
  app.app->set_sender(MessageSender([tx = msg_tx](Message m) { return tx.send(std::move(m)); },
                                    [tx = msg_tx] { tx.wake(); }));
  msg_tx = Sender<Message>();

  // 29. Text-scale channel and watcher.
  auto ts_channel = make_channel<float>();
  auto& ts_tx = ts_channel.first;
  auto& ts_rx = ts_channel.second;
  auto ts_src = loop->add_fd(ts_rx.fd(), [&app, &ts_rx]() -> SourceResult {
    ts_rx.clear_wake();
    while (auto v = ts_rx.try_recv()) {
      auto next = next_text_scale(text_scale(), *v);
      if (!next) continue;
      set_text_scale(*next);
      app.main_dirty = true;
      app.overlays_dirty = true;
      app.main.needs_redraw = true;
      app.main.full_damage = true;
      for (auto& [id, s] : app.overlays) {
        s.needs_redraw = true;
        s.full_damage = true;
      }
    }
    return Unit{};
  });
  if (!ts_src)
    return make_err(
        InitError{InitError::EventLoopSetup{"text-scale insert_source: " + ts_src.error()}});
  // The watcher starts a child process; the first frame does not need its answer.
  after_first_frame(app, [tx = std::move(ts_tx)]() mutable {
    spawn_text_scale_watcher([tx = std::move(tx)](float v) { return tx.send(v); });
  });
  perf_warn_enabled();

  // 30. Poll timer.
  auto poll_src = loop->add_timer(Clock::now() + std::chrono::seconds(5), [&app]() {
    for (auto& m : app.app->poll()) app.pending.push_back(std::move(m));
    return std::optional<Clock::time_point>(Clock::now() + std::chrono::seconds(5));
  });
  if (!poll_src)
    return make_err(
        InitError{InitError::EventLoopSetup{"poll timer insert_source: " + poll_src.error()}});

  // 31. Save timer, only while persistence is on.
  if (app.session.store) {
    if (auto e = insert_save_timer(*loop, app.session, *app.app))
      return make_err(InitError{InitError::EventLoopSetup{*e}});
  }

  sync_on_failure.armed = false;

  // Seats and outputs that come and go while running.
  registry->on_global_added = [&app, reg = registry.get()](const AdvertisedGlobal& g) {
    if (g.interface == wl_seat_interface.name) {
      bind_announced_seat(app, reg->raw(), g.name, g.version);
    } else if (g.interface == wl_output_interface.name) {
      auto* out = static_cast<wl_output*>(
          wl_registry_bind(reg->raw(), g.name, &wl_output_interface, std::min(g.version, 4u)));
      app.outputs.push_back(OutputState{out, g.name, 1});
      attach_output_listener(app, out);
      on_new_output(app, out);
    }
  };
  registry->on_global_removed = [&app](const AdvertisedGlobal& g) {
    if (g.interface == wl_seat_interface.name) on_seat_removed(app, g.name);
    if (g.interface == wl_output_interface.name) on_output_removed(app, g.name);
  };

  // 32. The loop.
  const bool clean = run_turns(app, *loop);

  // Shutdown: the last save marks the exit clean (none after a fatal failure). The record goes
  // first, then the loop with its sources, the registry and the connection.
  if (clean) save_session_state(app.session, *app.app);
  // Work still going on other threads: no new tool, the running ones killed (their callers
  // then return at once), and the application waits for its threads before its state goes.
  refuse_tool_starts();
  end_tool_children();
  app.app->run_ended();
  if (app.first_frame.sync) wl_callback_destroy(app.first_frame.sync);
  app.first_frame.sync = nullptr;
  registry->on_global_added = nullptr;
  registry->on_global_removed = nullptr;
  release_wayland_objects(app);
  data.reset();
  loop.reset();
  registry.reset();
  wl_display_flush(d);
  display.reset();
  return clean;
}

}  // namespace

RunOutcome run(std::unique_ptr<App> app, StartupRecord startup) {
  auto r = run_inner(std::move(app), std::move(startup));
  // However the loop ended (also on SIGTERM): no tool of ours, the text-scale monitor among
  // them, outlives the run.
  end_tool_children();
  if (!r) return RunOutcome{false, r.error().display()};
  return RunOutcome{true, {}, !r.value()};
}

}  // namespace fenra
