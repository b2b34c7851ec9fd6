/*
 * Draws each leaf widget kind in its stock look onto a Canvas. draw_widget dispatches on the
 * element's variant to a painter for each kind, which reads theme colours and the focus, hover and
 * press state in WidgetFlags. The same label-fitting routines serve sizing through button_height
 * and drawing, so a button measures its label as it paints it. Theme-token surfaces are painted in
 * a fixed order: outer shadows, then paint, then inset shadows. clipped() limits a whole-shape
 * fill to the filled part of a slider or level bar.
 */
#include "widget/draw_widget.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "canvas/length_pixels.h"
#include "theme/active.h"
#include "widget/colors.h"
#include "widget/list_item.h"
#include "widget/rich_text.h"
#include "widget/small_widgets.h"
#include "widget/text.h"
#include "widget/text_edit/draw.h"

namespace fenra {

float labelled_height(Canvas& canvas, float label_size) {
  const float h = canvas.responsive_size(48);
  const float line = single_line_least_height(canvas, label_size);
  // Only a line more than one pixel taller than R(48) wins: at R(48) = 48, a 48.8 line gives 48
  // and a 49.5 line gives 49.5.
  return line > h + 1 ? line : h;
}

namespace {

Color with_alpha(Color c, float a) {
  c.a = a;
  return c;
}

// Moves every edge out by d; a negative d shrinks the rect, as the outlined button does to keep
// its stroke inside.
Rect grow(Rect r, float d) {
  return Rect{r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d};
}
float centred_baseline(Rect r, float size) {
  return single_line_baseline(r.y, r.height, size);
}

Color paint_colour(const Paint& paint) {
  return std::visit(
      [](const auto& p) -> Color {
        using P = std::decay_t<decltype(p)>;
        // Every paint kind other than Solid is read as a gradient with stops.
        if constexpr (std::is_same_v<P, Paint::Solid>)
          return p.color;
        else
          return p.stops.empty() ? Color{0, 0, 0, 0} : p.stops.front().color;
      },
      paint.kind);
}

// Runs `draw` clipped to `area` within the clip in force; nothing when that leaves nothing.
template <class F>
void clipped(Canvas& canvas, Rect area, F draw) {
  // The clip in force is saved so it can be restored after draw runs.
  auto saved = canvas.clip_rects();
  auto rects = intersect_clip_rects(saved, area);
  if (rects.empty()) return;
  canvas.set_clip_rects(std::move(rects));
  draw();
  // An empty saved list means no clip was set, so the clip is cleared rather than set to an empty
  // list.
  if (saved.empty())
    canvas.clear_clip();
  else
    canvas.set_clip_rects(std::move(saved));
}

// The circle's reach beyond the box, and the focus ring's gap from the circle and its width: the
// ring's outer edge must stay within the reach neighbours keep clear of.
constexpr float kCircleReach = 8, kRingGap = 4, kRingWidth = 3;
// With the values here, 8 + 4 + 1.5 = 13.5 must not exceed kIconButtonReach, so a larger circle or
// ring stops the build.
static_assert(kCircleReach + kRingGap + kRingWidth / 2 <= kIconButtonReach);

void draw_icon_button(const Element::Button& b, const Element::IconContent& icon, Canvas& canvas,
                      Rect r, const WidgetFlags& fl) {
  // The circle reaches kCircleReach past the shorter half-side: a 24×24 icon gets radius 12 + 8 =
  // 20, a 40-pixel circle about the box centre.
  float rad = std::min(r.width, r.height) / 2 + kCircleReach;
  float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  Rect circle{cx - rad, cy - rad, 2 * rad, 2 * rad};
  // Pressed takes precedence over hovered and draws a stronger tint, 18% instead of 10%.
  if (fl.pressed)
    canvas.fill_rounded_rect(circle, with_alpha(text_primary_color(), 0.18f),
                             CornerRadii::all(rad));
  else if (fl.hovered)
    canvas.fill_rounded_rect(circle, with_alpha(text_primary_color(), 0.1f), CornerRadii::all(rad));
  // The ring's radius grows by the same gap as its rect, so it stays a circle concentric with the
  // hover circle.
  if (fl.focused)
    canvas.stroke_rounded_rect(grow(circle, kRingGap), accent_color(),
                               CornerRadii::all(rad + kRingGap), kRingWidth);
  // The icon fills the widget box, not the circle, and is drawn only when it has pixel data.
  if (icon.icon.pixels) canvas.draw_image_data(*icon.icon.pixels, icon.width, icon.height, r, 1.0f);
  (void)b;
}

float button_text_size(const Canvas& canvas, const Element::Button& b) {
  // An explicit text_size is resolved through the canvas; otherwise the responsive size 16 is
  // used.
  return b.text_size ? canvas.resolve_text_length(*b.text_size) : canvas.responsive_font_size(16);
}

void draw_label_button(const Element::Button& b, const std::string& label, Canvas& canvas, Rect r,
                       const WidgetFlags& fl) {
  const float fs = button_text_size(canvas, b);
  const auto lines = button_label_lines(canvas, b, label, r.width);
  // A button without a message is disabled: a primary button takes the divider fill, the other
  // styles a divider-coloured outline, and every style takes secondary text.
  bool enabled = b.message.has_value();
  Color text = text_primary_color();
  // What the label stands on: the button's fill, or the page where it has none.
  Color fill{0, 0, 0, 0};
  // A button grown for a label on several lines keeps the rounded ends of a one-line button
  // and straight sides between them, so that no line runs into a curve.
  auto pill = CornerRadii::all(lines.size() > 1 ? labelled_height(canvas, fs) / 2 : 100);
  switch (b.style) {
    case ButtonStyle::Primary:
      if (enabled) {
        fill = accent_color();
        canvas.fill_rounded_rect(r, fill, pill);
        // The enabled primary button gets a 1-pixel outline in the accent's shade over its accent
        // fill.
        canvas.stroke_rounded_rect(r, accent_shade_color(), pill, 1);
      } else {
        fill = divider_color();
        canvas.fill_rounded_rect(r, fill, pill);
        text = text_secondary_color();
      }
      break;
    case ButtonStyle::Secondary:
      fill = surface_alt_color();
      canvas.fill_rounded_rect(r, fill, pill);
      // The secondary button's outline is 2 pixels, on its surface-alt fill.
      canvas.stroke_rounded_rect(r, enabled ? text_primary_color() : divider_color(), pill, 2);
      if (!enabled) text = text_secondary_color();
      break;
    default:
      // The outlined button: a 3 px ring inside its rectangle.
      canvas.stroke_rounded_rect(grow(r, -1.5f), enabled ? text_primary_color() : divider_color(),
                                 pill, 3);
      if (!enabled) text = text_secondary_color();
      break;
  }
  // A theme whose accent is its text colour (the built-in black-and-white one) would hide the
  // label of a primary button in its own fill.
  text = readable_on(text, fill, bg_page_color());
  // The ring takes its radius from the pill so it follows the button's corners. The filled styles
  // draw it 5 pixels out with the radius grown by 5, and the outlined style draws it 2 pixels out
  // with the same radius.
  if (fl.focused) {
    const float ring = pill.top_left;
    if (b.style == ButtonStyle::Primary || b.style == ButtonStyle::Secondary)
      canvas.stroke_rounded_rect(grow(r, 5), accent_color(), CornerRadii::all(ring + 5), 3);
    else
      canvas.stroke_rounded_rect(grow(r, 2), accent_color(), CornerRadii::all(ring), 3);
  }
  // A single line is centred horizontally by its measured width and vertically on the baseline for
  // its own size.
  if (lines.size() == 1) {
    const SetLine& line = lines.front();
    const float lw = canvas.measure_text(line.text, line.size);
    canvas.draw_text(line.text, text, r.x + (r.width - lw) / 2, centred_baseline(r, line.size),
                     line.size);
    return;
  }
  // A value's lines one under the other, each centred, the block centred in the button.
  const float top = r.y + (r.height - set_lines_height(canvas, std::nullopt, lines, fs)) / 2;
  // Each line is measured and drawn at its own size, since the lines of a value can be set smaller
  // than the button's size.
  const auto baselines = set_lines_baselines(canvas, std::nullopt, lines, fs, 1, top);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float lw = canvas.measure_text(lines[i].text, lines[i].size);
    canvas.draw_text(lines[i].text, text, r.x + (r.width - lw) / 2, baselines[i], lines[i].size);
  }
}

// Which of a token's shadows go with a fill.
enum class TokenPart {
  Whole,          // outer shadows, paint, inset shadows
  PaintAndInset,  // paint and inset shadows (the outer ones were drawn before)
  FilledPart,     // paint and only the insets that fall downwards
};

// Paints one token surface with uniform corner radii, drawing only the layers that part selects.
// Callers clip it, so the whole rounded shape is drawn even when only a slice of it shows.
void fill_token(Canvas& canvas, Rect r, const SurfaceStyle& st, float radius, TokenPart part) {
  const auto radii = CornerRadii::all(radius);
  if (part == TokenPart::Whole) draw_outer_shadows(canvas, r, st.shadows, radii);
  fill_paint_rect_radii(canvas, r, st.fill, radii);
  draw_inset_shadows(canvas, r, st.inset_shadows, radii, part == TokenPart::FilledPart);
}

void draw_slider(const Element::Slider& s, Canvas& canvas, Rect r, const WidgetFlags&) {
  // D is the knob side and T the track thickness; the track is inset by D/2 at each end, so the
  // knob's centre travels the track's whole length.
  float D = slider_knob_size(canvas), T = canvas.responsive_size(10);
  Rect track{r.x + D / 2, r.y + (r.height - T) / 2, r.width - D, T};
  std::optional<SurfaceStyle> fill_tok = s.fill_token ? surface_style(*s.fill_token) : std::nullopt;
  // A plain paint is used only when neither token is set; it covers the whole track, and no filled
  // part is drawn.
  if (!s.track_token && !s.fill_token && s.paint) {
    fill_paint_rect(canvas, track, *s.paint, T / 2);
  } else {
    auto track_tok = s.track_token ? surface_style(*s.track_token) : std::nullopt;
    if (track_tok)
      fill_token(canvas, track, *track_tok, T / 2, TokenPart::Whole);
    else
      canvas.fill_rounded_rect(track, divider_color(), CornerRadii::all(T / 2));
    // The fill width follows value from 0 to 1: at r.width 224 and D 24, value 0.25 fills 50
    // pixels.
    float fw = (r.width - D) * s.value;
    // Fills under half a pixel are skipped.
    if (fw > 0.5f) {
      // The whole track is drawn but clipped to the fill width, so the fill keeps the track's
      // rounded left end and is cut straight on the right.
      clipped(canvas, Rect{track.x, track.y, fw, T}, [&] {
        if (fill_tok)
          fill_token(canvas, track, *fill_tok, T / 2, TokenPart::FilledPart);
        else
          canvas.fill_rounded_rect(track, accent_color(), CornerRadii::all(T / 2));
      });
    }
  }
  // The knob's centre sits at the end of the filled part, using the same formula as the fill
  // width.
  float cx = track.x + (r.width - D) * s.value, cy = r.y + r.height / 2;
  // Without thumb_style the knob is an outlined disc of side D. With it, the knob is a fixed
  // 20-pixel page-coloured disc holding a 12-pixel dot in the fill token's paint or the accent.
  if (!s.thumb_style) {
    Rect thumb{cx - D / 2, cy - D / 2, D, D};
    canvas.fill_rounded_rect(thumb, bg_page_color(), CornerRadii::all(D / 2));
    canvas.stroke_rounded_rect(thumb, text_primary_color(), CornerRadii::all(D / 2), 2);
  } else {
    canvas.fill_rounded_rect(Rect{cx - 10, cy - 10, 20, 20}, bg_page_color(), CornerRadii::all(10));
    Rect inner{cx - 6, cy - 6, 12, 12};
    if (fill_tok)
      fill_paint_rect(canvas, inner, fill_tok->fill, 6);
    else
      canvas.fill_rounded_rect(inner, accent_color(), CornerRadii::all(6));
  }
}

void draw_level_bar(const Element::LevelBar& lb, Canvas& canvas, Rect r) {
  // The bar fills upwards from its bottom, and its corners are as round as its shorter side
  // allows.
  float rad = std::min(r.width, r.height) / 2;
  auto track_tok = lb.track_token ? surface_style(*lb.track_token) : std::nullopt;
  auto fill_tok = lb.fill_token ? surface_style(*lb.fill_token) : std::nullopt;
  // Without a track token the whole track is filled at once. With one, only its outer shadows are
  // drawn here, and its paint later covers just the unfilled part.
  if (!track_tok)
    canvas.fill_rounded_rect(r, surface_alt_color(), CornerRadii::all(rad));
  else
    draw_outer_shadows(canvas, r, track_tok->shadows, CornerRadii::all(rad));
  // The clamp keeps the fill inside the bar for any value: at height 100, value 0.3 fills the
  // bottom 30 pixels and value 1.4 fills all 100.
  float fh = std::clamp(r.height * lb.value, 0.0f, r.height);
  if (fh > 0.5f) {
    clipped(canvas, Rect{r.x, r.y + r.height - fh, r.width, fh}, [&] {
      if (fill_tok)
        fill_token(canvas, r, *fill_tok, rad, TokenPart::FilledPart);
      else
        canvas.fill_rounded_rect(r, accent_color(), CornerRadii::all(rad));
    });
  }
  // The rest is floored so the track's paint never reaches into the fill: at height 100 and a fill
  // of 30.4, the rest is 69, which ends above the fill's top at 69.6.
  float rest = std::floor(r.height - fh);
  // Only a token track needs this pass; a plain track was already filled whole.
  if (rest > 0.5f && track_tok)
    clipped(canvas, Rect{r.x, r.y, r.width, rest},
            [&] { fill_token(canvas, r, *track_tok, rad, TokenPart::PaintAndInset); });
}

void draw_switch(const Element::Switch& s, Canvas& canvas, Rect r, const WidgetFlags& fl) {
  float R48 = canvas.responsive_size(48);
  // k shrinks the track when the widget is shorter than R(48) but never enlarges it: at half that
  // height, the track and knob are drawn at half size.
  float k = std::min(r.height / R48, 1.0f);
  // At full scale the track is R(52) by R(30) and the knob R(24).
  float wt = k * canvas.responsive_size(52), ht = k * canvas.responsive_size(30),
        d = k * canvas.responsive_size(24);
  // Without a label the track is centred; with one, the label starts at the left edge and the
  // track moves to the right edge.
  float tx = r.x + (r.width - wt) / 2;
  if (s.label) {
    const float fs = canvas.responsive_font_size(16);
    const auto lines = switch_label_lines(s, canvas, r.width, k, fs);
    // A single line at the full size is a plain or ellipsized label; anything else came from value
    // setting and is stacked.
    if (lines.size() == 1 && lines[0].size == fs) {
      canvas.draw_text(lines[0].text, text_primary_color(), r.x, centred_baseline(r, fs), fs);
    } else {
      // A value's lines one under the other, centred in the switch's height.
      const float top = r.y + (r.height - set_lines_height(canvas, std::nullopt, lines, fs)) / 2;
      const auto baselines = set_lines_baselines(canvas, std::nullopt, lines, fs, 1, top);
      for (std::size_t i = 0; i < lines.size(); ++i)
        canvas.draw_text(lines[i].text, text_primary_color(), r.x, baselines[i], lines[i].size);
    }
    tx = r.x + r.width - wt;
  }
  Rect track{tx, r.y + (r.height - ht) / 2, wt, ht};
  canvas.fill_rounded_rect(track, s.on ? accent_color() : divider_color(),
                           CornerRadii::all(ht / 2));
  // m is the gap between the knob and the track: at full scale, (30 - 24) / 2 = 3.
  float m = (ht - d) / 2;
  // When on, the knob rests against the track's right end; when off, against its left end.
  float kcx = s.on ? track.x + wt - m - d / 2 : track.x + m + d / 2;
  Rect knob{kcx - d / 2, track.y + m, d, d};
  canvas.fill_rounded_rect(knob, bg_page_color(), CornerRadii::all(d / 2));
  canvas.stroke_rounded_rect(knob, text_primary_color(), CornerRadii::all(d / 2), 1);
  if (fl.focused)
    canvas.stroke_rounded_rect(grow(track, 5), accent_color(), CornerRadii::all(ht / 2 + 5), 3);
}

void draw_check_label(Canvas& canvas, Rect r, const std::optional<std::string>& label) {
  if (!label) return;
  float fs = canvas.responsive_font_size(16);
  // The label starts after the R(24) box plus an R(12) gap, for check boxes and radio buttons
  // alike.
  canvas.draw_text(*label, text_primary_color(),
                   r.x + canvas.responsive_size(24) + canvas.responsive_size(12),
                   centred_baseline(r, fs), fs);
}

void draw_checkbox(const Element::Checkbox& c, Canvas& canvas, Rect r, const WidgetFlags& fl) {
  float B = canvas.responsive_size(24);
  Rect box{r.x, r.y + (r.height - B) / 2, B, B};
  if (c.checked) {
    canvas.fill_rounded_rect(box, accent_color(), CornerRadii::all(4));
    // The tick is two strokes scaled from the box side: s = 0.3·B, with the bend at (cx - 0.3s, cy
    // + 0.7s); at B 24, s is 7.2.
    float cx = box.x + B / 2, cy = box.y + B / 2, s = 0.3f * B;
    float mx = cx - 0.3f * s, my = cy + 0.7f * s;
    canvas.draw_line(bg_page_color(), cx - s, cy, mx, my, 2.5f);
    canvas.draw_line(bg_page_color(), mx, my, cx + s, cy - 0.5f * s, 2.5f);
  } else {
    canvas.stroke_rounded_rect(box, divider_color(), CornerRadii::all(4), 2);
  }
  // The ring sits 5 pixels out with corner radius 9, the box's 4 plus the same 5.
  if (fl.focused) canvas.stroke_rounded_rect(grow(box, 5), accent_color(), CornerRadii::all(9), 3);
  draw_check_label(canvas, r, c.label);
}

void draw_radio(const Element::RadioButton& rb, Canvas& canvas, Rect r, const WidgetFlags& fl) {
  float D = canvas.responsive_size(24);
  Rect circle{r.x, r.y + (r.height - D) / 2, D, D};
  if (rb.selected) {
    canvas.fill_rounded_rect(circle, accent_color(), CornerRadii::all(D / 2));
    // A selected radio button is an accent disc with a page-coloured R(12) dot centred in it.
    float d = canvas.responsive_size(12);
    canvas.fill_rounded_rect(Rect{circle.x + (D - d) / 2, circle.y + (D - d) / 2, d, d},
                             bg_page_color(), CornerRadii::all(d / 2));
  } else {
    canvas.stroke_rounded_rect(circle, divider_color(), CornerRadii::all(D / 2), 2);
  }
  if (fl.focused)
    canvas.stroke_rounded_rect(grow(circle, 5), accent_color(), CornerRadii::all(D / 2 + 5), 3);
  draw_check_label(canvas, r, rb.label);
}

void draw_window_control(const Element::WindowControl& wc, Canvas& canvas, Rect r,
                         const WidgetFlags& fl) {
  // A control without a message is disabled: it gets no hover or pressed background, and its glyph
  // keeps 35% of its alpha.
  bool enabled = wc.message.has_value();
  bool close = wc.control == WindowControlKind::Close;
  std::optional<Color> bg;
  if (enabled && fl.pressed)
    bg = window_control_pressed_color();
  else if (enabled && fl.hovered)
    bg = close ? window_control_close_hover_color() : window_control_hover_color();
  // A theme colour that is fully transparent draws no background at all.
  if (bg && bg->a > 0) canvas.fill_rounded_rect(r, *bg, CornerRadii::all(10));
  if (fl.focused)
    canvas.stroke_rounded_rect(grow(r, 3), window_control_focus_color(), CornerRadii::all(13), 2);
  Color glyph = window_control_icon_color();
  // Hovering the close control also changes the glyph's colour, so the glyph contrasts with the
  // close hover background.
  if (fl.hovered && close && enabled)
    glyph = window_control_close_icon_color();
  else if (!enabled)
    glyph.a *= 0.35f;
  draw_window_control_glyph(canvas, wc.control, r, glyph);
}

}  // namespace

std::vector<SetLine> switch_label_lines(const Element::Switch& s, Canvas& canvas, float width,
                                        float track_scale, float font_size) {
  if (!s.label) return {};
  // The label ends before the track, shortened when the switch is given less than its width,
  // unless it shows a value.
  const float room = width - track_scale * canvas.responsive_size(52) - canvas.responsive_size(12);
  // Only a value label wider than room, by more than half a pixel, is set on several lines, with
  // its smallest size the lower of unscaled 16 and font_size.
  if (s.label_is_value && canvas.measure_text(*s.label, font_size) > room + 0.5f)
    return set_value_lines(*s.label, canvas, std::nullopt, font_size,
                           std::min(canvas.unscaled_font_size(16), font_size), room);
  // Every other label stays on one line at font_size, ellipsized to fit room.
  return {SetLine{ellipsize_text(canvas, *s.label, font_size, room), font_size, 0}};
}

void fill_paint_rect(Canvas& canvas, Rect rect, const Paint& paint, float radius) {
  fill_paint_rect_radii(canvas, rect, paint, CornerRadii::all(radius));
}

void fill_paint_rect_radii(Canvas& canvas, Rect rect, const Paint& paint, CornerRadii radii) {
  // fill_gradient reports whether it drew; when it did not, the paint's flat colour is filled
  // instead.
  if (canvas.fill_gradient(rect, paint, radii)) return;
  canvas.fill_rounded_rect(rect, paint_colour(paint), radii);
}

void draw_outer_shadows(Canvas& canvas, Rect rect, const std::vector<Shadow>& shadows,
                        CornerRadii radii) {
  // Shadows are drawn in list order, each around the same rounded rect.
  for (const auto& s : shadows) canvas.draw_shadow(rect, s, radii);
}

void draw_inset_shadows(Canvas& canvas, Rect rect, const std::vector<Shadow>& shadows,
                        CornerRadii radii, bool downward_only) {
  for (const auto& s : shadows)
    if (!downward_only || s.dy >= 0) canvas.draw_inset_shadow(rect, s, radii);
}

namespace {

// The sizes a button's label is tried at, as parts of its own size, the last the smallest.
constexpr float kLabelSizes[] = {1.0f, 14.0f / 16.0f, 12.0f / 16.0f};

}  // namespace

ButtonLabelWidths button_label_widths(Canvas& canvas, const Element::Button& b,
                                      std::string_view label) {
  // This follows the same text-size rule as button_text_size.
  const float fs =
      b.text_size ? canvas.resolve_text_length(*b.text_size) : canvas.responsive_font_size(16);
  // R(8) on each side is the same least padding fit_button_label falls back to, so these widths
  // are where the fit starts shortening the label.
  const float pads = 2 * canvas.responsive_size(8);
  // If the label measures 100 at its own size and 75 at 12/16 of it, with R(8) = 8 the widths are
  // 116 and 91.
  return {canvas.measure_text(label, fs) + pads,
          canvas.measure_text(label, fs * kLabelSizes[std::size(kLabelSizes) - 1]) + pads};
}

ButtonLabel fit_button_label(Canvas& canvas, std::string_view label, float size, float width) {
  const float pad = canvas.responsive_size(24), least_pad = canvas.responsive_size(8);
  // The first test keeps the usual R(24) padding on each side; the 0.5 lets a label that
  // overshoots by under half a pixel count as fitting.
  if (canvas.measure_text(label, size) <= width - 2 * pad + 0.5f) return {std::string(label), size};
  // Narrow: the side padding goes first, then the text takes the next smaller sizes; only a
  // label that fits in none of them is cut.
  const float room = width - 2 * least_pad;
  // The sizes are tried from largest to smallest: at size 16, those are 16, 14 and 12.
  for (float k : kLabelSizes) {
    const float s = size * k;
    if (canvas.measure_text(label, s) <= room + 0.5f) return {std::string(label), s};
  }
  const float smallest = size * kLabelSizes[std::size(kLabelSizes) - 1];
  // A label too wide even at the smallest size is cut at that size, in the room the least padding
  // leaves.
  return {ellipsize_text(canvas, label, smallest, room), smallest};
}

std::vector<SetLine> button_label_lines(Canvas& canvas, const Element::Button& b,
                                        std::string_view label, float width) {
  const float fs = button_text_size(canvas, b);
  ButtonLabel fit = fit_button_label(canvas, label, fs, width);
  // A label that is not a value, or that fit whole, gives one line carrying its measured width.
  if (!b.label_is_value || fit.text == label) {
    const float w = canvas.measure_text(fit.text, fit.size);
    return {SetLine{std::move(fit.text), fit.size, w}};
  }
  // Its size before the text scale is the least a word too wide for its line is drawn at.
  const float least =
      b.text_size ? canvas.unscaled_text_length(*b.text_size) : canvas.unscaled_font_size(16);
  // The room is clamped at 0 so a button narrower than its padding does not pass a negative width.
  const float room = std::max(width - 2 * canvas.responsive_size(8), 0.0f);
  return set_value_lines(label, canvas, std::nullopt, fs, std::min(least, fs), room);
}

float button_height(Canvas& canvas, const Element::Button& b, float width) {
  // An explicit height overrides every measurement below.
  if (b.height) return canvas.resolve_length(*b.height);
  const float fs = button_text_size(canvas, b);
  const float one_line = labelled_height(canvas, fs);
  const auto* label = std::get_if<std::string>(&b.content);
  // Icon buttons and labels that are not values are always one line high.
  if (!label || !b.label_is_value) return one_line;
  const auto lines = button_label_lines(canvas, b, *label, width);
  if (lines.size() < 2) return one_line;
  const float text = set_lines_height(canvas, std::nullopt, lines, fs);
  // The line block plus R(12) of room above and below, never less than the one-line height.
  return std::max(one_line, text + canvas.responsive_size(12));
}

void draw_widget(const Element& element, Canvas& canvas, Rect r, const WidgetFlags& fl) {
  std::visit(
      [&](const auto& e) {
        using K = std::decay_t<decltype(e)>;
        // Element kinds with no branch below, such as Container, Row or Spacer, draw nothing here.
        if constexpr (std::is_same_v<K, Element::Button>) {
          if (auto icon = std::get_if<Element::IconContent>(&e.content))
            draw_icon_button(e, *icon, canvas, r, fl);
          else
            draw_label_button(e, std::get<std::string>(e.content), canvas, r, fl);
        } else if constexpr (std::is_same_v<K, Element::TextField>) {
          // The caret and anchor come from the flags, since the field's input state is not kept in
          // the element.
          draw_text_field(e, canvas, r, fl.focused, fl.caret, fl.anchor);
        } else if constexpr (std::is_same_v<K, Element::Image>) {
          if (e.pixels)
            canvas.draw_image_data(*e.pixels, e.pixel_width, e.pixel_height, r, e.opacity);
        } else if constexpr (std::is_same_v<K, Element::Text>) {
          // A text in a grid of one text size is drawn at the size its grid shares, taken from the
          // flags.
          draw_text_element(e, canvas, r, fl.text_size);
        } else if constexpr (std::is_same_v<K, Element::Slider>) {
          draw_slider(e, canvas, r, fl);
        } else if constexpr (std::is_same_v<K, Element::LevelBar>) {
          draw_level_bar(e, canvas, r);
        } else if constexpr (std::is_same_v<K, Element::Switch>) {
          draw_switch(e, canvas, r, fl);
        } else if constexpr (std::is_same_v<K, Element::Divider>) {
          // The divider is a line across the full width, centred vertically in r.
          float y = r.y + r.height / 2;
          canvas.draw_line(e.color, r.x, y, r.x + r.width, y, divider_thickness(e, canvas));
        } else if constexpr (std::is_same_v<K, Element::ProgressBar>) {
          draw_progress_bar(e, canvas, r);
        } else if constexpr (std::is_same_v<K, Element::Checkbox>) {
          draw_checkbox(e, canvas, r, fl);
        } else if constexpr (std::is_same_v<K, Element::RadioButton>) {
          draw_radio(e, canvas, r, fl);
        } else if constexpr (std::is_same_v<K, Element::ListItem>) {
          draw_list_item(e, canvas, r, fl);
        } else if constexpr (std::is_same_v<K, Element::WindowControl>) {
          draw_window_control(e, canvas, r, fl);
        } else if constexpr (std::is_same_v<K, Element::Spinner>) {
          draw_spinner(e, canvas, r);
        } else if constexpr (std::is_same_v<K, Element::CustomPaint>) {
          draw_custom_paint(e, canvas, r);
        }
      },
      element.kind);
}

float slider_knob_size(const Canvas& canvas) {
  return canvas.responsive_size(24);
}

}  // namespace fenra
