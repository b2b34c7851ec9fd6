#include "widget/list_item.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "widget/colors.h"
#include "widget/text.h"

namespace fenra {

namespace {

float title_size_of(const Element::ListItem& li, Canvas& canvas) {
  return li.text_size ? canvas.resolve_text_length(*li.text_size) : canvas.responsive_font_size(16);
}

float title_least_of(const Element::ListItem& li, Canvas& canvas) {
  return li.text_size ? canvas.unscaled_text_length(*li.text_size) : canvas.unscaled_font_size(16);
}

// The room kept above and below the texts when they are stacked line on line.
float stacked_padding(Canvas& canvas) {
  return canvas.responsive_size(12);
}

// The height of a block of lines set at `size` (none: nothing).
float block_height(Canvas& canvas, const std::vector<SetLine>& lines, float size) {
  return lines.empty() ? 0.0f : set_lines_height(canvas, std::nullopt, lines, size);
}

// The lines of a text shown whole in `width`: set as a value.
std::vector<SetLine> whole_lines(Canvas& canvas, const std::string& text, float size, float least,
                                 float width) {
  return set_value_lines(text, canvas, std::nullopt, size, std::min(least, size), width);
}

// The text with each ASCII digit replaced by the digit drawn widest at `size`: as wide as the
// text gets with any digits in their places, byte for byte the same length.
std::string with_widest_digits(Canvas& canvas, std::string_view text, float size) {
  char widest = '0';
  float most = -1;
  for (char d = '0'; d <= '9'; ++d) {
    const float w = canvas.measure_text(std::string_view(&d, 1), size);
    if (w > most) {
      most = w;
      widest = d;
    }
  }
  std::string out(text);
  for (char& c : out)
    if (c >= '0' && c <= '9') c = widest;
  return out;
}

// The lines of `text` broken where the lines set for `laid` (the text with other digits) break
// it, each at its line's size; none where a line is not found in `laid`.
std::vector<SetLine> lines_broken_as(Canvas& canvas, std::string_view text, std::string_view laid,
                                     std::vector<SetLine> lines) {
  std::size_t at = 0;
  for (auto& line : lines) {
    const std::size_t found = laid.find(line.text, at);
    if (found == std::string_view::npos) return {};
    at = found + line.text.size();
    line.text = std::string(text.substr(found, line.text.size()));
    line.width = canvas.measure_text(line.text, line.size);
  }
  return lines;
}

}  // namespace

float list_item_height(const Element::ListItem& li, Canvas& canvas, float width) {
  if (li.height) {
    const float fs = title_size_of(li, canvas);
    return std::max(canvas.resolve_length(*li.height), fs * canvas.scale() + 4);
  }
  const float one_line = canvas.responsive_size(li.subtitle ? 68 : 56);
  const float title_line = text_line_metrics(canvas, title_size_of(li, canvas)).line_height;
  const float subtitle_line =
      text_line_metrics(canvas, canvas.responsive_font_size(13)).line_height;
  float titles = title_line, subtitles = li.subtitle ? subtitle_line : 0.0f, details = 0;
  // Only a text that may take lines of its own needs the row laid out to know its height.
  if ((li.wrap_subtitle && li.subtitle) || li.detail || li.title_is_value) {
    const ListItemLayout at = list_item_layout(li, canvas, Rect{0, 0, width, one_line});
    titles = block_height(canvas, at.title_lines, at.title_size);
    subtitles = block_height(canvas, at.subtitle_lines, at.subtitle_size);
    details = block_height(canvas, at.detail_lines, at.detail_size);
  }
  const float grown =
      one_line + (titles - title_line) + (li.subtitle ? subtitles - subtitle_line : 0.0f) + details;
  // A raised text scale makes the texts taller than the row's fixed height: the row grows to
  // hold them stacked, with its padding above and below.
  return std::max(grown, titles + subtitles + details + 2 * stacked_padding(canvas));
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
  // The value as the row lays it out: a reading whose digits change, with its widest digits, so
  // that the row does not move with the digits shown.
  std::string laid;
  if (li.detail) {
    laid = li.detail_digits_change ? with_widest_digits(canvas, *li.detail, out.detail_size)
                                   : *li.detail;
    // The value is never shortened. It shares the title's line where it fits in what the title
    // leaves (the title keeps its width, half the room when both are long); a value too long
    // for that goes under the title, so neither runs over the other or off the row.
    const float room = std::max(e - out.text_x - gap, 0.0f);
    const float title = canvas.measure_text(li.title, out.title_size);
    const float most = room - std::min(title, room / 2);
    const float dw = canvas.measure_text(*li.detail, out.detail_size);
    const float laid_width =
        li.detail_digits_change ? canvas.measure_text(laid, out.detail_size) : dw;
    if (laid_width <= most + 0.5f) {
      out.detail = std::make_pair(e - dw, *li.detail);
      e = e - std::max(laid_width, dw) - gap;
    } else {
      detail_apart = true;
    }
  }
  out.text_width = std::max(e - out.text_x, 0.0f);
  if (li.title_is_value)
    out.title_lines =
        whole_lines(canvas, li.title, out.title_size, title_least_of(li, canvas), out.text_width);
  else
    out.title_lines = {SetLine{li.title, out.title_size, 0}};
  const bool title_apart = out.title_lines.size() > 1 || out.title_lines[0].size != out.title_size;
  if (detail_apart) {
    out.detail_lines =
        whole_lines(canvas, laid, out.detail_size, canvas.unscaled_font_size(14), out.text_width);
    if (li.detail_digits_change) {
      auto shown = lines_broken_as(canvas, *li.detail, laid, out.detail_lines);
      out.detail_lines = shown.empty() ? whole_lines(canvas, *li.detail, out.detail_size,
                                                     canvas.unscaled_font_size(14), out.text_width)
                                       : std::move(shown);
    }
  }
  if (li.subtitle) {
    if (li.wrap_subtitle)
      out.subtitle_lines = whole_lines(canvas, *li.subtitle, out.subtitle_size,
                                       canvas.unscaled_font_size(13), out.text_width);
    else
      out.subtitle_lines = {SetLine{*li.subtitle, out.subtitle_size, 0}};
  }
  // The one-line row's proportions; the lines of a wrapped subtitle follow one another below.
  const TextLineMetrics mt = text_line_metrics(canvas, out.title_size);
  const TextLineMetrics ms = text_line_metrics(canvas, out.subtitle_size);
  const float titles = block_height(canvas, out.title_lines, out.title_size);
  const float subtitles = block_height(canvas, out.subtitle_lines, out.subtitle_size);
  const float details = block_height(canvas, out.detail_lines, out.detail_size);
  const float h = std::max(r.height - std::max(subtitles - ms.line_height, 0.0f), 0.0f);
  const float title_baseline = li.subtitle ? r.y + 0.35f * h + 0.3f * out.title_size
                                           : r.y + (out.title_size + r.height) / 2 - 2;
  const float title_top = title_baseline - mt.ascent;
  const float title_bottom = title_top + mt.line_height;
  const float subtitle_top = r.y + 0.62f * h + 0.3f * out.subtitle_size - ms.ascent;
  const float below = li.subtitle ? subtitle_top + subtitles : title_bottom;
  const bool apart = !li.subtitle || title_bottom <= subtitle_top;
  // Where the proportions would run a line into the next or out of the row (texts raised by the
  // text scale), and where a value has lines of its own or a title is set on several, the lines
  // are stacked one under the other, centred in the row.
  if (title_top < r.y || below > r.y + r.height || !apart || detail_apart || title_apart) {
    const float top = r.y + (r.height - (titles + subtitles + details)) / 2;
    out.title_baselines =
        set_lines_baselines(canvas, std::nullopt, out.title_lines, out.title_size, 1, top);
    out.subtitle_baselines = set_lines_baselines(canvas, std::nullopt, out.subtitle_lines,
                                                 out.subtitle_size, 1, top + titles);
    out.detail_baselines = set_lines_baselines(canvas, std::nullopt, out.detail_lines,
                                               out.detail_size, 1, top + titles + subtitles);
  } else {
    out.title_baselines = {title_baseline};
    out.subtitle_baselines = set_lines_baselines(canvas, std::nullopt, out.subtitle_lines,
                                                 out.subtitle_size, 1, subtitle_top);
  }
  out.title_baseline = out.title_baselines.front();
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
    for (std::size_t i = 0; i < at.title_lines.size(); ++i)
      canvas.draw_text(at.title_lines[i].text, title, at.text_x, at.title_baselines[i],
                       at.title_lines[i].size);
  } else {
    canvas.draw_text(ellipsize_text(canvas, li.title, at.title_size, at.text_width), title,
                     at.text_x, at.title_baseline, at.title_size);
  }
  for (std::size_t i = 0; i < at.subtitle_lines.size(); ++i) {
    const SetLine& line = at.subtitle_lines[i];
    canvas.draw_text(
        li.wrap_subtitle ? line.text : ellipsize_text(canvas, line.text, line.size, at.text_width),
        secondary, at.text_x, at.subtitle_baselines[i], line.size);
  }
  if (at.trailing && li.trailing_icon->icon.pixels)
    canvas.draw_image_data(*li.trailing_icon->icon.pixels, li.trailing_icon->width,
                           li.trailing_icon->height, *at.trailing, 1.0f);
  if (at.detail)
    canvas.draw_text(at.detail->second, secondary, at.detail->first,
                     r.y + (at.detail_size + r.height) / 2 - 2, at.detail_size);
  for (std::size_t i = 0; i < at.detail_lines.size(); ++i)
    canvas.draw_text(at.detail_lines[i].text, secondary, at.text_x, at.detail_baselines[i],
                     at.detail_lines[i].size);
}

}  // namespace fenra
