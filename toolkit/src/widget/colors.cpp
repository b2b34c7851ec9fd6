/*
 * Maps widget colour roles onto the active theme's palette, reading it on each call, and derives
 * tinted variants from it. Window-control colours take the mode's own block when it has one, and
 * otherwise fall back to palette slots or fixed colours through window_control. readable_on lays
 * colours over an opaque ground with over and measures them by relative luminance and contrast
 * ratio. It swaps a label colour with too little contrast for the best of four candidates.
 */
#include "widget/colors.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "fenra/theme.h"

namespace fenra {

namespace {

Color with_alpha(Color c, float a) {
  c.a = a;
  return c;
}

Palette palette() {
  return active_palette();
}

// Both callbacks see the same mode: pick reads its window-control block, and fallback reads a
// palette built from its slots.
template <class Pick, class Fallback>
Color window_control(Pick pick, Fallback fallback) {
  const ThemeHandle h = active_theme();
  const ThemeMode& mode = h.mode();
  if (mode.window_controls) return pick(*mode.window_controls);
  return fallback(palette_from_slots(mode));
}

// Blends top over below with top's alpha clamped to 0..1; below's alpha is ignored, and the result
// is always opaque.
Color over(Color top, Color below) {
  const float a = std::clamp(top.a, 0.0f, 1.0f);
  return Color{top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a),
               top.b * a + below.b * (1 - a), 1};
}

// Linearises each sRGB channel and then weights it, so white gives 1 and black gives 0.
float luminance(Color c) {
  auto lin = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

}  // namespace

float contrast_ratio(Color a, Color b) {
  const float la = luminance(a), lb = luminance(b);
  // Example: white (1) against black (0) gives 1.05 / 0.05 = 21; any colour against itself gives
  // 1.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color readable_on(Color preferred, Color fill, Color backdrop) {
  // The backdrop is first laid on white, so a translucent backdrop still yields an opaque ground
  // under the fill.
  const Color ground = over(fill, over(backdrop, Color{1, 1, 1, 1}));
  if (contrast_ratio(over(preferred, ground), ground) >= 3.0f) return preferred;
  const Palette p = palette();
  Color best = preferred;
  float best_ratio = contrast_ratio(over(preferred, ground), ground);
  for (Color c : {p.text_primary, p.bg_page, Color{0, 0, 0, 1}, Color{1, 1, 1, 1}}) {
    const float r = contrast_ratio(over(c, ground), ground);
    // A candidate replaces the current best only when it beats it by more than 0.01, so near-ties
    // keep the earlier choice and preferred wins among equals.
    if (r > best_ratio + 0.01f) {
      best = c;
      best_ratio = r;
    }
  }
  return best;
}

Color accent_color() {
  return palette().accent;
}

Color accent_shade_color() {
  Color c = palette().accent;
  c.r *= 0.55f;
  c.g *= 0.55f;
  c.b *= 0.55f;
  return c;
}

Color selection_color() {
  return with_alpha(palette().accent, 0.35f);
}
Color text_primary_color() {
  return palette().text_primary;
}
Color text_secondary_color() {
  return palette().text_secondary;
}
Color hover_wash_color() {
  return with_alpha(palette().text_primary, 0.06f);
}
Color press_wash_color() {
  return with_alpha(palette().text_primary, 0.12f);
}
Color surface_alt_color() {
  return palette().surface_alt;
}
Color divider_color() {
  return palette().divider;
}
Color bg_page_color() {
  return palette().bg_page;
}

Color window_control_icon_color() {
  return window_control([](const WindowControlColors& w) { return w.icon; },
                        [](const Palette& p) { return p.icon; });
}
Color window_control_hover_color() {
  return window_control([](const WindowControlColors& w) { return w.hover_bg; },
                        [](const Palette& p) { return p.surface_alt; });
}
Color window_control_pressed_color() {
  return window_control([](const WindowControlColors& w) { return w.pressed_bg; },
                        [](const Palette& p) { return p.divider; });
}
Color window_control_focus_color() {
  return window_control([](const WindowControlColors& w) { return w.focus_ring; },
                        [](const Palette& p) { return p.accent; });
}
Color window_control_close_hover_color() {
  return window_control([](const WindowControlColors& w) { return w.close_hover_bg; },
                        [](const Palette&) {
                          return Color{0.92f, 0.18f, 0.18f, 0.9f};
                        });
}
Color window_control_close_icon_color() {
  return window_control([](const WindowControlColors& w) { return w.close_icon; },
                        [](const Palette&) {
                          return Color{1, 1, 1, 1};
                        });
}

Element::Divider themed_divider() {
  Element::Divider d;
  d.color = divider_color();
  return d;
}

}  // namespace fenra
