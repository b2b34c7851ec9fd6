#pragma once
// The reveal area of a password field: its rightmost 38 px toggle the field's visibility.

#include <cstdint>

#include "input/input_context.h"

namespace fenra {

inline constexpr float kRevealAreaWidth = 38.0f;

// Queues the field's reveal message when (x, y) lies in its reveal area.
bool password_toggle_hit(InputContext& ctx, SurfaceId surface, std::uint64_t key, float x, float y);

}  // namespace fenra
