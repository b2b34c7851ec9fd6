/*
 * Draws a text field on the canvas, as one line or as wrapped lines, with
 * text_field_multiline_mode choosing between the two. Both paths draw in the same order: the box,
 * then the selection under the text, then the text or its placeholder, then the caret on top. All
 * of this is clipped by a push_clip/pop_clip pair that saves the clip in force and restores it
 * afterwards. Positions come from the same model functions that input uses (SingleLineText,
 * wrap_lines, first_shown_line), so presses and caret moves land where the text was drawn.
 */
#include "widget/text_edit/draw.h"

#include <algorithm>
#include <cmath>

#include "fenra/icon_names.h"
#include "text/canvas_text.h"
#include "theme/assets.h"
#include "widget/colors.h"
#include "widget/rich_text.h"
#include "widget/small_widgets.h"
#include "widget/text.h"
#include "widget/text_edit/model.h"

namespace fenra {
namespace {

// Clips to the area within the clip in force. False when nothing of it is visible: an empty
// list would mean "no clip" to the canvas, so the caller must then skip its drawing.
bool push_clip(Canvas& canvas, Rect area, std::vector<Rect>& saved) {
  // The clip is saved before the emptiness check, but when this returns false the caller skips
  // pop_clip, because the canvas clip was never changed.
  saved = canvas.clip_rects();
  auto rects = intersect_clip_rects(saved, area);
  if (rects.empty()) return false;
  canvas.set_clip_rects(std::move(rects));
  return true;
}

// An empty saved list means no clip was in force, so clearing the clip restores that state.
void pop_clip(Canvas& canvas, std::vector<Rect> saved) {
  if (saved.empty())
    canvas.clear_clip();
  else
    canvas.set_clip_rects(std::move(saved));
}

void draw_single_line(const Element::TextField& f, Canvas& canvas, Rect r, bool focused,
                      std::uint64_t caret, std::uint64_t anchor, bool masked) {
  const auto pal_text = text_primary_color();
  if (!f.bare) {
    canvas.fill_rounded_rect(r, surface_alt_color(), CornerRadii::all(100));
    if (focused)
      canvas.stroke_rounded_rect(r, pal_text, CornerRadii::all(100), 2);
    else
      canvas.stroke_rounded_rect(r, divider_color(), CornerRadii::all(100), 1.5f);
  }
  const bool toggle = f.reveal_message.has_value();
  const float toggle_w = toggle ? kRevealToggleWidth : 0.0f;
  // The font size is fitted in the layout rectangle, narrowed by the toggle, exactly as
  // text_edit_hit_test does, so both see the same line.
  const Rect layout = text_layout_rect(r, toggle);
  const float fs =
      single_line_font_size(canvas, layout, f.text, masked, f.align, f.text_size, f.sized_for);
  SingleLineText line(canvas, layout, f.text, caret, masked, f.align, fs);

  std::vector<Rect> saved;
  // The text is clipped kFieldClipInset inside each side and clear of the toggle. For example, a
  // 100 px field with a toggle gets 100 − 20 − 28 = 52 px. The width is clamped at 0, so a field
  // too narrow leaves an empty clip and nothing of its text is drawn.
  Rect area{r.x + kFieldClipInset, r.y, std::max(r.width - 2 * kFieldClipInset - toggle_w, 0.0f),
            r.height};
  if (push_clip(canvas, area, saved)) {
    // The screen x of the text's start: the left padding, plus the alignment shift, minus the
    // scroll that keeps the caret in view.
    const float text_x = r.x + kFieldPadLeft + line.shift() - line.scroll();
    const std::size_t len = f.text.size();
    if (focused && caret != anchor) {
      // Both ends are clamped to the text length, so a stale caret or anchor past the end still
      // yields a valid range.
      std::size_t s = std::min<std::uint64_t>(std::min(caret, anchor), len);
      std::size_t e = std::min<std::uint64_t>(std::max(caret, anchor), len);
      float px = line.x_of(s);
      float sw = line.width_of(s, e);
      canvas.fill_rounded_rect(Rect{text_x + px, r.y + 6, sw, r.height - 12}, selection_color(),
                               CornerRadii::all(2));
    }
    const float baseline = single_line_baseline(r.y, r.height, fs);
    if (!f.text.empty()) {
      // Only the shaped window around the view is drawn, starting part.x from the text's start;
      // characters outside it lie beyond the clip.
      const auto part = line.visible_part();
      canvas.draw_text(part.text, pal_text, text_x + part.x, baseline, fs);
    } else {
      // A placeholder longer than the field shows ends in "...", never cut mid-letter by the
      // clip.
      const float x =
          r.x + kFieldPadLeft + align_offset(canvas, r, f.placeholder, false, f.align, fs);
      canvas.draw_text(ellipsize_text(canvas, f.placeholder, fs, area.x + area.width - x),
                       text_secondary_color(), x, baseline, fs);
    }
    // The caret is 2 px wide and fs + 4 tall, centred vertically in the box.
    if (focused) {
      float px = line.x_of(caret);
      canvas.fill_rounded_rect(Rect{text_x + px, r.y + (r.height - (fs + 4)) / 2, 2, fs + 4},
                               pal_text, CornerRadii{});
    }
    pop_clip(canvas, std::move(saved));
  }
  // The toggle icon is drawn after the clip is restored, so the text clip does not cut it. It is
  // centred in the rightmost min(width, 38) px and rounded to whole pixels.
  if (toggle) {
    auto icon =
        load_tinted_icon(f.revealed ? icon_names::kRevealInvisible : icon_names::kRevealVisible, 20,
                         text_secondary_color());
    if (icon && icon->pixels) {
      float b = std::min(r.width, 38.0f);
      float iw = static_cast<float>(icon->width), ih = static_cast<float>(icon->height);
      float ix = std::round(r.x + r.width - b + (b - iw) / 2);
      float iy = std::round(r.y + (r.height - ih) / 2);
      canvas.draw_image_data(*icon->pixels, icon->width, icon->height, Rect{ix, iy, iw, ih}, 1.0f);
    }
  }
}

void draw_multi_line(const Element::TextField& f, Canvas& canvas, Rect r, bool focused,
                     std::uint64_t caret, std::uint64_t anchor) {
  const auto pal_text = text_primary_color();
  canvas.fill_rounded_rect(r, surface_alt_color(), CornerRadii::all(12));
  if (focused)
    canvas.stroke_rounded_rect(r, pal_text, CornerRadii::all(12), 2);
  else
    canvas.stroke_rounded_rect(r, divider_color(), CornerRadii::all(12), 1.5f);
  const float fs = kMultilineFontSize, lh = kMultilineLineHeight;
  // The wrap width matches the model's multiline_wrap (width minus padding, at least 16), so lines
  // agree with hit testing and cursor movement.
  auto lines = wrap_lines(canvas, f.text, std::max(r.width - kFieldPadHorizontal, 16.0f), fs);
  const std::size_t n = visible_lines(r.height);
  const std::size_t len = f.text.size();
  const std::uint64_t c = std::min<std::uint64_t>(caret, len);
  const std::size_t i = caret_line(lines, c);
  // The first shown line is chosen as the hit test chooses it, so the caret's line is always in
  // view and i is never less than first.
  const std::size_t first = first_shown_line(i, n, lines.size());

  std::vector<Rect> saved;
  Rect area{r.x + 10, r.y + 6, std::max(r.width - 20, 0.0f), std::max(r.height - 12, 0.0f)};
  if (!push_clip(canvas, area, saved)) return;
  const float left = r.x + kFieldPadLeft, top = r.y + kFieldPadTop,
              bottom = r.y + r.height - kFieldPadTop;
  std::string_view text = f.text;
  if (focused && caret != anchor) {
    std::size_t s = std::min<std::uint64_t>(std::min(caret, anchor), len);
    std::size_t e = std::min<std::uint64_t>(std::max(caret, anchor), len);
    // Each shown line takes the part of the selection inside its range, stopping once a row would
    // start below the bottom padding.
    for (std::size_t k = 0; first + k < lines.size() && top + k * lh <= bottom; ++k) {
      const auto& l = lines[first + k];
      std::size_t ps = std::max<std::size_t>(l.start, s), pe = std::min<std::size_t>(l.end, e);
      if (ps >= pe) continue;
      float x = left + canvas.measure_text(text.substr(l.start, ps - l.start), fs);
      // The highlight is at least 4 px wide, so a selection of a narrow character still shows.
      float w = std::max(canvas.measure_text(text.substr(ps, pe - ps), fs), 4.0f);
      canvas.fill_rounded_rect(Rect{x, top + k * lh, w, lh}, selection_color(),
                               CornerRadii::all(2));
    }
  }
  if (f.text.empty()) {
    canvas.draw_text(f.placeholder, text_secondary_color(), left, top + 16, fs);
  } else {
    for (std::size_t k = 0; first + k < lines.size(); ++k) {
      float baseline = top + 16 + k * lh;
      // Lines continue until a baseline lies more than a line past the bottom, so a partly visible
      // last line is drawn and the clip cuts it.
      if (baseline > bottom + lh) break;
      const auto& l = lines[first + k];
      canvas.draw_text(text.substr(l.start, l.end - l.start), pal_text, left, baseline, fs);
    }
  }
  if (focused) {
    // wrap_lines returns one line even for empty text, so lines[i] always exists here.
    const auto& l = lines[i];
    float x = left + canvas.measure_text(text.substr(l.start, c - l.start), fs);
    canvas.fill_rounded_rect(Rect{x, top + static_cast<float>(i - first) * lh + 2, 2, 20}, pal_text,
                             CornerRadii{});
  }
  pop_clip(canvas, std::move(saved));
}

}  // namespace

void draw_text_field(const Element::TextField& field, Canvas& canvas, Rect rect, bool focused,
                     std::uint64_t caret, std::uint64_t anchor) {
  // Multi-line mode excludes masked fields, so a hidden password always takes the single-line path
  // with its mask.
  const bool masked = text_field_masked(field);
  if (text_field_multiline_mode(field))
    draw_multi_line(field, canvas, rect, focused, caret, anchor);
  else
    draw_single_line(field, canvas, rect, focused, caret, anchor, masked);
}

}  // namespace fenra
