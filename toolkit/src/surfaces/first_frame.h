#pragma once
// Work held back until the window's first frame is on screen. Start-up does only what the first
// frame needs; everything else (child processes, watchers, the application's own start-up jobs)
// waits here until the compositor has processed the commit that carried the first frame, so
// that nothing competes with drawing and mapping it.

#include <cstdint>
#include <functional>
#include <vector>

struct wl_callback;
struct wl_display;

namespace fenra {

struct FirstFrameGate {
  std::vector<std::function<void()>> held;  // run in order on release
  wl_callback* sync = nullptr;              // the round trip after the first presented frame
  bool acknowledged = false;                // the compositor has answered that round trip
  bool released = false;
};

// Holds `work` until the first frame is on screen; runs it at once after that.
void after_first_frame(FirstFrameGate& gate, std::function<void()> work);

// Call after each frame pass: once a frame has been presented, asks the compositor for a round
// trip so that the gate opens when the commit has been processed.
void watch_first_frame(FirstFrameGate& gate, wl_display* display, std::uint64_t frames_presented);

// Call once per loop turn: when the round trip has come back, runs the held work, once; true on
// the turn it did, when the caller tells the application and has the window drawn again.
bool open_first_frame_gate(FirstFrameGate& gate);

}  // namespace fenra
