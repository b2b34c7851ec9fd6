#pragma once
// What a run keeps of accessibility: the action channel, the bridge adapter (when an
// accessibility bus is there) and the window's focus as the bridge is told it.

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

// Keyboard enter and leave: the window's focus as the bridge reports it.
void accessibility_window_focus(A11yRuntime& a11y, bool focused);

}  // namespace fenra
