/*
 * Decides when an animation frame may be drawn and warns about costly animations. A FrameClock
 * keeps the time of the last drawn frame, when the current animation began, and whether each
 * warning has been given. animation_frame_due reads and updates that state on every frame callback
 * while the application animates. The GPU renderer is told to draw each time. The software
 * renderer must wait kSoftwareFrameInterval between frames. The renderer mode lives in a
 * thread-local flag that the loop thread sets.
 */
#include "surfaces/frame.h"

#include <cstdlib>
#include <string>

#include "fenra/utf8.h"
#include "util/log.h"

namespace fenra {

namespace {
thread_local bool tl_software = false;
}

FrameClock FrameClock::create(MonoClock::time_point now) {
  FrameClock c;
  // Backdating by one interval makes the first software check pass at once. If the clock's epoch
  // is less than one interval ago, the subtraction would go before the epoch, so `now` is kept.
  // For example, at 10 ms since epoch the first check sees 0 ms and waits a full 33 ms.
  c.last_frame =
      now.time_since_epoch() >= kSoftwareFrameInterval ? now - kSoftwareFrameInterval : now;
  return c;
}

bool perf_warn_from_env(const char* value) {
  // Unset and invalid UTF-8 both count as off, as do "" and "0". Any other value, such as "1" or
  // "no", turns warnings on.
  if (value == nullptr || !valid_utf8(value)) return false;
  std::string v(value);
  return !v.empty() && v != "0";
}

bool perf_warn_enabled() {
  // A function-local static is initialised once, so changes to the variable after the first call
  // are not seen.
  static const bool enabled = perf_warn_from_env(std::getenv("FENRA_PERF_WARN"));
  return enabled;
}

bool animation_frame_due(FrameClock& clock, bool software, MonoClock::time_point now,
                         bool perf_warn, const std::function<void(std::string_view)>& warn) {
  using std::chrono::seconds;
  // The first call of an animation starts its timer. end_animation clears it, so the next
  // animation counts from zero again.
  if (!clock.animation_start) clock.animation_start = now;
  // Truncation to whole seconds means 9.9 s still counts as 9, so the 10 s warning comes at the
  // first frame at or after 10 s.
  auto lasted = std::chrono::duration_cast<seconds>(now - *clock.animation_start);
  if (perf_warn) {
    if (!clock.warned_long && lasted >= seconds(10)) {
      warn(
          "[fenra][perf] App::is_animating() has stayed true for 10s — a settled animation must "
          "return false, or the loop redraws at the display rate forever (battery drain).");
      clock.warned_long = true;
    }
    // The GPU renderer is never throttled. With warnings off it reaches the same result further
    // down.
    if (!software) {
      clock.last_frame = now;
      return true;
    }
    if (!clock.warned_software && lasted >= seconds(3)) {
      warn(
          "[fenra][perf] continuous animation on the software renderer — sustained CPU with no GPU "
          "offload (costly on mobile). Prefer event-driven redraws, or a GLES-capable "
          "compositor.");
      clock.warned_software = true;
    }
  }
  if (software) {
    // If `now` is before last_frame the clock was set ahead, and the frame waits. Example: last
    // frame at 100 ms, then 120 ms gives 20 < 33 and no frame; at 133 ms the frame is drawn.
    if (now < clock.last_frame || now - clock.last_frame < kSoftwareFrameInterval) return false;
  }
  clock.last_frame = now;
  return true;
}

bool animation_frame_due(FrameClock& clock, bool software) {
  // Warning lines go to write_log_line.
  return animation_frame_due(clock, software, MonoClock::now(), perf_warn_enabled(),
                             write_log_line);
}

bool software_rendering() {
  return tl_software;
}
void set_software_rendering(bool software) {
  tl_software = software;
}

}  // namespace fenra
