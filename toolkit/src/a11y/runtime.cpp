/*
 * Creates the accessibility action channel and records window focus, passing it on to the bridge
 * adapter once one exists.
 */
#include "a11y/runtime.h"

#include <utility>

namespace fenra {

A11yRuntime start_accessibility() {
  A11yRuntime rt;
  auto [tx, rx] = loop_channel<A11yActionRequest>();
  rt.actions = std::move(rx);
  rt.sink = std::make_shared<A11yActionSink>(std::move(tx));
  return rt;
}

void accessibility_window_focus(A11yRuntime& a11y, bool focused) {
  a11y.window_focused = focused;
  if (a11y.adapter) a11y.adapter->set_window_focus(focused);
}

}  // namespace fenra
