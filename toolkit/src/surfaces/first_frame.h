#pragma once
// Work held back until the window's first frame is on screen. Start-up does only what the first
// frame needs; everything else (child processes, watchers, the application's own start-up jobs)
// waits here until the compositor has processed the commit that carried the first frame, so
// that nothing competes with drawing and mapping it.

#include <functional>
#include <vector>

struct wl_callback;

namespace fenra {

struct AppData;

struct FirstFrameGate {
  std::vector<std::function<void()>> held;  // run in order on release
  wl_callback* sync = nullptr;              // the round trip after the first presented frame
  bool acknowledged = false;                // the compositor has answered that round trip
  bool released = false;
};

// Holds `work` until the first frame is on screen; runs it at once after that.
void after_first_frame(AppData& app, std::function<void()> work);

// Call after each frame pass: once a frame has been presented, asks the compositor for a round
// trip so that the gate opens when the commit has been processed.
void watch_first_frame(AppData& app);

// Call once per loop turn: when the round trip has come back, runs the held work and then the
// application's first_frame_presented(), once, and asks for the window to be drawn again.
void release_after_first_frame(AppData& app);

}  // namespace fenra
