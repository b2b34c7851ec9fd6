#pragma once
// The surfaces of a run: the main window, the overlays, the per-output surfaces, the rendering
// context they draw with, and the pacing of their frames.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "egl_context/egl_context.h"
#include "surfaces/first_frame.h"
#include "surfaces/frame.h"
#include "surfaces/surface_id.h"
#include "surfaces/surface_state.h"

namespace fenra {

struct Globals;

// What the surface listeners work with besides the surface records: the bound globals, and
// whether the application animates (asked when a frame is done). Set with the run's records.
struct SurfaceLinks {
  Globals* globals = nullptr;
  std::function<bool()> animating;
  // Told of an overlay as it goes, before the event that removed it returns: input later in the
  // same dispatch may come for it, so what input holds of it (focus, touches) moves to the main
  // window at once rather than on the loop's next turn.
  std::function<void(SurfaceId)> overlay_gone;
};

// What a surface event calls for beyond the surfaces themselves, which their listeners leave
// here and the run loop carries out before anything else on its next turn.
struct SurfaceEffects {
  bool rebuild_overlays = false;  // the overlay list is to be worked out again
  bool drop_tooltips = false;     // a surface changed scale: a tooltip placed at the old one goes
  // Overlays that are gone: a tooltip shown for them goes.
  std::vector<SurfaceId> removed;
};

struct SurfaceRecords {
  // Ahead of the surfaces so that it outlives them: their textures are deleted and their EGL
  // surfaces destroyed while the context still exists.
  std::unique_ptr<EglContext> egl;
  SurfaceState main;
  std::map<OverlayId, SurfaceState> overlays;
  std::vector<SurfaceState> per_output;
  // Outputs the main surface is shown on (kept by the surface listener).
  std::shared_ptr<void> main_surface_outputs;
  bool debug_layout = false;
  // A failed EGL buffer swap has been reported; later ones are not repeated.
  bool swap_failure_reported = false;
  FrameClock frame_clock = FrameClock::create();
  // Counts presented frames, for tests and diagnostics.
  std::uint64_t frames_presented = 0;
  // Start-up work held back until the compositor has taken the first frame (see first_frame.h).
  FirstFrameGate first_frame;
  // The application's view must be built again before the next frame.
  bool main_dirty = true;
  // The compositor closed the main window (or its layer surface): the run ends.
  bool closed = false;
  // Given to the compositor with the main window's first configure, to be raised.
  std::optional<std::string> activation_token;
  SurfaceLinks links;
  SurfaceEffects effects;
};

}  // namespace fenra
