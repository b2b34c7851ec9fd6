#pragma once
// Turning Lengths into pixels. Layout works in buffer pixels; font sizes are logical pixels
// (the canvas multiplies them by its buffer scale when it draws), so text lengths resolve
// against the logical viewport and are multiplied by the text scale.

#include <optional>

#include "fenra/length.h"

namespace fenra {
class Canvas;
}

namespace fenra {

inline constexpr float EM_BASE = 16.0f;
inline constexpr float DEFAULT_DENSITY = 1.0f;
inline constexpr float REFERENCE_SIDE = 412.0f;

// Pixels of a length for viewport width a and height b, em base c and scale d.
float resolve_length(const Length& length, float a, float b, float c, float d);

// What length resolution reads of a canvas: its viewport (the logical override when set, else
// its pixel size), its buffer scale and its density.
struct LengthViewport {
  float width = 0;
  float height = 0;
  float scale = 1;
  std::optional<float> density;

  // The viewport divided by the buffer scale when that is above 0.
  LengthViewport logical() const;
};

float resolve_length(const LengthViewport& vp, const Length& length);
float resolve_text_length(const LengthViewport& vp, const Length& length, float text_scale);
// A built-in dimension in buffer pixels: base scaled with the smaller side of the logical
// viewport and held within 0.7 and 1.5 times base, times the buffer scale.
float responsive_size(const LengthViewport& vp, float base);
float responsive_font_size(const LengthViewport& vp, float size, float text_scale);

std::optional<float> spacer_height(const std::optional<Length>& length, const LengthViewport& vp);
std::optional<float> spacer_width(const std::optional<Length>& length, const LengthViewport& vp);

// A Spacer's height and width against a canvas (its first and second lengths).
std::optional<float> spacer_height(const std::optional<Length>& length, const Canvas& canvas);
std::optional<float> spacer_width(const std::optional<Length>& length, const Canvas& canvas);

}  // namespace fenra
