#include "widget/text_edit/model.h"

#include <algorithm>
#include <cmath>

#include "canvas/length_pixels.h"
#include "text/canvas_text.h"
#include "widget/line_fit.h"
#include "widget/text.h"

namespace fenra {
namespace {

constexpr std::string_view kBullet = "\xE2\x80\xA2";

std::size_t char_count(std::string_view text) {
  return decode_utf8(text).chars.size();
}

std::string shown(std::string_view text, bool masked) {
  return masked ? mask_text(text) : std::string(text);
}

// The widest text a single-line field shows whole, unscrolled, in its layout rectangle: a centred
// one between the clip's edges, any other between the paddings.
float whole_text_room(Rect rect, TextAlign align) {
  return align == TextAlign::Center ? rect.width - 2 * kFieldClipInset
                                    : rect.width - kFieldPadHorizontal;
}

// The width a text drawn smaller is fitted to: a centred one stays a couple of pixels clear of
// the clip's edges, as a glyph's ink may reach the end of its advance.
float fitted_text_room(Rect rect, TextAlign align) {
  constexpr float kInkClearance = 2;
  return whole_text_room(rect, align) - (align == TextAlign::Center ? 2 * kInkClearance : 0);
}

// The shown text's width: as drawn (shaped whole) when it is within a few times `room`, else
// with each character measured alone, as the field finds what is in view, so that a long text
// costs no more than its drawing does.
float shown_width(Canvas& canvas, std::string_view text, bool masked, float size, float room) {
  const auto dec = decode_utf8(text);
  float alone = 0;
  if (masked) {
    alone = static_cast<float>(dec.chars.size()) * canvas.measure_text(kBullet, size);
  } else {
    for (std::size_t i = 0; i + 1 < dec.offsets.size(); ++i)
      alone += canvas.measure_text(text.substr(dec.offsets[i], dec.offsets[i + 1] - dec.offsets[i]),
                                   size);
  }
  if (alone > 4 * room) return alone;
  return canvas.measure_text(shown(text, masked), size);
}

std::vector<LineRange> multiline_wrap(Canvas& canvas, Rect rect, std::string_view text) {
  return wrap_lines(canvas, text, std::max(rect.width - kFieldPadHorizontal, 16.0f),
                    kMultilineFontSize);
}

}  // namespace

std::string mask_text(std::string_view text) {
  std::string out;
  std::size_t n = char_count(text);
  out.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) out += kBullet;
  return out;
}

std::vector<LineRange> wrap_lines(Canvas& canvas, std::string_view text, float max_width,
                                  float font_size) {
  if (text.empty()) return {LineRange{0, 0}};
  max_width = std::max(max_width, 1.0f);
  std::vector<LineRange> out;
  std::size_t s = 0;
  while (true) {
    std::size_t nl = text.find('\n', s);
    std::size_t e = nl == std::string_view::npos ? text.size() : nl;
    if (s == e) {
      out.push_back({s, s});
    } else {
      auto dec = decode_utf8(text.substr(s, e - s));
      std::size_t i = 0;  // character index where the visual line starts
      while (i < dec.chars.size()) {
        float sum = 0;
        std::optional<std::size_t> brk;  // character index after the last space or tab
        std::size_t end_i = dec.chars.size();
        for (std::size_t j = i; j < dec.chars.size(); ++j) {
          auto ch = text.substr(s + dec.offsets[j], dec.offsets[j + 1] - dec.offsets[j]);
          sum += canvas.measure_text(ch, font_size);
          if (j > i && sum > max_width) {
            end_i = brk ? *brk : j;
            break;
          }
          if (dec.chars[j] == U' ' || dec.chars[j] == U'\t') brk = j + 1;
        }
        end_i = std::min(std::max(end_i, i + 1), dec.chars.size());
        out.push_back({s + dec.offsets[i], s + dec.offsets[end_i]});
        i = end_i;
      }
    }
    if (nl == std::string_view::npos) break;
    s = nl + 1;
  }
  return out;
}

std::uint64_t offset_at_x(Canvas& canvas, std::string_view text, std::uint64_t line_start,
                          std::uint64_t line_end, bool masked, float x, float font_size) {
  if (x <= 0 || line_start >= line_end) return line_start;
  auto line = text.substr(line_start, line_end - line_start);
  auto dec = decode_utf8(line);
  float total = 0;
  for (std::size_t i = 0; i < dec.chars.size(); ++i) {
    auto ch = masked ? kBullet : line.substr(dec.offsets[i], dec.offsets[i + 1] - dec.offsets[i]);
    float w = canvas.measure_text(ch, font_size);
    if (total + w / 2 > x) return line_start + dec.offsets[i];
    total += w;
  }
  return line_end;
}

namespace {

// The scroll that keeps the caret (at cx) in the middle of the visible width, until near
// either end of the text.
float scroll_for(float full, float cx, float visible) {
  if (full <= visible) return 0;
  float half = visible / 2;
  if (cx <= half) return 0;
  if (std::max(full - cx, 0.0f) <= half) return std::max(full - visible + 4, 0.0f);
  return cx - half;
}

float visible_width(Rect rect, float font_size) {
  return std::max(rect.width - kFieldPadHorizontal, font_size);
}

}  // namespace

float single_line_font_size(Canvas& canvas, Rect rect, std::string_view text, bool masked,
                            TextAlign align, const std::optional<Length>& text_size,
                            const FieldTexts& sized_for) {
  const float full = text_field_font_size(canvas, text_size);
  if (!text_size || (text.empty() && !sized_for)) return full;
  const float least =
      std::min(resolve_length(canvas.length_viewport().logical(), *text_size), full);
  const float room = std::max(fitted_text_room(rect, align), 0.0f);
  const auto fitted = [&](std::string_view t) {
    return fit_line(full, least, room,
                    [&](float size) { return shown_width(canvas, t, masked, size, room); })
        .size;
  };
  // Each text fitted as the field's own would be: the least of those sizes is the one at which
  // the widest fits, found for every text alike whichever of them the field holds.
  float size = text.empty() ? full : fitted(text);
  if (sized_for)
    for (const auto& t : *sized_for)
      if (!t.empty()) size = std::min(size, fitted(t));
  return size;
}

float single_line_scroll(Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret,
                         bool masked, float font_size) {
  return SingleLineText(canvas, rect, text, caret, masked, TextAlign::Left, font_size).scroll();
}

float align_offset(Canvas& canvas, Rect rect, std::string_view text, bool masked, TextAlign align,
                   float font_size) {
  if (align != TextAlign::Center && align != TextAlign::Right) return 0;
  return SingleLineText(canvas, rect, text, text.size(), masked, align, font_size).shift();
}

SingleLineText::SingleLineText(Canvas& canvas, Rect rect, std::string_view text,
                               std::uint64_t caret, bool masked, TextAlign align, float font_size)
    : text_(text) {
  const float visible = visible_width(rect, font_size);
  caret = std::min<std::uint64_t>(caret, text.size());
  const auto dec = decode_utf8(text);
  offsets_.assign(dec.offsets.begin(), dec.offsets.end());
  const std::size_t n = dec.chars.size();
  alone_.resize(n + 1);
  const float bullet = masked ? canvas.measure_text(kBullet, font_size) : 0;
  float pen = 0;
  for (std::size_t i = 0; i < n; ++i) {
    alone_[i] = pen;
    pen += masked ? bullet
                  : canvas.measure_text(text.substr(offsets_[i], offsets_[i + 1] - offsets_[i]),
                                        font_size);
  }
  alone_[n] = pen;

  // The window reaches this far (measured alone) either side of the caret at first; as shaped
  // text is mostly narrower than its characters alone, a side that falls short doubles. A
  // margin of two text sizes past the view keeps the window's cut ends, shaped without their
  // neighbours, out of sight.
  const std::size_t c = index_of(caret);
  const float half = visible / 2, margin = 2 * font_size;
  float reach_left = visible + margin, reach_right = visible + margin;
  float view = 0;  // the view's left edge from the window's start
  while (true) {
    first_ = static_cast<std::size_t>(
        std::lower_bound(alone_.begin(), alone_.begin() + c + 1, alone_[c] - reach_left) -
        alone_.begin());
    last_ = static_cast<std::size_t>(
                std::upper_bound(alone_.begin() + c, alone_.end(), alone_[c] + reach_right) -
                alone_.begin()) -
            1;
    window_ = shown(text.substr(offsets_[first_], offsets_[last_] - offsets_[first_]), masked);
    stops_ = canvas.caret_stops(window_, font_size);
    const bool at_start = first_ == 0, at_end = last_ == n;
    const float cx = stops_[c - first_], end = stops_.back();
    // The scroll of the whole text (keep the caret in the middle of the view until near either
    // end), decided where the window shows enough of the text either side of the caret.
    bool more_left = !at_start && cx < half + margin;
    bool more_right = !at_end && end - cx < half + margin;
    if (!more_left && !more_right) {
      if (at_start && at_end) {
        view = scroll_for(end, cx, visible);
      } else if (at_start && cx <= half) {
        view = 0;
        more_right = end < visible + margin;
      } else if (at_end && end - cx <= half) {
        view = end - visible + 4;
        more_left = view < margin;
      } else {
        view = cx - half;
      }
    }
    if (!more_left && !more_right) break;
    if (more_left) reach_left *= 2;
    if (more_right) reach_right *= 2;
  }
  base_ = alone_[first_];
  scroll_ = base_ + view;
  const float full = stops_.back();
  const bool whole = first_ == 0 && last_ == n;
  // The size was fitted to the room by its measured width; the shaped run may come out a hair
  // wider, which must not send a text fitted whole into scrolling.
  if (whole && (align == TextAlign::Center || align == TextAlign::Right) &&
      full <= whole_text_room(rect, align) + 0.5f) {
    // Aligned in the field's own room between its paddings, not in the view: a narrow field's
    // view is a text size wide at least, wider than the field, and a text narrower than its
    // size (two narrow digits) centred there would end past the field's clip. A centred text a
    // little wider than the paddings' room still shows whole between the clip's edges: it stays
    // centred there rather than scrolling part of a character out of view.
    const float room = rect.width - kFieldPadHorizontal;
    shift_ = align == TextAlign::Right ? room - full : (room - full) / 2;
    scroll_ = 0;
  }
}

std::size_t SingleLineText::index_of(std::uint64_t offset) const {
  // The last character starting at or before the offset.
  auto it = std::upper_bound(offsets_.begin(), offsets_.end(), offset);
  return it == offsets_.begin() ? 0 : static_cast<std::size_t>(it - offsets_.begin()) - 1;
}

// Inside the window, where its shaped run puts the boundary; outside it, the characters
// measured alone carry on from the window's ends, out of sight.
float SingleLineText::position(std::size_t index) const {
  if (index < first_) return alone_[index];
  if (index > last_) return base_ + stops_.back() + (alone_[index] - alone_[last_]);
  return base_ + stops_[index - first_];
}

float SingleLineText::x_of(std::uint64_t offset) const {
  return position(index_of(std::min<std::uint64_t>(offset, text_.size())));
}

float SingleLineText::width_of(std::uint64_t from, std::uint64_t to) const {
  to = std::min<std::uint64_t>(to, text_.size());
  return x_of(to) - x_of(std::min(from, to));
}

std::uint64_t SingleLineText::offset_at(float x) const {
  if (x <= 0) return 0;
  // The first character whose middle lies past x starts the offset.
  const std::size_t n = offsets_.size() - 1;
  for (std::size_t i = 0; i < n; ++i)
    if ((position(i) + position(i + 1)) / 2 > x) return offsets_[i];
  return text_.size();
}

SingleLineText::Part SingleLineText::visible_part() const {
  return {window_, base_};
}

Rect text_layout_rect(Rect rect, bool reveal_toggle) {
  if (!reveal_toggle) return rect;
  return Rect{rect.x, rect.y, std::max(rect.width - kRevealToggleWidth, 40.0f), rect.height};
}

std::size_t visible_lines(float height) {
  float v =
      std::floor(std::max(height - kFieldPadVertical, kMultilineLineHeight) / kMultilineLineHeight);
  return std::max<std::size_t>(static_cast<std::size_t>(v), 1);
}

std::size_t caret_line(const std::vector<LineRange>& lines, std::uint64_t caret) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].start <= caret && caret <= lines[i].end) return i;
  return lines.size() - 1;
}

std::size_t first_shown_line(std::size_t i, std::size_t n, std::size_t count) {
  if (i < n) return 0;
  return std::min(i - n + 1, count > n ? count - n : 0);
}

std::uint64_t text_edit_hit_test(Canvas& canvas, Rect rect, std::string_view text, bool multiline,
                                 bool masked, std::uint64_t caret, TextAlign align,
                                 const std::optional<Length>& text_size, float x, float y,
                                 bool reveal_toggle, const FieldTexts& sized_for) {
  if (text.empty()) return 0;
  if (!multiline || masked) {
    const Rect layout = text_layout_rect(rect, reveal_toggle);
    const float fs =
        single_line_font_size(canvas, layout, text, masked, align, text_size, sized_for);
    SingleLineText line(canvas, layout, text, caret, masked, align, fs);
    return line.offset_at(line.scroll() + (x - rect.x - kFieldPadLeft - line.shift()));
  }
  auto lines = multiline_wrap(canvas, rect, text);
  std::size_t n = visible_lines(rect.height);
  auto c = std::min<std::uint64_t>(caret, text.size());
  std::size_t first = first_shown_line(caret_line(lines, c), n, lines.size());
  auto row =
      static_cast<std::size_t>(std::max((y - rect.y - kFieldPadTop) / kMultilineLineHeight, 0.0f));
  std::size_t target = std::min(first + row, lines.size() - 1);
  return offset_at_x(canvas, text, lines[target].start, lines[target].end, false,
                     x - rect.x - kFieldPadLeft, kMultilineFontSize);
}

namespace {

std::optional<std::uint64_t> move_vertical(Canvas& canvas, Rect rect, std::string_view text,
                                           std::uint64_t caret, int dir) {
  auto lines = multiline_wrap(canvas, rect, text);
  auto c = std::min<std::uint64_t>(caret, text.size());
  std::size_t i = caret_line(lines, c);
  if (dir < 0 && i == 0) return std::nullopt;
  if (dir > 0 && i + 1 >= lines.size()) return std::nullopt;
  float x =
      canvas.measure_text(text.substr(lines[i].start, c - lines[i].start), kMultilineFontSize);
  const auto& t = lines[dir < 0 ? i - 1 : i + 1];
  return offset_at_x(canvas, text, t.start, t.end, false, x, kMultilineFontSize);
}

}  // namespace

std::optional<std::uint64_t> cursor_up(Canvas& canvas, Rect rect, std::string_view text,
                                       std::uint64_t caret) {
  return move_vertical(canvas, rect, text, caret, -1);
}

std::optional<std::uint64_t> cursor_down(Canvas& canvas, Rect rect, std::string_view text,
                                         std::uint64_t caret) {
  return move_vertical(canvas, rect, text, caret, 1);
}

std::uint64_t line_start(Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret) {
  auto lines = multiline_wrap(canvas, rect, text);
  return lines[caret_line(lines, std::min<std::uint64_t>(caret, text.size()))].start;
}

std::uint64_t line_end(Canvas& canvas, Rect rect, std::string_view text, std::uint64_t caret) {
  auto lines = multiline_wrap(canvas, rect, text);
  return lines[caret_line(lines, std::min<std::uint64_t>(caret, text.size()))].end;
}

bool text_field_masked(const Element::TextField& f) {
  return f.reveal_message ? !f.revealed : f.password;
}

bool text_field_multiline_mode(const Element::TextField& f) {
  return f.multiline && !text_field_masked(f);
}

}  // namespace fenra
