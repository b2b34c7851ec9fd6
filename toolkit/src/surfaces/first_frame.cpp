/*
 * Holds deferred work until a display sync, sent after the first presented frame, comes back, then
 * runs it once; later work runs at once.
 */
#include "surfaces/first_frame.h"

#include <wayland-client.h>

namespace fenra {

namespace {

void sync_done(void* data, wl_callback* cb, std::uint32_t) {
  auto& gate = *static_cast<FirstFrameGate*>(data);
  wl_callback_destroy(cb);
  // The callback is destroyed here, so the gate forgets it only if it is still the one stored.
  if (gate.sync == cb) gate.sync = nullptr;
  gate.acknowledged = true;
}

const wl_callback_listener kSync = {sync_done};

}  // namespace

void after_first_frame(FirstFrameGate& gate, std::function<void()> work) {
  if (gate.released) {
    work();
    return;
  }
  gate.held.push_back(std::move(work));
}

void watch_first_frame(FirstFrameGate& gate, wl_display* display, std::uint64_t frames_presented) {
  if (gate.released || gate.acknowledged || gate.sync || frames_presented == 0) return;
  if (!display) {
    // Without a display there is nothing to wait for, so the gate can open on the next turn.
    gate.acknowledged = true;
    return;
  }
  // Requests are processed in order: the answer comes once the first frame's commit is in.
  gate.sync = wl_display_sync(display);
  wl_callback_add_listener(gate.sync, &kSync, &gate);
  wl_display_flush(display);
}

bool open_first_frame_gate(FirstFrameGate& gate) {
  if (gate.released || !gate.acknowledged) return false;
  gate.released = true;
  std::vector<std::function<void()>> held;
  // released is set and the list is swapped out first, so work queued while it runs executes at
  // once rather than joining this list.
  held.swap(gate.held);
  for (auto& work : held) work();
  return true;
}

}  // namespace fenra
