#pragma once
// The frame pass: draws every surface that is configured, has a redraw pending and is not
// waiting for a frame callback, and decides on each frame callback whether an animation frame
// is due.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "fenra/element.h"
#include "surfaces/frame.h"
#include "surfaces/overlay.h"
#include "surfaces/surface_records.h"
#include "fenra/geometry.h"

namespace fenra {

// Draws every surface that is ready: the main window with the view `root`, the overlays with
// their wanted descriptions. Returns the main window and the overlays drawn, whose keyboard
// focus is to follow its widget into the new frame.
std::vector<SurfaceId> render_frame(SurfaceRecords& surfaces, const std::optional<Element>& root,
                                    const std::optional<std::vector<Overlay>>& overlays);

// Lends the surface's interaction state (hover, press, focus, carets, scroll offsets) to the
// next frame.
void sync_interaction(SurfaceState& s);
// Hands what a frame drew back to input dispatch: hit regions, scroll regions with their list
// rows, the clamped scroll offsets and which fields hide their text.
void publish_regions(SurfaceState& s);

// The shared-memory format for the advertised wl_shm formats: ABGR8888 when offered (pixels
// copied as they are), else ARGB8888 with red and blue exchanged.
inline constexpr std::uint32_t kShmFormatArgb8888 = 0;
inline constexpr std::uint32_t kShmFormatAbgr8888 = 0x34324241;
std::pair<std::uint32_t, bool> choose_shm_format(const std::vector<std::uint32_t>& advertised);

// What a frame callback of the main window leads to.
enum class FrameDoneAction {
  Draw,       // an animation frame is due: redraw now
  WaitAgain,  // animating, but too early: ask for another callback without drawing
  Idle,       // not animating: the animation clock is reset
};
FrameDoneAction main_frame_done(FrameClock& clock, bool animating, bool software,
                                MonoClock::time_point now, bool perf_warn,
                                const std::function<void(std::string_view)>& warn);

// After a frame whose EGL buffer swap failed: nothing reached the compositor, so the frame
// callback asked for will never come. The surface stays due for a full redraw instead of
// waiting, and is marked unshown so that the loop returns to it by itself; the first failure
// of the process is handed to `log` as one line, later ones are not.
void keep_unshown_frame_due(SurfaceState& s, bool& reported, std::string_view error,
                            const std::function<void(std::string_view)>& log);

// The colour a surface is cleared to before the widget tree is drawn.
Color page_colour();

}  // namespace fenra
