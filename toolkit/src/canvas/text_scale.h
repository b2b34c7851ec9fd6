#pragma once
// The desktop's text-size factor, shared by all code that sizes text. Written only
// on the loop thread between dispatches, so readers on that thread see one value per frame.

#include <optional>

namespace fenra {

inline constexpr float kTextScaleMin = 0.5f;
inline constexpr float kTextScaleMax = 3.0f;

// The current factor: 1.0 until the desktop reports another value, always within 0.5..3.0.
float text_scale();

// Stores v clamped to 0.5..3.0.
void set_text_scale(float v);

// The value that a reported factor v turns into, or none when it differs from `current` by less
// than the float epsilon (nothing to redraw).
std::optional<float> next_text_scale(float current, float v);

}  // namespace fenra
