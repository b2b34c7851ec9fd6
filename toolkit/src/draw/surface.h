#pragma once
// Draws and presents one frame of one surface: chooses a partial frame (only the widgets whose
// hover, press or focus changed) or a full one, composes it (clear, title bar, widget tree,
// debug outlines, fallback notice), keeps the interaction state and hit regions of what was
// drawn and hands the pixels with their damage to a presenter.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "draw/frame_record.h"
#include "fenra/element.h"
#include "draw/interaction_records.h"

namespace fenra {

// Where a frame drawn with OpenGL ES goes: the surface's EGL window.
class GlesFrameSink {
 public:
  virtual ~GlesFrameSink() = default;
  // Makes the context current on the surface; false when it cannot (the frame is dropped).
  virtual bool begin(std::uint32_t width, std::uint32_t height) = 0;
  // A GLES canvas of the surface's pixel size, made on the first GLES frame.
  virtual std::shared_ptr<Canvas> new_canvas(std::uint32_t width, std::uint32_t height) = 0;
  // Copies the canvas onto the window, sets the input region, asks for the next frame and
  // swaps with the damage (empty: the whole surface).
  virtual void finish(Canvas& canvas, const std::vector<Rect>& damage, std::uint32_t width,
                      std::uint32_t height) = 0;
};

// Where finished pixels go: the compositor's shared memory, or a recorder in tests.
class FramePresenter {
 public:
  struct Buffer {
    std::span<std::uint8_t> bytes;
    // The buffer's identity while it lives (a pool slot); buffers are reused once the
    // compositor releases them, still holding the frame they were given.
    const void* key = nullptr;
  };
  virtual ~FramePresenter() = default;
  // A W×H buffer (stride W × 4) not in use by the compositor; none when the surface has no
  // pool or it fails.
  virtual std::optional<Buffer> acquire(std::uint32_t width, std::uint32_t height) = 0;
  // Attaches the buffer just filled, damages the rectangles (empty: the whole buffer), sets
  // the input region, requests the next frame callback and commits.
  virtual void present(const std::vector<Rect>& damage, std::uint32_t width,
                       std::uint32_t height) = 0;
  // For the buffer just acquired, when it was never drawn into (its pages not yet touched
  // through its mapping): makes every pixel hold these four bytes (in memory order) without
  // writing through the mapping, so that the pages a frame leaves at its clear colour are never
  // touched by the drawing. False for a buffer drawn into before, or when the presenter cannot:
  // the caller clears.
  virtual bool fill_new(const Buffer& buffer, std::uint32_t pixel) {
    (void)buffer;
    (void)pixel;
    return false;
  }
  // The bytes of a buffer handed out earlier that still exists, to read from; none when it is
  // gone or the presenter cannot tell.
  virtual std::optional<std::span<const std::uint8_t>> bytes_of(const void* key) {
    (void)key;
    return std::nullopt;
  }
  // The EGL window when this surface draws with OpenGL ES; none: shared memory.
  virtual GlesFrameSink* gles() { return nullptr; }
};

struct SurfaceFrameInput {
  std::uint32_t width = 0;  // logical
  std::uint32_t height = 0;
  std::int32_t buffer_scale = 1;
  float top_inset = 0;  // logical px of the client-side title bar
  std::string title;
  bool force_full = false;
  Color clear{0, 0, 0, 0};
  bool debug = false;
  // The buffer is ARGB8888: the canvas draws into memory of its own and the frame is copied
  // over with red and blue exchanged. Otherwise (ABGR8888) the canvas draws straight into the
  // buffer.
  bool swap_red_blue = true;
  // Whether the built-in black-and-white theme is in force (none: ask the active theme).
  std::optional<bool> fallback_theme;
  // The open text-field context menu, drawn over the widget tree.
  std::optional<ContextMenu> context_menu;
};

enum class FrameOutcome {
  NotDrawable,  // a zero dimension
  Dropped,      // no buffer could be had; nothing presented
  Partial,
  Full,
};

struct FrameResult {
  FrameOutcome outcome = FrameOutcome::NotDrawable;
  std::vector<Rect> damage;  // as presented; empty for a whole-buffer frame
};

// `canvas` is the surface's canvas (created on its first full frame); `record` its frame record.
FrameResult draw_surface(const SurfaceFrameInput& in, std::shared_ptr<Canvas>& canvas,
                         FrameRecord& record, const Element& element, FramePresenter& presenter);

}  // namespace fenra
