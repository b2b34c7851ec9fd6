#pragma once
// The AT-SPI bridge: publishes the accessibility tree on the desktop's accessibility bus from a
// thread of its own. The loop hands it complete trees; the bridge keeps the last one it
// published, answers assistive technologies from it, sends the events that lead from one tree
// to the next, and passes action requests back through the action channel. It never touches
// the application's state, and the loop never waits on it.

#include <functional>
#include <memory>
#include <string>

#include "a11y/actions.h"
#include "a11y/runtime.h"

namespace fenra {

struct AtspiBridgeConfig {
  std::string app_name;  // the application's name under the desktop
  std::shared_ptr<A11yActionSink> actions;
  // Asks the loop for a tree now, even without a frame to draw (called on the bridge thread).
  std::function<void()> request_tree;
};

// Starts the bridge thread, which finds the accessibility bus, connects and registers. Without
// a bus, or when the bus or the registry fails, the bridge logs one line and stays inactive.
// `window_focused`: whether the window holds keyboard focus as the bridge starts.
std::unique_ptr<A11yAdapter> start_atspi_bridge(AtspiBridgeConfig config, bool window_focused);

}  // namespace fenra
