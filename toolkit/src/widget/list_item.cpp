#include "widget/list_item.h"

#include <algorithm>

#include "widget/colors.h"
#include "widget/text.h"

namespace fenra {

namespace {

// What a row's texts need: each line's ascent and advance at the row's sizes.
struct RowLines {
  TextLineMetrics title, subtitle, detail;
};

RowLines row_lines(Canvas& canvas, float title_size, float subtitle_size, float detail_size) {
  return {text_line_metrics(canvas, title_size), text_line_metrics(canvas, subtitle_size),
          text_line_metrics(canvas, detail_size)};
}

float title_size_of(const Element::ListItem& li, Canvas& canvas) {
  return li.text_size ? canvas.resolve_text_length(*li.text_size) : canvas.responsive_font_size(16);
}

// The room kept above and below the texts when they are stacked line on line.
float stacked_padding(Canvas& canvas) {
  return canvas.responsive_size(12);
}

// The height of the texts stacked line on line: `title_lines` lines of the title,
// `subtitle_lines` lines under them and `detail_lines` under those.
float stacked_height(const RowLines& m, std::size_t title_lines, std::size_t subtitle_lines,
                     std::size_t detail_lines) {
  return m.title.line_height * static_cast<float>(title_lines) +
         m.subtitle.line_height * static_cast<float>(subtitle_lines) +
         m.detail.line_height * static_cast<float>(detail_lines);
}

}  // namespace

float list_item_height(const Element::ListItem& li, Canvas& canvas, float width) {
  if (li.height) {
    const float fs = title_size_of(li, canvas);
    return std::max(canvas.resolve_length(*li.height), fs * canvas.scale() + 4);
  }
  const float one_line = canvas.responsive_size(li.subtitle ? 68 : 56);
  std::size_t title_lines = 1, lines = li.subtitle ? 1 : 0, detail_lines = 0;
  if ((li.wrap_subtitle && li.subtitle) || li.detail || li.title_is_value) {
    const ListItemLayout at = list_item_layout(li, canvas, Rect{0, 0, width, one_line});
    title_lines = std::max<std::size_t>(at.title_lines.size(), 1);
    if (li.wrap_subtitle && li.subtitle) lines = std::max<std::size_t>(at.subtitle_lines.size(), 1);
    detail_lines = at.detail_lines.size();
  }
  const RowLines m = row_lines(canvas, title_size_of(li, canvas), canvas.responsive_font_size(13),
                               canvas.responsive_font_size(14));
  const float grown =
      one_line + m.title.line_height * static_cast<float>(title_lines - 1) +
      m.subtitle.line_height * static_cast<float>(std::max<std::size_t>(lines, 1) - 1) +
      m.detail.line_height * static_cast<float>(detail_lines);
  // A raised text scale makes the texts taller than the row's fixed height: the row grows to
  // hold them stacked, with its padding above and below.
  return std::max(
      grown, stacked_height(m, title_lines, lines, detail_lines) + 2 * stacked_padding(canvas));
}

ListItemLayout list_item_layout(const Element::ListItem& li, Canvas& canvas, Rect r) {
  ListItemLayout out;
  out.title_size = title_size_of(li, canvas);
  out.subtitle_size = canvas.responsive_font_size(13);
  out.detail_size = canvas.responsive_font_size(14);
  const float inset = li.inset ? canvas.resolve_length(*li.inset) : canvas.responsive_size(16);
  const float gap = canvas.responsive_size(12);

  out.text_x = r.x + inset;
  if (li.leading_icon) {
    const float S = canvas.responsive_size(24);
    out.leading = Rect{r.x + inset, r.y + (r.height - S) / 2, S, S};
    out.text_x = r.x + inset + S + gap;
  }
  float e = r.x + r.width - inset;
  if (li.trailing_icon) {
    const float C = canvas.responsive_size(21);
    out.trailing = Rect{e - C, r.y + (r.height - C) / 2, C, C};
    e = out.trailing->x - gap;
  }
  bool detail_apart = false;
  if (li.detail) {
    // The value is never shortened. It shares the title's line where it fits in what the title
    // leaves (the title keeps its width, half the room when both are long); a value too long
    // for that goes under the title, so neither runs over the other or off the row.
    const float room = std::max(e - out.text_x - gap, 0.0f);
    const float title = canvas.measure_text(li.title, out.title_size);
    const float most = room - std::min(title, room / 2);
    const float dw = canvas.measure_text(*li.detail, out.detail_size);
    if (dw <= most + 0.5f) {
      out.detail = std::make_pair(e - dw, *li.detail);
      e = e - dw - gap;
    } else {
      detail_apart = true;
    }
  }
  out.text_width = std::max(e - out.text_x, 0.0f);
  if (li.title_is_value)
    out.title_lines =
        wrap_text(li.title, canvas, std::nullopt, out.title_size, out.text_width, true);
  if (out.title_lines.empty()) out.title_lines = {li.title};
  const bool title_wraps = out.title_lines.size() > 1;
  if (detail_apart)
    out.detail_lines =
        wrap_text(*li.detail, canvas, std::nullopt, out.detail_size, out.text_width, true);

  if (li.subtitle) {
    if (li.wrap_subtitle)
      out.subtitle_lines =
          wrap_text(*li.subtitle, canvas, std::nullopt, out.subtitle_size, out.text_width, true);
    else
      out.subtitle_lines = {*li.subtitle};
  }
  // The one-line row's proportions; the lines of a wrapped subtitle follow one another below.
  const RowLines m = row_lines(canvas, out.title_size, out.subtitle_size, out.detail_size);
  const float line = m.subtitle.line_height;
  const float extra = static_cast<float>(std::max<std::size_t>(out.subtitle_lines.size(), 1) - 1);
  const float h = std::max(r.height - line * extra, 0.0f);
  out.title_baseline = li.subtitle ? r.y + 0.35f * h + 0.3f * out.title_size
                                   : r.y + (out.title_size + r.height) / 2 - 2;
  for (std::size_t i = 0; i < out.subtitle_lines.size(); ++i)
    out.subtitle_baselines.push_back(r.y + 0.62f * h + 0.3f * out.subtitle_size +
                                     line * static_cast<float>(i));
  // Where the proportions would run a line into the next or out of the row (texts raised by the
  // text scale), and where the value has lines of its own, the lines are stacked one under the
  // other, centred in the row.
  const float title_top = out.title_baseline - m.title.ascent;
  const float title_bottom = title_top + m.title.line_height;
  const float below = out.subtitle_baselines.empty()
                          ? title_bottom
                          : out.subtitle_baselines.back() - m.subtitle.ascent + line;
  const bool apart = out.subtitle_baselines.empty() ||
                     title_bottom <= out.subtitle_baselines.front() - m.subtitle.ascent;
  if (title_top < r.y || below > r.y + r.height || !apart || detail_apart || title_wraps) {
    const std::size_t n = out.subtitle_lines.size();
    const float titles = m.title.line_height * static_cast<float>(out.title_lines.size());
    const float top =
        r.y +
        (r.height - stacked_height(m, out.title_lines.size(), n, out.detail_lines.size())) / 2;
    out.title_baseline = top + m.title.ascent;
    for (std::size_t i = 0; i < n; ++i)
      out.subtitle_baselines[i] = top + titles + m.subtitle.ascent + line * static_cast<float>(i);
    const float values_top = top + titles + line * static_cast<float>(n);
    for (std::size_t i = 0; i < out.detail_lines.size(); ++i)
      out.detail_baselines.push_back(values_top + m.detail.ascent +
                                     m.detail.line_height * static_cast<float>(i));
  }
  return out;
}

void draw_list_item(const Element::ListItem& li, Canvas& canvas, Rect r, const WidgetFlags& fl) {
  Color title = text_primary_color(), secondary = text_secondary_color();
  if (li.selected) {
    canvas.fill_rounded_rect(r, text_primary_color(), CornerRadii::all(12));
    title = secondary = bg_page_color();
  } else if (fl.pressed) {
    canvas.fill_rounded_rect(r, press_wash_color(), CornerRadii::all(12));
  } else if (fl.hovered) {
    canvas.fill_rounded_rect(r, hover_wash_color(), CornerRadii::all(12));
  }
  if (fl.focused) canvas.stroke_rounded_rect(r, accent_color(), CornerRadii::all(12), 2);
  const ListItemLayout at = list_item_layout(li, canvas, r);
  if (at.leading && li.leading_icon->icon.pixels)
    canvas.draw_image_data(*li.leading_icon->icon.pixels, li.leading_icon->width,
                           li.leading_icon->height, *at.leading, 1.0f);
  if (li.title_is_value) {
    const float advance = text_line_metrics(canvas, at.title_size).line_height;
    for (std::size_t i = 0; i < at.title_lines.size(); ++i)
      canvas.draw_text(at.title_lines[i], title, at.text_x,
                       at.title_baseline + advance * static_cast<float>(i), at.title_size);
  } else {
    canvas.draw_text(ellipsize_text(canvas, li.title, at.title_size, at.text_width), title,
                     at.text_x, at.title_baseline, at.title_size);
  }
  for (std::size_t i = 0; i < at.subtitle_lines.size(); ++i) {
    const std::string& line = at.subtitle_lines[i];
    canvas.draw_text(
        li.wrap_subtitle ? line : ellipsize_text(canvas, line, at.subtitle_size, at.text_width),
        secondary, at.text_x, at.subtitle_baselines[i], at.subtitle_size);
  }
  if (at.trailing && li.trailing_icon->icon.pixels)
    canvas.draw_image_data(*li.trailing_icon->icon.pixels, li.trailing_icon->width,
                           li.trailing_icon->height, *at.trailing, 1.0f);
  if (at.detail)
    canvas.draw_text(at.detail->second, secondary, at.detail->first,
                     r.y + (at.detail_size + r.height) / 2 - 2, at.detail_size);
  for (std::size_t i = 0; i < at.detail_lines.size(); ++i)
    canvas.draw_text(at.detail_lines[i], secondary, at.text_x, at.detail_baselines[i],
                     at.detail_size);
}

}  // namespace fenra
