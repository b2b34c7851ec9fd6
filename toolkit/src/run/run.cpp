// The toolkit's entry: start-up in a fixed order, then the loop, then shutdown.
#include "app_state/app_data.h"
#include "surfaces/frame.h"
#include "run/release_objects.h"
#include "fenra/app.h"
#include "fenra/child_process.h"
#include "input/field_geometry.h"
#include "run/init_error.h"
#include "run/run_loop.h"
#include "run/startup_phases.h"

namespace fenra {

namespace {

// Success tells whether the loop ended cleanly (false: a fatal dispatch failure).
Result<bool, InitError> run_inner(std::unique_ptr<App> app_state, StartupRecord startup) {
  // Connect and bind.
  auto display_r = connect_display(startup);
  if (!display_r) return make_err(display_r.error());
  DisplayConnection display = std::move(display_r.value());
  // When start-up stops, let the compositor see the requests made so far (bindings) before the
  // connection closes, so that its log and state match what this process did.
  struct SyncOnFailure {
    wl_display* d;
    bool armed = true;
    ~SyncOnFailure() {
      if (armed) wl_display_roundtrip(d);
    }
  } sync_on_failure{display.get()};

  auto registry_r = open_registry(display.get());
  if (!registry_r) return make_err(registry_r.error());
  std::unique_ptr<Registry> registry = std::move(registry_r.value());
  auto loop_r = create_event_loop();
  if (!loop_r) return make_err(loop_r.error());
  std::unique_ptr<EventLoop> loop = std::move(loop_r.value());

  // The per-run record exists from here on so that sources can refer to it; the application
  // state moves in once the window services are bound.
  auto data = std::make_unique<AppData>();
  AppData& app = *data;
  // A start-up that stops half-way frees what it bound, as the end of the run does.
  struct ReleaseOnFailure {
    std::unique_ptr<AppData>& data;
    ~ReleaseOnFailure() {
      if (data) release_wayland_objects(*data);
    }
  } release_on_failure{data};
  app.globals.display = display.get();
  app.timers.loop = loop.get();
  app.input.field_hit_test = drawing_field_hit_test();

  if (auto e = watch_display_and_signals(app, *loop)) return make_err(std::move(*e));
  if (auto e = bind_core_globals(app, *registry)) return make_err(std::move(*e));
  create_rendering_context(app);
  bind_overlay_shell(app, *registry);

  // Session: the window configuration is read before a saved state may come back into the
  // application.
  std::optional<WindowConfig> config = app_state->window_config();
  restore_session(app, *app_state, *registry, startup.session_restore_requested);

  // Main window.
  name_application(app, *app_state, config);
  auto title = open_main_window(app, *registry, config);
  if (!title) return make_err(title.error());
  bind_text_input_and_data_device(app, *registry);
  if (auto e = connect_assistive_technologies(app, *loop)) return make_err(std::move(*e));
  bind_window_services(app, *registry, startup.activation_token);
  app.surfaces.debug_layout = debug_layout_requested();
  app.app = std::move(app_state);
  bind_seats_and_outputs(app, *registry);
  finish_main_surface(app, title.value(), config);

  // Channels and timers.
  LoopReceivers receivers;
  if (auto e = open_message_channel(app, *loop, receivers.messages)) return make_err(std::move(*e));
  if (auto e = open_text_scale_channel(app, *loop, receivers.text_scale))
    return make_err(std::move(*e));
  // Read FENRA_PERF_WARN now rather than in the middle of a frame.
  perf_warn_enabled();
  if (auto e = start_timers(app, *loop)) return make_err(std::move(*e));

  sync_on_failure.armed = false;
  follow_seats_and_outputs(app, *registry);

  // The loop.
  const bool clean = run_turns(app, *loop);

  // Shutdown: the record goes first, then the loop with its sources, the registry and the
  // connection.
  wl_display* d = display.get();
  end_run(app, *registry, clean);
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
