#pragma once
// The surfaces of a run: the main window, the overlays, the per-output surfaces, the rendering
// context they draw with, and the pacing of their frames.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "egl_context/egl_context.h"
#include "surfaces/first_frame.h"
#include "surfaces/frame.h"
#include "surfaces/surface_id.h"
#include "surfaces/surface_state.h"

namespace fenra {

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
};

}  // namespace fenra
