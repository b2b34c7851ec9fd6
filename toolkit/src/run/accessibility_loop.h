#pragma once
// The loop's side of accessibility: waking for action requests and carrying them out on the
// toolkit's records, starting the bridge after the first frame, and publishing the tree after a
// drawn frame.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "a11y/runtime.h"
#include "app_state/app_data.h"
#include "event_loop/loop.h"
#include "fenra/result.h"

namespace fenra {

// Lets a request wake the loop and carries it out in that wake's dispatch, as a message sent
// from another thread is queued there: the turn that follows applies what it queued and draws
// what it changed, rather than leaving it for whatever wakes the loop next.
Result<SourceToken, std::string> watch_accessibility_actions(AppData& app, EventLoop& loop);

// Starts the AT-SPI bridge on its own thread (unless NO_AT_BRIDGE=1) and lets it ask the loop
// for a tree. Start-up hands it to the first-frame gate, so nothing of it runs before the
// window is on screen.
void start_accessibility_bridge(AppData& app);

// The surfaces as the tree lists them (main window, then the visible overlays in map order),
// with the surface each entry came from.
std::vector<std::pair<SurfaceId, A11ySurface>> a11y_surfaces(AppData& app);

// The surface index of the overlay holding keyboard focus when it is listed, else 0.
std::uint8_t a11y_focused_surface_index(
    const AppData& app, const std::vector<std::pair<SurfaceId, A11ySurface>>& surfaces);

// After a drawn frame: hands the tree to the adapter, which builds it only when it is active.
void update_accessibility(AppData& app);

// Takes every waiting action request and carries it out.
void carry_out_accessibility_actions(AppData& app);

// Applies one request; requests for unknown nodes or regions do nothing.
void carry_out_accessibility_action(AppData& app, const A11yActionRequest& request);

}  // namespace fenra
