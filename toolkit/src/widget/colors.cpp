#include "widget/colors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fenra/theme.h"
#include "layout/length.h"
#include "theme/active.h"
#include "theme/assets.h"

namespace fenra {
namespace {

std::optional<WindowControlColors> window_controls() {
  auto handle = active_theme();
  return handle.mode().window_controls;
}

float round_half_away(float v) {
  return std::round(v);
}

}  // namespace

Color accent_color() {
  return active_palette().accent;
}
Color accent_shade_color() {
  Color c = active_palette().accent;
  return Color{c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, c.a};
}
Color selection_color() {
  return with_alpha(active_palette().accent, 0.35f);
}
Color text_primary_color() {
  return active_palette().text_primary;
}
Color text_secondary_color() {
  return active_palette().text_secondary;
}
Color hover_wash_color() {
  return with_alpha(active_palette().text_primary, 0.06f);
}
Color press_wash_color() {
  return with_alpha(active_palette().text_primary, 0.12f);
}
Color surface_alt_color() {
  return active_palette().surface_alt;
}
Color divider_color() {
  return active_palette().divider;
}
Color bg_page_color() {
  return active_palette().bg_page;
}

Color window_control_icon_color() {
  if (auto w = window_controls()) return w->icon;
  return active_palette().icon;
}
Color window_control_hover_color() {
  if (auto w = window_controls()) return w->hover_bg;
  return active_palette().surface_alt;
}
Color window_control_pressed_color() {
  if (auto w = window_controls()) return w->pressed_bg;
  return active_palette().divider;
}
Color window_control_focus_color() {
  if (auto w = window_controls()) return w->focus_ring;
  return active_palette().accent;
}
Color window_control_close_hover_color() {
  if (auto w = window_controls()) return w->close_hover_bg;
  return Color{0.92f, 0.18f, 0.18f, 0.9f};
}
Color window_control_close_icon_color() {
  if (auto w = window_controls()) return w->close_icon;
  return Color{1, 1, 1, 1};
}

Element::Divider themed_divider() {
  Element::Divider d;
  d.color = divider_color();
  return d;
}

void draw_window_control_glyph(Canvas& canvas, WindowControlKind kind, Rect rect, Color color) {
  float m = std::min(rect.width, rect.height);
  auto px = static_cast<std::uint32_t>(std::max(round_half_away(m * 0.44f), 8.0f));
  static constexpr const char* kNames[] = {"window/minimize", "window/maximize", "window/restore",
                                           "window/close"};
  auto k = static_cast<std::size_t>(kind);
  if (k < 4) {
    if (auto icon = load_icon(kNames[k], px); icon && icon->pixels) {
      auto tinted = tint_rgba(*icon->pixels, color);
      float ix = round_half_away(rect.x + rect.width / 2 - static_cast<float>(icon->width) / 2);
      float iy = round_half_away(rect.y + rect.height / 2 - static_cast<float>(icon->height) / 2);
      canvas.draw_image_data(
          tinted, icon->width, icon->height,
          Rect{ix, iy, static_cast<float>(icon->width), static_cast<float>(icon->height)}, 1.0f);
      return;
    }
  }
  float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2, c = m * 0.22f;
  auto r2 = CornerRadii::all(2);
  switch (kind) {
    case WindowControlKind::Minimize:
      canvas.draw_line(color, cx - c, cy + 0.65f * c, cx + c, cy + 0.65f * c, 2);
      break;
    case WindowControlKind::Maximize:
      canvas.stroke_rounded_rect(Rect{cx - c, cy - c, 2 * c, 2 * c}, color, r2, 2);
      break;
    case WindowControlKind::Restore:
      canvas.stroke_rounded_rect(Rect{cx - 0.45f * c, cy - c, 1.55f * c, 1.55f * c}, color, r2, 2);
      canvas.stroke_rounded_rect(Rect{cx - c, cy - 0.45f * c, 1.55f * c, 1.55f * c}, color, r2, 2);
      break;
    default:
      canvas.draw_line(color, cx - c, cy - c, cx + c, cy + c, 2);
      canvas.draw_line(color, cx + c, cy - c, cx - c, cy + c, 2);
      break;
  }
}

void draw_progress_bar(const Element::ProgressBar& bar, Canvas& canvas, Rect rect) {
  float t = canvas.responsive_size(6);
  float top = rect.y + (rect.height - t) / 2;
  canvas.fill_rounded_rect(Rect{rect.x, top, rect.width, t}, divider_color(),
                           CornerRadii::all(t / 2));
  float fw = rect.width * bar.fraction;
  if (fw > 0)
    canvas.fill_rounded_rect(Rect{rect.x, top, fw, t}, bar.color, CornerRadii::all(t / 2));
}

void draw_spinner(const Element::Spinner& sp, Canvas& canvas, Rect rect) {
  float r = (std::min(rect.width, rect.height) - sp.line_width) / 2;
  if (r <= 0) return;
  float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
  constexpr float deg = std::numbers::pi_v<float> / 180.0f;
  auto seg = [&](float a0, float a1, Color c) {
    canvas.draw_line(c, cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1),
                     cy + r * std::sin(a1), sp.line_width);
  };
  Color track = with_alpha(accent_color(), 0.2f);
  for (int i = 0; i < 36; ++i) seg(i * 10 * deg, (i + 1) * 10 * deg, track);
  float start = (sp.phase - std::floor(sp.phase)) * 2 * std::numbers::pi_v<float>;
  float end = start + 1.8849558f;
  for (int j = 0; j < 11; ++j)
    seg(start + j * 10 * deg, std::min(start + (j + 1) * 10 * deg, end), sp.color);
}

void draw_custom_paint(const Element::CustomPaint& paint, Canvas& canvas, Rect rect) {
  // Texture providers need the GLES canvas; the software canvas draws nothing for them.
  if (auto p = std::get_if<Element::Painter>(&paint.callback); p && *p) (**p)(canvas, rect);
}

std::pair<float, float> measure_image(const Element::Image& image, const Canvas& canvas,
                                      float available_width) {
  const float w = static_cast<float>(image.pixel_width), h = static_cast<float>(image.pixel_height);
  if (image.size) {
    float v = std::max(resolve_length(canvas, *image.size), 0.0f);
    if (image.pixel_width && image.pixel_height) {
      auto [vw, vh] = canvas.viewport();
      if (vw <= vh) return {v, v * h / w};
      return {v * w / h, v};
    }
    return {v, v};
  }
  if (image.explicit_size) {
    return {std::max(resolve_length(canvas, image.explicit_size->first), 0.0f),
            std::max(resolve_length(canvas, image.explicit_size->second), 0.0f)};
  }
  // An image without pixels has no aspect ratio: it takes no height.
  if (image.pixel_width == 0) return {available_width, 0};
  return {available_width, available_width * h / w};
}

std::vector<Rect> intersect_clip_rects(const std::vector<Rect>& clips, Rect rect) {
  if (clips.empty()) return {rect};
  std::vector<Rect> out;
  for (const auto& c : clips) {
    float l = std::max(c.x, rect.x), t = std::max(c.y, rect.y);
    float r = std::min(c.x + c.width, rect.x + rect.width);
    float b = std::min(c.y + c.height, rect.y + rect.height);
    if (l < r && t < b) out.push_back(Rect{l, t, r - l, b - t});
  }
  return out;
}

float shadow_extent(const std::string& token) {
  auto s = surface_style(token);
  if (!s) return 0;
  float e = 0;
  for (const auto& sh : s->shadows)
    e = std::max(e, std::max(std::abs(sh.dx), std::abs(sh.dy)) + std::max(sh.blur, 0.0f) +
                        std::max(sh.spread, 0.0f) + 1.0f);
  return e;
}

}  // namespace fenra
