#pragma once
// The phases of start-up, in the order fenra::run calls them. Each sets up its share of the
// per-run record and of the loop's sources, and says why start-up stops when something it
// needs is missing. The order is part of the contract: what is bound, loaded or connected
// before the first frame decides how soon that frame comes.

#include <wayland-client.h>

#include <memory>
#include <optional>
#include <string>

#include "app_state/app_data.h"
#include "fenra/channel.h"
#include "surfaces/globals.h"
#include "event_loop/loop.h"
#include "fenra/app.h"
#include "fenra/result.h"
#include "run/init_error.h"

namespace fenra {

struct DisplayCloser {
  void operator()(wl_display* d) const { wl_display_disconnect(d); }
};
using DisplayConnection = std::unique_ptr<wl_display, DisplayCloser>;

// The ends the loop's channel sources read from: they live as long as the loop turns.
struct LoopReceivers {
  Receiver<Message> messages;
  Receiver<float> text_scale;
};

// Connect and bind.
Result<DisplayConnection, InitError> connect_display(const StartupRecord& startup);
Result<std::unique_ptr<Registry>, InitError> open_registry(wl_display* display);
Result<std::unique_ptr<EventLoop>, InitError> create_event_loop();
// The connection's events and SIGTERM/SIGINT become loop sources; SIGPIPE is ignored.
std::optional<InitError> watch_display_and_signals(AppData& app, EventLoop& loop);
// The compositor and shared memory (both required), then the subcompositor.
std::optional<InitError> bind_core_globals(AppData& app, Registry& registry);

// EGL when it comes up, else the software canvas.
void create_rendering_context(AppData& app);
// Overlays are layer surfaces; without the layer shell they are not shown.
void bind_overlay_shell(AppData& app, Registry& registry);

// Session persistence (a saved state may come back into the application here), then the
// compositor side of the session, asked for before the main window exists so that the window
// can be registered with it before its first commit.
void restore_session(AppData& app, App& app_state, Registry& registry, bool restore_requested);

// The application's id (it wins over the window configuration's), and the icon cache named
// after it.
void name_application(AppData& app, const App& app_state,
                      const std::optional<WindowConfig>& config);
// The shell and the main window's role; returns the window title.
Result<std::string, InitError> open_main_window(AppData& app, Registry& registry,
                                                const std::optional<WindowConfig>& config);
void bind_text_input_and_data_device(AppData& app, Registry& registry);

// Requests from assistive technologies wake the loop and are carried out at once; the bridge
// connects once the window is on screen.
std::optional<InitError> connect_assistive_technologies(AppData& app, EventLoop& loop);

// Activation (with the token main captured) and the list of other windows.
void bind_window_services(AppData& app, Registry& registry,
                          const std::optional<std::string>& activation_token);
// Whether FENRA_DEBUG_LAYOUT is set (any valid UTF-8 value, empty included).
bool debug_layout_requested();
// Seats, outputs and cursor shapes present at start, and the data device on the seats.
void bind_seats_and_outputs(AppData& app, Registry& registry);
// The main surface's record around the role made by open_main_window, and the frame clock.
void finish_main_surface(AppData& app, const std::string& title,
                         const std::optional<WindowConfig>& config);

// The application's messages, through the sender it is given.
std::optional<InitError> open_message_channel(AppData& app, EventLoop& loop,
                                              Receiver<Message>& receiver);
// Text-scale changes; the watcher that sends them starts after the first frame.
std::optional<InitError> open_text_scale_channel(AppData& app, EventLoop& loop,
                                                 Receiver<float>& receiver);
// The application's poll, and the session's save while persistence is on.
std::optional<InitError> start_timers(AppData& app, EventLoop& loop);

// Seats and outputs that come and go while running.
void follow_seats_and_outputs(AppData& app, Registry& registry);

// After the loop: the application takes no more requests from outside, the last save marks the
// exit clean (none after a fatal failure), work on other threads ends, and every Wayland object
// of the run is released.
void end_run(AppData& app, Registry& registry, bool clean);

}  // namespace fenra
