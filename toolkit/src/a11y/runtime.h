#pragma once
// The loop's side of accessibility: the action channel, the bridge adapter (when an
// accessibility bus is there), publishing the tree after a drawn frame and carrying out the
// requests that came in.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "a11y/actions.h"
#include "a11y/tree.h"
#include "event_loop/loop.h"
#include "surfaces/surface_id.h"

namespace fenra {

struct AppData;

// What the loop needs of a running bridge.
class A11yAdapter {
 public:
  virtual ~A11yAdapter() = default;
  // Calls `build` and publishes its tree only while an assistive technology is active.
  virtual void update_if_active(const std::function<A11yTreeUpdate()>& build) = 0;
  virtual void set_window_focus(bool focused) = 0;
};

struct A11yRuntime {
  Receiver<A11yActionRequest> actions;
  std::shared_ptr<A11yActionSink> sink;
  // Whether the window holds keyboard focus, kept for a bridge that starts later.
  bool window_focused = false;
  std::optional<std::uint64_t> tree_request_source;  // event-loop token
  std::shared_ptr<int> tree_request_fd;              // the bridge asks for a tree through it
  std::unique_ptr<A11yAdapter> adapter;  // none until the first frame, or without a bridge
};

// Makes the action channel; the bridge starts only after the first frame.
A11yRuntime start_accessibility();

// Lets a request wake the loop and carries it out in that wake's dispatch, as a message sent
// from another thread is queued there: the turn that follows applies what it queued and draws
// what it changed, rather than leaving it for whatever wakes the loop next.
Result<SourceToken, std::string> watch_accessibility_actions(AppData& app, EventLoop& loop);

// Starts the AT-SPI bridge on its own thread (unless NO_AT_BRIDGE=1) and lets it ask the loop
// for a tree. Start-up hands it to the first-frame gate, so nothing of it runs before the
// window is on screen.
void start_accessibility_bridge(AppData& app);

// Keyboard enter and leave: the window's focus as the bridge reports it.
void accessibility_window_focus(AppData& app, bool focused);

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
