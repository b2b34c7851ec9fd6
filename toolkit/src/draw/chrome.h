#pragma once
// Window chrome drawn in fixed colours, independent of the theme: the client-side title bar
// with its centred title and close button, and the notice across the top while the built-in
// black-and-white theme stands in for the real one.

#include <cstdint>
#include <string_view>

#include "canvas/canvas.h"

namespace fenra {

// Draws the bar over the full width; returns the close button's rectangle (empty when the
// height is not positive and nothing is drawn).
Rect draw_title_bar(Canvas& canvas, std::string_view title, std::uint32_t width, float height,
                    float u);

// Draws the notice when the active theme is the built-in fallback.
void draw_fallback_notice(Canvas& canvas, std::uint32_t width, float u);
void draw_fallback_notice_if(Canvas& canvas, std::uint32_t width, float u, bool is_fallback);

}  // namespace fenra
