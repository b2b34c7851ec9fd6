#pragma once
// What the GLES canvas's own source files share (its drawing, its text and its shader
// programs); nothing outside gles_render/ includes it.

#include <string>

#include "canvas/canvas.h"
#include "fenra/geometry.h"
#include "util/log.h"

namespace fenra {

[[noreturn]] inline void fatal(const std::string& message) {
  log_line_and_abort("[fenra] GlesCanvas: " + message);
}

// A colour that cannot be drawn (outside 0..1 or NaN) is drawn opaque black, as on the
// software canvas. The colour is first brought to the software canvas's premultiplied bytes,
// so that both canvases put the same bytes where a shape covers a pixel fully.
inline Color usable(Color c, float opacity) {
  const auto p = premultiplied_bytes(c, opacity);
  if (p[3] == 0) return Color{0, 0, 0, 0};
  const float a = static_cast<float>(p[3]) / 255.0f;
  return Color{static_cast<float>(p[0]) / 255.0f / a, static_cast<float>(p[1]) / 255.0f / a,
               static_cast<float>(p[2]) / 255.0f / a, a};
}

}  // namespace fenra
