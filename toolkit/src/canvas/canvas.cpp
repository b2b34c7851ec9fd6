/*
 * Holds the parts of Canvas that both canvas kinds share. The viewport and length helpers pass the
 * canvas's viewport, buffer scale and density to the free length functions. Caret stops are summed
 * from per-character measurements through the virtual measure call, so each kind's own measuring
 * is used. premultiplied_bytes turns a colour and opacity into the bytes every canvas writes.
 */
#include "canvas/canvas.h"

#include <cmath>

#include "canvas/text_scale.h"
#include "util/decoded_text.h"

namespace fenra {

std::pair<float, float> Canvas::viewport() const {
  // A layer canvas resolves lengths against its override rather than its pixel size.
  if (viewport_override_) return *viewport_override_;
  return {static_cast<float>(width_), static_cast<float>(height_)};
}

LengthViewport Canvas::length_viewport() const {
  const auto [w, h] = viewport();
  return LengthViewport{w, h, scale_, density_};
}

float Canvas::responsive_size(float base) const {
  return fenra::responsive_size(length_viewport(), base);
}

float Canvas::responsive_font_size(float size) const {
  return fenra::responsive_font_size(length_viewport(), size, text_scale());
}

float Canvas::unscaled_font_size(float size) const {
  // Passing 1 in place of text_scale() is the only difference from responsive_font_size.
  return fenra::responsive_font_size(length_viewport(), size, 1.0f);
}

float Canvas::unscaled_text_length(const Length& length) const {
  return fenra::resolve_text_length(length_viewport(), length, 1.0f);
}

float Canvas::resolve_length(const Length& length) const {
  return fenra::resolve_length(length_viewport(), length);
}

float Canvas::resolve_text_length(const Length& length) const {
  return fenra::resolve_text_length(length_viewport(), length, text_scale());
}

std::vector<float> Canvas::caret_stops_with_font(std::string_view text,
                                                 const std::optional<FontHandle>& font,
                                                 float size) {
  // Each character alone, so that a long text costs one measurement per character rather than
  // one per prefix.
  const DecodedText d = decode_utf8(text);
  // Stop 0 is the pen start and each later stop adds one character's width. For "ab" with widths 7
  // and 8 the stops are 0, 7 and 15.
  std::vector<float> stops(d.offsets.size(), 0.0f);
  for (std::size_t i = 1; i < d.offsets.size(); ++i)
    stops[i] = stops[i - 1] +
               measure_text_with_font(
                   text.substr(d.offsets[i - 1], d.offsets[i] - d.offsets[i - 1]), font, size);
  return stops;
}

namespace {

bool unit(float v) {
  return v >= 0.0f && v <= 1.0f;
}

std::uint8_t to_byte(float v) {
  // Rounds to the nearest byte. Callers check v first, so the result fits 0..255.
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

std::array<std::uint8_t, 4> premultiplied_bytes(Color c, float opacity) {
  const float a = c.a * opacity;
  // NaN fails both comparisons, so it also gives opaque black. Example: alpha 1 at opacity 0.5
  // gives a = 0.5, and white becomes 128, 128, 128, 128.
  if (!unit(c.r) || !unit(c.g) || !unit(c.b) || !unit(a)) return {0, 0, 0, 255};
  return {to_byte(c.r * a), to_byte(c.g * a), to_byte(c.b * a), to_byte(a)};
}

}  // namespace fenra
