#pragma once
// Animation pacing: while the application animates, frame callbacks decide whether to draw.
// The software renderer is held to about 30 frames per second; the GPU renderer draws every
// callback.

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace fenra {

using MonoClock = std::chrono::steady_clock;

struct FrameClock {
  MonoClock::time_point last_frame;
  std::optional<MonoClock::time_point> animation_start;
  bool warned_long = false;
  bool warned_software = false;

  // The first animation frame is due at once.
  static FrameClock create(MonoClock::time_point now = MonoClock::now());

  // Called when the application stops animating.
  void end_animation() {
    animation_start.reset();
    warned_long = false;
    warned_software = false;
  }
};

inline constexpr std::chrono::nanoseconds kSoftwareFrameInterval{33000000};

// Whether FENRA_PERF_WARN asks for performance warnings (read once per process).
bool perf_warn_enabled();
// The rule for one value of FENRA_PERF_WARN (nullptr = unset).
bool perf_warn_from_env(const char* value);

// Whether an animation frame should be drawn now. `warn` receives each performance warning line
// (without the newline) when perf warnings are on.
bool animation_frame_due(FrameClock& clock, bool software, MonoClock::time_point now,
                         bool perf_warn, const std::function<void(std::string_view)>& warn);

// The loop's form: the current time, the process-wide warning flag, warnings to standard error.
bool animation_frame_due(FrameClock& clock, bool software);

// The loop thread's renderer mode, set once at start-up: true when no GPU context exists.
bool software_rendering();
void set_software_rendering(bool software);

}  // namespace fenra
