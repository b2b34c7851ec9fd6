#pragma once
// Colours of the stock widgets, one accessor per role. Each reads the active theme afresh, so
// a theme or mode change shows at the next call; a colour the theme lacks takes a fixed
// fallback.

#include "fenra/element.h"
#include "fenra/geometry.h"

namespace fenra {

Color accent_color();
Color accent_shade_color();  // accent with red, green and blue × 0.55
Color selection_color();     // accent at alpha 0.35
Color text_primary_color();
Color text_secondary_color();
Color hover_wash_color();  // text-primary at alpha 0.06
Color press_wash_color();  // text-primary at alpha 0.12
Color surface_alt_color();
Color divider_color();
Color bg_page_color();

// WCAG contrast ratio (1 to 21) of two opaque colours.
float contrast_ratio(Color a, Color b);
// A label colour that reads on `fill` laid over the opaque `backdrop`: `preferred` when it
// contrasts at least 3:1, else the most contrasting of text-primary, bg-page, black and white.
Color readable_on(Color preferred, Color fill, Color backdrop);

// From the mode's window-control block when it has one, else from the palette and fixed
// colours.
Color window_control_icon_color();
Color window_control_hover_color();
Color window_control_pressed_color();
Color window_control_focus_color();
Color window_control_close_hover_color();
Color window_control_close_icon_color();

// A divider in the palette's divider colour with default thickness and margin.
Element::Divider themed_divider();

}  // namespace fenra
