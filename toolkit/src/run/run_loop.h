#pragma once
// One turn of the run loop and the handling of dispatch failures.

#include <chrono>
#include <optional>

#include "app_state/app_data.h"
#include "event_loop/loop.h"
#include "surfaces/overlay_surfaces.h"

namespace fenra {

// The wait limit from press-hold and tooltip deadlines and from surfaces whose last frame was
// not shown (drawn again a frame later), and no wait while messages are queued; none = wait
// without limit.
std::optional<std::chrono::nanoseconds> turn_timeout(const AppData& app,
                                                     std::chrono::steady_clock::time_point now);

// Carries out what surface events left for the rest of the run: a new overlay list, tooltips
// placed at an old scale dropped, and for each overlay gone, pointer and keyboard focus and
// touches on it back to the main window and a tooltip shown for it dropped.
void apply_surface_effects(AppData& app);

// Makes the overlay surfaces match `wanted` (by default the toolkit's own list, worked out
// afresh) and carries out what removing one calls for.
void reconcile_overlays(AppData& app);
void reconcile_overlays(AppData& app, const std::vector<Overlay>& wanted);

// Reads and dispatches, without waiting, the events the display's socket already holds; true
// when any event was dispatched. Only between dispatches: no read may be prepared meanwhile.
bool dispatch_waiting_display_events(wl_display* display);

// Everything a turn does after the dispatch (drag and tooltip promotion, poll, channels,
// updates, view, drawing, requests).
void after_dispatch(AppData& app);

// What a failed dispatch means for the loop: the line to print and whether it ends the run
// cleanly (true) or is fatal (false).
struct DispatchOutcome {
  std::string line;
  bool clean_exit = true;
};
DispatchOutcome classify_dispatch_failure(const DispatchError& e, int display_error,
                                          std::optional<std::string> protocol_interface,
                                          std::uint32_t protocol_id, std::uint32_t protocol_code);

// Tells the application, once, that the loop has taken its end.
void tell_loop_ended(AppData& app);

// Runs turns until the exit flag is set or the compositor closed the window. False when a fatal
// dispatch failure ended them (its line already printed): the caller then shuts down without saving
// the session.
bool run_turns(AppData& app, EventLoop& loop);

}  // namespace fenra
