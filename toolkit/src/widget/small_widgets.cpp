/*
 * Draws small widgets: window control glyphs, a progress bar, a spinner and custom-painted areas.
 * It also computes sizes for images and dividers, clip intersections and how far shadows reach. A
 * window control tries a tinted icon sized from its rectangle and otherwise strokes the glyph by
 * hand. The spinner draws a faint full ring, then a brighter arc whose start angle comes from the
 * fractional part of its phase. Custom paint hands the canvas to a painter callback, or draws a
 * texture from a provider through the canvas's OpenGL ES functions.
 */
#include "widget/small_widgets.h"

#include <algorithm>
#include <cmath>

#include "fenra/icon_names.h"
#include "theme/active.h"
#include "theme/assets.h"
#include "util/saturate.h"
#include "widget/colors.h"

namespace fenra {

namespace {

// Degrees to radians, for the spinner's 10-degree segments.
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

std::string_view window_icon_name(WindowControlKind kind) {
  switch (kind) {
    case WindowControlKind::Minimize:
      return icon_names::kWindowMinimize;
    case WindowControlKind::Maximize:
      return icon_names::kWindowMaximize;
    case WindowControlKind::Restore:
      return icon_names::kWindowRestore;
    case WindowControlKind::Close:
      return icon_names::kWindowClose;
  }
  // Reached only by a kind outside the four enumerators, which then gets the close icon.
  return icon_names::kWindowClose;
}

}  // namespace

std::uint32_t window_control_icon_size(Rect rect) {
  const float m = std::min(rect.width, rect.height);
  // 44% of the rectangle's smaller side, at least 8. A 32×28 button gives 28 × 0.44 = 12.32,
  // rounded to 12.
  return std::max(saturate_round<std::uint32_t>(m * 0.44f), 8u);
}

void draw_window_control_glyph(Canvas& canvas, WindowControlKind kind, Rect rect, Color color) {
  const float m = std::min(rect.width, rect.height);
  const std::uint32_t size = window_control_icon_size(rect);
  const float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
  // When the named icon loads at that size, it is tinted to color and drawn centred at its own
  // pixel size, with its corner rounded to whole pixels.
  if (const auto icon = load_icon(window_icon_name(kind), size)) {
    const auto tinted = tint_rgba(*icon->pixels, color);
    // The pixel data's dimensions are clamped to at least 1, while the target rectangle keeps the
    // icon's reported size.
    const std::uint32_t w = std::max(icon->width, 1u), h = std::max(icon->height, 1u);
    const float x = std::round(cx - static_cast<float>(icon->width) / 2);
    const float y = std::round(cy - static_cast<float>(icon->height) / 2);
    canvas.draw_image_data(
        tinted, w, h, Rect{x, y, static_cast<float>(icon->width), static_cast<float>(icon->height)},
        1.0f);
    return;
  }
  // Hand-stroked fallback, with c at 22% of the smaller side. At m = 30, c = 6.6, so the minimise
  // bar is 13.2 wide and 4.29 below centre.
  const float c = m * 0.22f;
  const CornerRadii r = CornerRadii::all(2);
  switch (kind) {
    case WindowControlKind::Minimize:
      canvas.draw_line(color, cx - c, cy + 0.65f * c, cx + c, cy + 0.65f * c, 2);
      break;
    case WindowControlKind::Maximize:
      canvas.stroke_rounded_rect({cx - c, cy - c, 2 * c, 2 * c}, color, r, 2);
      break;
    case WindowControlKind::Restore:
      // Restore draws two 1.55c squares, one shifted right and up, the other left and down.
      canvas.stroke_rounded_rect({cx - 0.45f * c, cy - c, 1.55f * c, 1.55f * c}, color, r, 2);
      canvas.stroke_rounded_rect({cx - c, cy - 0.45f * c, 1.55f * c, 1.55f * c}, color, r, 2);
      break;
    case WindowControlKind::Close:
      canvas.draw_line(color, cx - c, cy - c, cx + c, cy + c, 2);
      canvas.draw_line(color, cx + c, cy - c, cx - c, cy + c, 2);
      break;
  }
}

void draw_progress_bar(const Element::ProgressBar& bar, Canvas& canvas, Rect rect) {
  const float t = canvas.responsive_size(6);
  const float top = rect.y + (rect.height - t) / 2;
  canvas.fill_rounded_rect({rect.x, top, rect.width, t}, divider_color(), CornerRadii::all(t / 2));
  // The filled part is fraction of the full width. A fraction of zero or less draws only the
  // track.
  const float filled = rect.width * bar.fraction;
  if (filled > 0)
    canvas.fill_rounded_rect({rect.x, top, filled, t}, bar.color, CornerRadii::all(t / 2));
}

void draw_spinner(const Element::Spinner& spinner, Canvas& canvas, Rect rect) {
  // The radius leaves half the line width inside the rectangle, so the stroke stays within it. A
  // rectangle narrower than the line width, or a NaN radius, draws nothing.
  const float r = (std::min(rect.width, rect.height) - spinner.line_width) / 2;
  if (!(r > 0)) return;
  const float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
  auto point = [&](float a) { return std::pair{cx + r * std::cos(a), cy + r * std::sin(a)}; };
  Color track = accent_color();
  track.a = 0.2f;
  // The track is 36 segments of 10 degrees around the whole circle, in accent colour at alpha 0.2.
  for (int i = 0; i < 36; ++i) {
    const auto [x1, y1] = point(static_cast<float>(i) * 10 * kDeg);
    const auto [x2, y2] = point(static_cast<float>(i + 1) * 10 * kDeg);
    canvas.draw_line(track, x1, y1, x2, y2, spinner.line_width);
  }
  // Only the fractional part of phase matters: phase 2.25 starts the arc a quarter turn, π/2, from
  // the positive x axis.
  const float start = (spinner.phase - std::floor(spinner.phase)) * 2 * 3.14159265358979323846f;
  const float end = start + 1.8849558f;
  for (int j = 0; j < 11; ++j) {
    const float a0 = start + static_cast<float>(j) * 10 * kDeg;
    // Each segment's far end is clamped to end, so the arc stops exactly there.
    const float a1 = std::min(start + static_cast<float>(j + 1) * 10 * kDeg, end);
    const auto [x1, y1] = point(a0);
    const auto [x2, y2] = point(a1);
    canvas.draw_line(spinner.color, x1, y1, x2, y2, spinner.line_width);
  }
}

void draw_custom_paint(const Element::CustomPaint& element, Canvas& canvas, Rect rect) {
  if (const auto* painter = std::get_if<Element::Painter>(&element.callback)) {
    // An empty painter draws nothing.
    if (*painter) (**painter)(canvas, rect);
    return;
  }
  const auto& provider = std::get<Element::TextureProvider>(element.callback);
  const GlesFunctions* gl = canvas.gles_functions();
  if (!provider || !gl) return;  // textures exist only on the OpenGL ES canvas
  // A texture id of 0 from the provider means nothing is drawn.
  const std::uint32_t texture = (*provider)(*gl, rect);
  if (texture != 0) canvas.draw_texture(texture, rect, element.opacity);
}

std::pair<float, float> measure_image(const Element::Image& image, const Canvas& canvas,
                                      float available_width) {
  const float W = static_cast<float>(image.pixel_width), H = static_cast<float>(image.pixel_height);
  if (image.size) {
    const float v = std::max(canvas.resolve_length(*image.size), 0.0f);
    if (image.pixel_width != 0 && image.pixel_height != 0) {
      const auto [vw, vh] = canvas.viewport();
      // With both pixel sizes known, size fixes the width in a portrait or square viewport and the
      // height in a landscape one.
      if (vw <= vh) return {v, v * H / W};
      return {v * W / H, v};
    }
    return {v, v};
  }
  if (image.explicit_size) {
    return {std::max(canvas.resolve_length(image.explicit_size->first), 0.0f),
            std::max(canvas.resolve_length(image.explicit_size->second), 0.0f)};
  }
  // Without pixels there is no aspect ratio to keep: nothing tall to show.
  if (image.pixel_width == 0) return {available_width, 0.0f};
  return {available_width, available_width * H / W};
}

// No clips means unclipped, so rect comes back whole. Clips that miss rect are dropped, so an
// empty result means nothing is visible.
std::vector<Rect> intersect_clip_rects(const std::vector<Rect>& clips, Rect rect) {
  if (clips.empty()) return {rect};
  std::vector<Rect> out;
  for (const Rect& c : clips) {
    const float left = std::max(c.x, rect.x), top = std::max(c.y, rect.y);
    const float right = std::min(c.x + c.width, rect.x + rect.width);
    const float bottom = std::min(c.y + c.height, rect.y + rect.height);
    // Clip {0,0,50,50} with rect {30,40,40,40} gives {30,40,20,10}.
    if (left < right && top < bottom) out.push_back({left, top, right - left, bottom - top});
  }
  return out;
}

float shadows_extent(const std::vector<Shadow>& shadows) {
  float extent = 0;
  for (const Shadow& s : shadows) {
    // Reach is the larger offset plus blur and spread, with negatives counted as 0, plus 1. For dx
    // −3, dy 2, blur 8 and spread −1 that is 3+8+0+1 = 12. The result is the largest over all
    // shadows, or 0 with none.
    const float e = std::max(std::abs(s.dx), std::abs(s.dy)) + std::max(s.blur, 0.0f) +
                    std::max(s.spread, 0.0f) + 1;
    // A shadow whose figures are not numbers draws nothing and reaches nowhere.
    if (e > extent) extent = e;
  }
  return extent;
}

float shadow_extent(std::string_view token) {
  const auto style = surface_style(token);
  // A token with no surface style has no shadows to reach.
  return style ? shadows_extent(style->shadows) : 0.0f;
}

float divider_thickness(const Element::Divider& d, const Canvas& canvas) {
  // Without a thickness, the divider is 1 responsive unit thick.
  return d.thickness ? canvas.resolve_length(*d.thickness) : canvas.responsive_size(1);
}

}  // namespace fenra
