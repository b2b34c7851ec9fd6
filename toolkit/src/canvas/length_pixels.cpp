#include "canvas/length_pixels.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"

namespace fenra {

float resolve_length(const Length& length, float a, float b, float c, float d) {
  const float v = length.value;
  float px = 0;
  switch (length.mode) {
    case LengthMode::Pixels:
      px = v;
      break;
    case LengthMode::PercentWidth:
      px = v * a / 100.0f;
      break;
    case LengthMode::PercentHeight:
      px = v * b / 100.0f;
      break;
    case LengthMode::PercentMin:
      px = std::min(a, b) * v / 100.0f;
      break;
    case LengthMode::PercentMax:
      px = std::max(a, b) * v / 100.0f;
      break;
    case LengthMode::Orientation:
      px = a <= b ? v * a / 100.0f : length.value2 * b / 100.0f;
      break;
    case LengthMode::Em:
      px = v * c;
      break;
    case LengthMode::Scaled:
    default:
      px = v * d;
      break;
  }
  // fmax and fmin drop a NaN operand, so a NaN size becomes the bound it meets.
  if (length.minimum && length.maximum && *length.minimum > *length.maximum) {
    // Bounds given the wrong way round: clamp into [maximum, minimum].
    return std::fmin(std::fmax(px, *length.maximum), *length.minimum);
  }
  if (length.minimum) px = std::fmax(px, *length.minimum);
  if (length.maximum) px = std::fmin(px, *length.maximum);
  return px;
}

LengthViewport LengthViewport::logical() const {
  LengthViewport l = *this;
  if (scale > 0) {
    l.width = width / scale;
    l.height = height / scale;
  }
  return l;
}

float resolve_length(const LengthViewport& vp, const Length& length) {
  return resolve_length(length, vp.width, vp.height, EM_BASE, vp.density.value_or(DEFAULT_DENSITY));
}

float resolve_text_length(const LengthViewport& vp, const Length& length, float text_scale) {
  return resolve_length(vp.logical(), length) * text_scale;
}

namespace {

float responsive(float a, float b, float base) {
  const float p = base / REFERENCE_SIDE * 100.0f;
  const float s = p * std::min(a, b) / 100.0f;
  const float lo = 0.7f * base;
  const float hi = 1.5f * base;
  return std::fmin(std::fmax(s, std::fmin(lo, hi)), std::fmax(lo, hi));
}

}  // namespace

float responsive_size(const LengthViewport& vp, float base) {
  // Sized for the window in logical pixels, then drawn at the buffer scale: at scale 2 a row is
  // as tall beside its text as at scale 1, not held to 1.5 times its base in buffer pixels
  // while the text doubles.
  const LengthViewport l = vp.logical();
  return responsive(l.width, l.height, base) * (vp.scale > 0 ? vp.scale : 1.0f);
}

float responsive_font_size(const LengthViewport& vp, float size, float text_scale) {
  const LengthViewport l = vp.logical();
  return responsive(l.width, l.height, size) * text_scale;
}

std::optional<float> spacer_height(const std::optional<Length>& length, const LengthViewport& vp) {
  if (!length) return std::nullopt;
  return resolve_length(vp, *length);
}

std::optional<float> spacer_width(const std::optional<Length>& length, const LengthViewport& vp) {
  if (!length) return std::nullopt;
  return resolve_length(vp, *length);
}

std::optional<float> spacer_height(const std::optional<Length>& length, const Canvas& canvas) {
  return spacer_height(length, canvas.length_viewport());
}

std::optional<float> spacer_width(const std::optional<Length>& length, const Canvas& canvas) {
  return spacer_width(length, canvas.length_viewport());
}

}  // namespace fenra
