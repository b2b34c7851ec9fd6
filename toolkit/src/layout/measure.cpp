/*
 * Works out how large an element wants to be at an available width, as a width and height pair.
 * measure_element switches on the element's kind and recurses into children, and columns, rows,
 * wrap grids, stacks, containers and pagers measure each child at the width that child will get,
 * so heights follow from narrowed widths. Rows pass their children's measured widths to
 * row_placing, which shares out too little room through row_shares and common_width or sets the
 * children one per line. wrap_grid_columns gives the column count and cell width that
 * measure_wrap_grid reuses, and contribution decides what each child adds to a parent that shrinks
 * to fit.
 */
#include "layout/measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/length_pixels.h"
#include "widget/colors.h"
#include "widget/draw_widget.h"
#include "widget/list_item.h"
#include "widget/rich_text.h"
#include "widget/small_widgets.h"
#include "widget/text.h"
#include "widget/text_edit/field_size.h"
#include "widget/text_edit/model.h"

namespace fenra {
namespace {

float L(const Canvas& c, const Length& l) {
  return c.resolve_length(l);
}
float T(const Canvas& c, const Length& l) {
  return c.resolve_text_length(l);
}

// Zero without a label; otherwise the label's width at the responsive 16 size that label_size also
// reports.
float label_width(Canvas& c, const std::optional<std::string>& label) {
  return label ? c.measure_text(*label, c.responsive_font_size(16)) : 0.0f;
}

// The built-in height of a widget, with a label or without (labelled_height). A height the
// caller gives is kept as given.
float default_height(Canvas& c, std::optional<float> label_size) {
  return label_size ? labelled_height(c, *label_size) : c.responsive_size(48);
}

std::optional<float> label_size(const Canvas& c, const std::optional<std::string>& label) {
  return label ? std::optional<float>(c.responsive_font_size(16)) : std::nullopt;
}

// What a child adds to the natural width of a shrinking column or stack. Views that take whatever
// width they are given add nothing, a spacer counts only among stack slots (in_slots), and a text
// field counts only when it has its own width, a multi-line one then claiming all of `given`.
float contribution(const Element& e, Canvas& canvas, float given, bool in_slots) {
  switch (e.kind_number()) {
    case kind_number_of<Element::Scroll>:
    case kind_number_of<Element::Slider>:
    case kind_number_of<Element::Divider>:
    case kind_number_of<Element::ProgressBar>:
      return 0;
    case kind_number_of<Element::Spacer>: {
      if (!in_slots) return 0;
      return spacer_width(e.as<Element::Spacer>()->width, canvas).value_or(0.0f);
    }
    case kind_number_of<Element::TextField>: {
      const auto& f = *e.as<Element::TextField>();
      if (!f.width) return 0;
      if (text_field_multiline_mode(f)) return given;
      return single_line_field_size(f, canvas, given).first;
    }
    default:
      return measure_element(e, canvas, given).first;
  }
}

// The height stacks every child at the inner width, with `spacing` between each pair of children,
// spacers and expanded ones included. Example: padding 8, spacing 4 and children 20 high, 30 high
// and an Expanded give 16 + 50 + 4 × 2 = 74.
Size2 measure_column(const Element::Column& col, Canvas& canvas, float A) {
  float p = L(canvas, col.padding), s = L(canvas, col.spacing);
  float inner = A - 2 * p;
  if (col.max_width) inner = std::min(inner, L(canvas, *col.max_width));
  float sum = 0;
  for (const auto& ch : col.children) {
    // A spacer adds only its own height; an expanded child adds none, since it takes only what the
    // others leave.
    if (auto sp = ch.as<Element::Spacer>()) {
      sum += spacer_height(sp->height, canvas).value_or(0.0f);
    } else if (ch.as<Element::Expanded>()) {
    } else {
      sum += measure_element(ch, canvas, inner).second;
    }
  }
  auto n = static_cast<float>(col.children.size());
  float h = 2 * p + sum + (col.children.empty() ? 0.0f : s * (n - 1));
  float w = A;
  // The width is all of A unless the column shrinks; then it is its widest child's contribution
  // plus padding, never past A.
  if (col.shrink) w = std::min(2 * p + measure_children(col.children, canvas, inner), A);
  return {w, h};
}

// A row set one child per line: each child but the spacers on a line of the row's whole inner
// width, `spacing` apart.
float one_per_line_height(const Element::Row& row, Canvas& canvas, float inner, float spacing) {
  float sum = 0;
  std::size_t lines = 0;
  for (const auto& ch : row.children) {
    if (ch.as<Element::Spacer>()) continue;
    sum += measure_element(ch, canvas, inner).second;
    ++lines;
  }
  // Gaps are counted only between the children placed, so skipped spacers take no spacing here.
  return sum + (lines ? spacing * static_cast<float>(lines - 1) : 0.0f);
}

// The first pass marks expanded children and width-less spacers as flexible and sums their flex
// weights, gives spacers with a width fixed room, and measures every other child at all of A and
// lists it. The second pass measures each child's height at the width it will really get. The
// spacing total counts gaps between all n children, flexible ones included.
Size2 measure_row(const Element::Row& row, Canvas& canvas, float A) {
  float p = L(canvas, row.padding), s = L(canvas, row.spacing);
  auto n = row.children.size();
  float spacing_total = n ? s * static_cast<float>(n - 1) : 0.0f;
  float spacers = 0;
  std::vector<float> widths;
  std::vector<const Element*> listed;
  bool flexible = false;
  float weights = 0;
  for (const auto& ch : row.children) {
    if (const auto* x = ch.as<Element::Expanded>()) {
      flexible = true;
      weights += static_cast<float>(x->flex);
      continue;
    }
    if (auto sp = ch.as<Element::Spacer>()) {
      if (sp->width) {
        spacers += measure_spacer(*sp, canvas).first;
      } else {
        flexible = true;
        weights += static_cast<float>(sp->flex);
      }
      continue;
    }
    widths.push_back(measure_element(ch, canvas, A).first);
    listed.push_back(&ch);
  }
  const float inner = std::max(A - 2 * p, 0.0f);
  // The listed children share what the inner width leaves after spacing and fixed spacers.
  const auto placing = row_placing(row, canvas, listed, widths, inner - spacing_total - spacers);
  if (placing.one_per_line) return {A, 2 * p + one_per_line_height(row, canvas, inner, s)};
  const auto& given = placing.given;
  float sum = spacers;
  for (float w : given) sum += w;
  float remaining = std::max(inner - sum - spacing_total, 0.0f);
  float tallest = 0;
  std::size_t k = 0;
  // k walks `given` and `widths` in the order the first pass listed the children, so both passes
  // must skip the same ones. Example: A 200, no padding, spacing 10, a child 60 wide and an
  // Expanded of flex 2: remaining is 200 − 60 − 10 = 130, all of it the Expanded's.
  for (const auto& ch : row.children) {
    // Spacers are measured at A; a listed child keeps A unless its share is narrower than its
    // measured width.
    float at = A;
    if (const auto* x = ch.as<Element::Expanded>()) {
      // Its share of what the others leave, as the row lays it out.
      at = weights > 0 ? remaining * static_cast<float>(x->flex) / weights : 0.0f;
    } else if (!ch.as<Element::Spacer>()) {
      // A child narrowed to its share is as tall as it is at that width.
      if (given[k] < widths[k]) at = given[k];
      ++k;
    }
    tallest = std::max(tallest, measure_element(ch, canvas, at).second);
  }
  float h = 2 * p + tallest;
  // An empty row is only its padding wide, or all of A when it aligns to the end.
  if (n == 0) return {row.align_end ? A : std::min(2 * p, A), h};
  // A row with nothing flexible that does not align to the end is as wide as its content;
  // otherwise it takes A.
  if (!flexible && !row.align_end) return {std::min(2 * p + spacing_total + sum, A), h};
  return {A, h};
}

// Each run of `columns` children forms a row as tall as its tallest cell at the cell width.
// Example: five children in two columns make three rows, so the height is the padding twice, three
// row heights and two row gaps.
Size2 measure_wrap_grid(const Element::WrapGrid& g, Canvas& canvas, float A) {
  const auto grid = wrap_grid_columns(g, canvas, A);
  // With no columns or no children the grid takes no height; at an unbounded width it reports its
  // natural width rather than infinity.
  if (grid.columns == 0 || g.children.empty()) return {std::isfinite(A) ? A : grid.width, 0};
  const std::uint64_t t = grid.columns;
  float sum = 0;
  std::size_t rows = 0;
  for (std::size_t i = 0; i < g.children.size(); i += t, ++rows) {
    float tallest = 0;
    for (std::size_t j = i; j < std::min<std::size_t>(i + t, g.children.size()); ++j)
      tallest = std::max(tallest, measure_element(g.children[j], canvas, grid.cell_width).second);
    sum += tallest;
  }
  return {std::isfinite(A) ? A : grid.width,
          2 * grid.padding + sum + grid.row_gap * static_cast<float>(rows - 1)};
}

}  // namespace

// Resolves the gaps and padding, then picks the columns and cell width: from min_cell_width when
// set (at least one column, at most max_columns), else from the fixed `columns` count.
WrapGridColumns wrap_grid_columns(const Element::WrapGrid& g, Canvas& canvas, float A) {
  WrapGridColumns out;
  out.gap = L(canvas, g.column_gap);
  out.row_gap = L(canvas, g.row_gap);
  out.padding = L(canvas, g.padding);
  const float gap = out.gap, p = out.padding;
  const std::uint64_t n = g.children.size();
  if (!std::isfinite(A)) {
    // Unbounded width (a horizontal scroll): the grid takes its natural width, the cells at
    // their natural width side by side, so that its height is that of real rows.
    std::uint64_t t = g.columns;
    // Without min_cell_width the count stays at `columns` and a cell is as wide as the widest
    // finite natural width among the children; with it, each child gets its own column up to
    // max_columns.
    float cw = 0;
    if (g.min_cell_width) {
      cw = std::max(L(canvas, *g.min_cell_width), 1.0f);
      t = std::max<std::uint64_t>(n, 1);
      if (g.max_columns) t = std::min(t, std::max<std::uint64_t>(*g.max_columns, 1));
    } else {
      for (const auto& ch : g.children) {
        const float w = measure_element(ch, canvas, A).first;
        if (std::isfinite(w)) cw = std::max(cw, w);
      }
    }
    out.columns = t;
    out.cell_width = cw;
    // The natural width is the cells and the gaps between them plus padding on both sides, or only
    // the padding when there are no columns.
    out.width =
        t == 0 ? 2 * p : 2 * p + cw * static_cast<float>(t) + gap * static_cast<float>(t - 1);
    return out;
  }
  const float w = std::max(A - 2 * p, 0.0f);
  std::uint64_t t = g.columns;
  if (g.min_cell_width) {
    const float c = std::max(L(canvas, *g.min_cell_width), 1.0f);
    // The most columns t with t × c + (t − 1) × gap ≤ w. Example: w 100, c 30, gap 5: 105 / 35 =
    // 3, and 3 × 30 + 2 × 5 = 100 fits while a fourth column would need 135.
    float fit = std::floor((gap + w) / (gap + c));
    // A width made of whole cells and gaps (the natural width that an unbounded measure
    // gave) fits exactly as many columns again, also when a gap that is not a whole pixel
    // leaves the division a rounding short of the whole number.
    const float slack = std::max(0.01f, w * 1e-6f);
    if (std::isfinite(fit) && (fit + 1) * c + fit * gap <= w + slack) fit += 1;
    // Held below 2^53 before the conversion; more columns than that never fit anyway.
    t = std::isfinite(fit) && fit > 1 ? static_cast<std::uint64_t>(std::min(fit, 9.0e15f)) : 1;
    if (g.max_columns) t = std::min(t, std::max<std::uint64_t>(*g.max_columns, 1));
  }
  out.columns = t;
  // The cells split what the gaps leave evenly: in that example (100 − 10) / 3 = 30. No columns
  // gives cells of zero width.
  out.cell_width =
      t == 0 ? 0 : std::max(w - gap * static_cast<float>(t - 1), 0.0f) / static_cast<float>(t);
  out.width = A;
  return out;
}

// Walking the widths from narrowest up, each step splits what is still free evenly among this
// width and all wider ones; the first time that share is no more than the width there, it becomes
// the cap, never below 0. Example: 50, 100 and 150 in 240: 240 / 3 = 80 leaves the 50 whole, then
// 190 / 2 = 95 caps the rest, giving 50 + 95 + 95 = 240.
float common_width(const std::vector<float>& widths, float available) {
  std::vector<float> sorted = widths;
  std::sort(sorted.begin(), sorted.end());
  float total = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const float share = (available - total) / static_cast<float>(sorted.size() - i);
    if (share <= sorted[i]) return std::max(share, 0.0f);
    total += sorted[i];
  }
  // Every width fit with room to spare, an empty list included.
  return std::numeric_limits<float>::infinity();
}

std::vector<float> row_shares(const std::vector<float>& widths, float available) {
  float sum = 0;
  for (float w : widths) sum += w;
  // Children that fit together keep their own widths; otherwise only those wider than the cap are
  // held to it.
  if (sum <= available) return widths;
  const float cap = common_width(widths, available);
  std::vector<float> out;
  out.reserve(widths.size());
  for (float w : widths) out.push_back(std::min(w, cap));
  return out;
}

namespace {

// How far a row child can narrow while it still shows all of itself: a labelled button to its
// label with the least side padding, at its own size and then at its smallest; other children
// not at all.
ButtonLabelWidths narrowest(Canvas& canvas, const Element& e, float measured) {
  if (const auto* b = e.as<Element::Button>())
    if (const auto* label = std::get_if<std::string>(&b->content); label && !b->width) {
      const auto w = button_label_widths(canvas, *b, *label);
      return {std::min(w.own_size, measured), std::min(w.smallest_size, measured)};
    }
  return {measured, measured};
}

}  // namespace

// Starts from row_shares; how far each child can narrow is measured only for a row that shrinks
// its widest or goes one per line, and only when it lists children.
RowPlacing row_placing(const Element::Row& row, Canvas& canvas,
                       const std::vector<const Element*>& listed, const std::vector<float>& widths,
                       float available) {
  RowPlacing out;
  out.given = row_shares(widths, available);
  if ((!row.shrink_widest && !row.one_per_line_when_cut) || listed.empty()) return out;
  std::vector<float> least, smallest;
  float sum = 0, least_sum = 0, smallest_sum = 0;
  // `least` holds each child's width with the least side padding and `smallest` its width at the
  // smallest label size, each with its sum.
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const auto narrow = narrowest(canvas, *listed[i], widths[i]);
    least.push_back(narrow.own_size);
    smallest.push_back(narrow.smallest_size);
    sum += widths[i];
    least_sum += least[i];
    smallest_sum += smallest[i];
  }
  // Negative room is treated as none.
  available = std::max(available, 0.0f);
  // Half a pixel spares a row measured to fit exactly the rounding of its sum.
  if (row.one_per_line_when_cut && smallest_sum > available + 0.5f) {
    out.one_per_line = true;
    return out;
  }
  if (!row.shrink_widest) return out;
  auto& given = out.given;
  // Between two of the widths, each child gives up its share in proportion to what it has.
  auto between = [&](const std::vector<float>& lo, const std::vector<float>& hi, float lo_sum,
                     float hi_sum) {
    // k is how far `available` reaches from the lower sum toward the higher one, and each child
    // moves that far between its two widths. Example: sums 160 and 200 with 180 available give k
    // 0.5, so a button of 100 that can go to 80 gets 90. Equal sums give k 0, the lower widths.
    const float k = hi_sum > lo_sum ? (available - lo_sum) / (hi_sum - lo_sum) : 0.0f;
    for (std::size_t i = 0; i < given.size(); ++i) given[i] = lo[i] + (hi[i] - lo[i]) * k;
  };
  // Each stage replaces the row_shares widths, and a later stage is taken only when the one before
  // cannot fit.
  if (available >= sum) {
    // Everything fits as measured.
  } else if (available >= least_sum) {
    // Labelled buttons give up side padding first...
    between(least, widths, least_sum, sum);
  } else if (available >= smallest_sum) {
    // ...then size: each label still shows whole, some at a smaller size.
    between(smallest, least, smallest_sum, least_sum);
  } else {
    // Only then are the widest held to one common width, where a label may be cut.
    const float cap = common_width(smallest, available);
    // Children narrower than the cap keep their smallest widths; wider ones are cut to it.
    for (std::size_t i = 0; i < given.size(); ++i) given[i] = std::min(smallest[i], cap);
  }
  return out;
}

// An unset width or height measures as 0.
Size2 measure_spacer(const Element::Spacer& sp, const Canvas& canvas) {
  return {spacer_width(sp.width, canvas).value_or(0.0f),
          spacer_height(sp.height, canvas).value_or(0.0f)};
}

Size2 measure_divider(const Element::Divider& d, const Canvas& canvas, float A) {
  // A divider spans A and is as tall as its thickness with its margin above and below, 8
  // responsive pixels unless set.
  float margin = d.margin ? L(canvas, *d.margin) : canvas.responsive_size(8);
  return {A, divider_thickness(d, canvas) + 2 * margin};
}

// The widest contribution, with spacers counted as 0; measure_child_slots counts them.
float measure_children(const std::vector<Element>& children, Canvas& canvas, float A) {
  float w = 0;
  for (const auto& c : children) w = std::max(w, contribution(c, canvas, A, false));
  return w;
}

float measure_child_slots(const std::vector<Element::StackSlot>& slots, Canvas& canvas, float A) {
  float w = 0;
  for (const auto& s : slots) w = std::max(w, contribution(*s.child, canvas, A, true));
  return w;
}

// Each branch returns a width and height in buffer pixels. Most widths are held to A; custom
// paints, level bars and layers with their own width ignore it.
Size2 measure_element(const Element& element, Canvas& canvas, float A) {
  auto R = [&](float b) { return canvas.responsive_size(b); };
  auto F = [&](float b) { return canvas.responsive_font_size(b); };
  return std::visit(
      [&](const auto& e) -> Size2 {
        using K = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<K, Element::Button>) {
          // An icon button is square, its icon size or 48 responsive pixels, no wider than A.
          if (std::holds_alternative<Element::IconContent>(e.content)) {
            float s = std::min(e.icon_size ? L(canvas, *e.icon_size) : R(48), A);
            return {s, s};
          }
          float fs = e.text_size ? T(canvas, *e.text_size) : F(16);
          // A set width fixes the button; otherwise it is the label's width plus 24 responsive
          // pixels on each side. The height comes from button_height at the width chosen.
          if (e.width) {
            const float w = std::min(L(canvas, *e.width), A);
            return {w, button_height(canvas, e, w)};
          }
          float tw = canvas.measure_text(std::get<std::string>(e.content), fs);
          const float w = std::min(tw + 2 * R(24), A);
          return {w, button_height(canvas, e, w)};
        } else if constexpr (std::is_same_v<K, Element::Container>) {
          float hp = L(canvas, e.padding_left) + L(canvas, e.padding_right);
          float vp = L(canvas, e.padding_top) + L(canvas, e.padding_bottom);
          // max_width caps the outer width before the padding comes off, and the child is measured
          // in what is left.
          float outer = e.max_width ? std::min(A, *e.max_width) : A;
          float inner = std::max(outer - hp, 0.0f);
          auto [cw, ch] = measure_element(*e.child, canvas, inner);
          return {hp + cw, vp + ch};
        } else if constexpr (std::is_same_v<K, Element::TextField>) {
          // A multi-line field takes A and grows 22.4 per row over a base of 24, without
          // responsive scaling: 3 rows are 91.2 high.
          if (text_field_multiline_mode(e)) return {A, static_cast<float>(e.rows) * 22.4f + 24.0f};
          return single_line_field_size(e, canvas, A);
        } else if constexpr (std::is_same_v<K, Element::Image>) {
          return measure_image(e, canvas, A);
        } else if constexpr (std::is_same_v<K, Element::Column>) {
          return measure_column(e, canvas, A);
        } else if constexpr (std::is_same_v<K, Element::Row>) {
          return measure_row(e, canvas, A);
        } else if constexpr (std::is_same_v<K, Element::Stack>) {
          // A stack is as tall as its tallest slot child measured at A.
          float tallest = 0;
          for (const auto& s : e.children)
            tallest = std::max(tallest, measure_element(*s.child, canvas, A).second);
          return {e.shrink ? std::min(measure_child_slots(e.children, canvas, A), A) : A, tallest};
        } else if constexpr (std::is_same_v<K, Element::Text>) {
          return measure_text_element(e, canvas, A);
        } else if constexpr (std::is_same_v<K, Element::RichText>) {
          float fs = T(canvas, e.size);
          auto font = text_element_font(canvas, e.family, e.weight, e.style);
          auto m = text_line_metrics(canvas, font, fs);
          auto lines = rich_text_layout(e.text, canvas, font, fs, A);
          // At least one line tall, so empty rich text still takes a line.
          return {A, m.line_height * static_cast<float>(std::max<std::size_t>(lines.size(), 1))};
        } else if constexpr (std::is_same_v<K, Element::Spacer>) {
          return measure_spacer(e, canvas);
        } else if constexpr (std::is_same_v<K, Element::Scroll>) {
          // A horizontal scroll is as tall as its child measured at A; a vertical one asks for no
          // height.
          if (e.axis == ScrollAxis::Horizontal)
            return {A, measure_element(*e.child, canvas, A).second};
          return {A, 0};
        } else if constexpr (std::is_same_v<K, Element::Layer>) {
          float w = e.width.value_or(A);
          // A layer's own width and height win; without a height it takes its child's height at
          // that width.
          float h = e.height ? *e.height : measure_element(*e.child, canvas, w).second;
          return {w, h};
        } else if constexpr (std::is_same_v<K, Element::WrapGrid>) {
          return measure_wrap_grid(e, canvas, A);
        } else if constexpr (std::is_same_v<K, Element::Slider>) {
          return {A, R(36)};
        } else if constexpr (std::is_same_v<K, Element::LevelBar>) {
          // Level bars are at least 2 pixels on each side.
          return {std::max(L(canvas, e.width), 2.0f), std::max(L(canvas, e.height), 2.0f)};
        } else if constexpr (std::is_same_v<K, Element::Switch>) {
          float h =
              e.height ? L(canvas, *e.height) : default_height(canvas, label_size(canvas, e.label));
          // k scales the track with the switch height against the 48 responsive default, never
          // above 1, and the track is k × 52 responsive pixels wide, so a switch half the default
          // height gets a track half as wide.
          float k = std::min(h / R(48), 1.0f);
          // A label adds its width and a 12 responsive gap.
          float label = e.label ? label_width(canvas, e.label) + R(12) : 0.0f;
          if (e.label_is_value && e.label && std::isfinite(A)) {
            // A value too long for one line beside the track: the switch takes the width and
            // grows for the label's lines, with the room above and below a label has.
            const auto lines = switch_label_lines(e, canvas, A, k, F(16));
            // More than one line, or one line set at a size other than F(16), sends the switch to
            // the full width and the height of its lines.
            if (lines.size() > 1 || (lines.size() == 1 && lines[0].size != F(16))) {
              const float text = set_lines_height(canvas, std::nullopt, lines, F(16));
              return {A, std::max(h, text + R(12))};
            }
          }
          return {std::min(k * R(52) + label, A), h};
        } else if constexpr (std::is_same_v<K, Element::Divider>) {
          return measure_divider(e, canvas, A);
        } else if constexpr (std::is_same_v<K, Element::ProgressBar>) {
          return {A, R(20)};
        } else if constexpr (std::is_same_v<K, Element::Checkbox>) {
          // A box of 24 responsive pixels, then a 12 gap and the label when there is one; a radio
          // button's set height below keeps at least the box.
          float w = e.label ? label_width(canvas, e.label) + R(24) + R(12) : R(24);
          return {std::min(w, A), default_height(canvas, label_size(canvas, e.label))};
        } else if constexpr (std::is_same_v<K, Element::RadioButton>) {
          float w = e.label ? label_width(canvas, e.label) + R(24) + R(12) : R(24);
          float h = e.height ? std::max(L(canvas, *e.height), R(24))
                             : default_height(canvas, label_size(canvas, e.label));
          return {std::min(w, A), h};
        } else if constexpr (std::is_same_v<K, Element::ListItem>) {
          return {A, list_item_height(e, canvas, A)};
        } else if constexpr (std::is_same_v<K, Element::WindowControl>) {
          // A positive size wins, else 36 responsive pixels, square and no wider than A.
          float s = e.size > 0 ? std::min(e.size, A) : std::min(R(36), A);
          return {s, s};
        } else if constexpr (std::is_same_v<K, Element::GestureArea> ||
                             std::is_same_v<K, Element::Anchored>) {
          return measure_element(*e.child, canvas, A);
        } else if constexpr (std::is_same_v<K, Element::Expanded>) {
          // An expanded child claims no width here; the row gives it its share and measures its
          // height at that share itself.
          return {0, measure_element(*e.child, canvas, A).second};
        } else if constexpr (std::is_same_v<K, Element::Spinner>) {
          // A positive size wins, else 32 responsive pixels, square and no wider than A.
          float s = e.size > 0 ? std::min(e.size, A) : std::min(R(32), A);
          return {s, s};
        } else if constexpr (std::is_same_v<K, Element::CustomPaint>) {
          // A custom paint keeps its own size whatever A is.
          return {e.width, e.height};
        } else {  // Pager
          // Each page is page_width times A wide, at least 1 pixel; the pager spans A and is as
          // tall as its tallest page at that width.
          float cw = std::max(e.page_width * A, 1.0f);
          float tallest = 0;
          for (const auto& c : e.children)
            tallest = std::max(tallest, measure_element(c, canvas, cw).second);
          return {A, tallest};
        }
      },
      element.kind);
}

}  // namespace fenra
