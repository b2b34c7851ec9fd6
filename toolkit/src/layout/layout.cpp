#include "layout/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/leaf_records.h"
#include "canvas/length_pixels.h"
#include "layout/measure.h"
#include "theme/active.h"
#include "util/saturate.h"
#include "widget/colors.h"
#include "widget/draw_widget.h"
#include "widget/rich_text.h"
#include "widget/small_widgets.h"
#include "widget/text.h"

namespace fenra {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

float L(const Canvas& c, const Length& l) {
  return c.resolve_length(l);
}

bool is_flexible_in_column(const Element& e, std::uint32_t& weight) {
  if (auto x = e.as<Element::Expanded>()) {
    weight = x->flex;
    return true;
  }
  if (auto s = e.as<Element::Scroll>(); s && s->axis != ScrollAxis::Horizontal) {
    weight = 1;
    return true;
  }
  if (auto sp = e.as<Element::Spacer>(); sp && !sp->height) {
    weight = sp->flex;
    return true;
  }
  weight = 0;
  return false;
}

// Moves the regions and accessible items recorded from `first_region` / `first_scroll` /
// `first_hidden` / `first_item` on out of the layer's coordinates into the parent's: translated
// by (dx, dy), hit rectangles clipped to `view`. Regions wholly above, below or beside the view
// take no input but stay known as hidden (assistive technologies still reach them), and items
// there are marked off screen.
void rehome(DrawState& st, std::size_t first_region, std::size_t first_scroll,
            std::size_t first_hidden, std::size_t first_item, float dx, float dy, Rect view) {
  auto clip = [&](Rect r) {
    float l = std::max(r.x, view.x), t = std::max(r.y, view.y);
    float rr = std::min(r.x + r.width, view.x + view.width);
    float b = std::min(r.y + r.height, view.y + view.height);
    if (l < rr && t < b) return Rect{l, t, rr - l, b - t};
    return Rect{l, t, 0, 0};
  };
  auto outside = [&](const Rect& r) {
    return r.y + r.height <= view.y || r.y >= view.y + view.height || r.x + r.width <= view.x ||
           r.x >= view.x + view.width;
  };
  std::vector<HitRegion> kept(std::make_move_iterator(st.hit_regions.begin() + first_region),
                              std::make_move_iterator(st.hit_regions.end()));
  st.hit_regions.resize(first_region);
  for (std::size_t i = first_hidden; i < st.hidden_regions.size(); ++i) {
    st.hidden_regions[i].rect.x += dx;
    st.hidden_regions[i].rect.y += dy;
  }
  for (auto& r : kept) {
    r.rect.x += dx;
    r.rect.y += dy;
    if (outside(r.rect)) {
      st.hidden_regions.push_back(std::move(r));
      continue;
    }
    r.hit_rect.x += dx;
    r.hit_rect.y += dy;
    r.hit_rect = clip(r.hit_rect);
    st.hit_regions.push_back(std::move(r));
  }
  for (std::size_t i = first_item; i < st.accessible_nodes.size(); ++i) {
    auto& item = st.accessible_nodes[i];
    item.rect.x += dx;
    item.rect.y += dy;
    if (outside(item.rect)) item.offscreen = true;
  }
  std::vector<ScrollRegion> scrolls(st.scroll_regions.begin() + first_scroll,
                                    st.scroll_regions.end());
  st.scroll_regions.resize(first_scroll);
  for (auto& s : scrolls) {
    s.rect.x += dx;
    s.rect.y += dy;
    s.rect = clip(s.rect);
    if (s.rect.width > 0 && s.rect.height > 0) st.scroll_regions.push_back(s);
  }
}

void clear_layer(Canvas& layer) {
  Rect all{0, 0, static_cast<float>(layer.width()), static_cast<float>(layer.height())};
  layer.clear_rects(std::span<const Rect>(&all, 1));
}

// How far a widget's drawing may reach beyond its rectangle (focus rings, the circle of an
// icon button).
constexpr float kDrawSlack = 16.0f;

bool overlaps(Rect a, Rect b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The repaint areas as seen from a layer drawn at (dx, dy) of the current canvas with its
// content shifted by (ox, oy), limited to the layer's rectangle.
std::optional<std::vector<Rect>> into_layer(const std::optional<std::vector<Rect>>& visible,
                                            Rect layer_rect, float ox, float oy) {
  if (!visible) return std::nullopt;
  std::vector<Rect> out;
  for (const auto& v : *visible) {
    float l = std::max(v.x, layer_rect.x), t = std::max(v.y, layer_rect.y);
    float r = std::min(v.x + v.width, layer_rect.x + layer_rect.width);
    float b = std::min(v.y + v.height, layer_rect.y + layer_rect.height);
    if (l < r && t < b)
      out.push_back(Rect{l - layer_rect.x - ox, t - layer_rect.y - oy, r - l, b - t});
  }
  return out;
}

// How far a leaf's drawing reaches beyond its rectangle: the slack, or further where a theme
// token of the leaf casts a wider shadow (the track of a slider or level bar).
float leaf_reach(const Element& e) {
  std::optional<std::string_view> token;
  if (const auto* s = e.as<Element::Slider>(); s && s->track_token)
    token = *s->track_token;
  else if (const auto* b = e.as<Element::LevelBar>(); b && b->track_token)
    token = *b->track_token;
  return token ? std::max(kDrawSlack, shadow_extent(*token)) : kDrawSlack;
}

struct Walker {
  Canvas& canvas;
  DrawState& st;
  // Repaint areas in this canvas's coordinates; none draws everything.
  std::optional<std::vector<Rect>> visible;
  // The size the texts walked now share: those of a grid of one text size.
  std::optional<float> text_size{};

  // Whether anything drawn for a widget in `r` may fall in the repaint areas: its drawing
  // reaches `reach` beyond its rectangle (kDrawSlack, or a theme shadow's extent).
  bool shows(Rect r, float reach = kDrawSlack) const {
    if (!visible) return true;
    Rect grown{r.x - reach, r.y - reach, r.width + 2 * reach, r.height + 2 * reach};
    for (const auto& v : *visible)
      if (overlaps(grown, v)) return true;
    return false;
  }

  std::uint64_t walk(const Element* e, Rect rect, std::uint64_t index) {
    while (auto x = e->as<Element::Expanded>()) e = &*x->child;
    if (st.placed) st.placed(*e, rect, canvas);
    switch (e->kind_number()) {
      case kind_number_of<Element::Container>:
        return container(*e->as<Element::Container>(), rect, index);
      case kind_number_of<Element::Column>:
        return column(*e->as<Element::Column>(), rect, index);
      case kind_number_of<Element::Row>:
        return row(*e->as<Element::Row>(), rect, index);
      case kind_number_of<Element::Stack>:
        return stack(*e->as<Element::Stack>(), rect, index);
      case kind_number_of<Element::WrapGrid>:
        return wrap_grid(*e->as<Element::WrapGrid>(), rect, index);
      case kind_number_of<Element::Pager>:
        return pager(*e->as<Element::Pager>(), rect, index);
      case kind_number_of<Element::Scroll>:
        return scroll(*e->as<Element::Scroll>(), rect, index);
      case kind_number_of<Element::Layer>:
        return layer(*e->as<Element::Layer>(), rect, index);
      case kind_number_of<Element::GestureArea>:
        return gesture(*e->as<Element::GestureArea>(), rect, index);
      case kind_number_of<Element::Anchored>:
        return anchored(*e->as<Element::Anchored>(), rect, index);
      default:
        return leaf(*e, rect, index);
    }
  }

  // A container's box: as wide as its rectangle, up to its widest.
  static Rect container_box(const Element::Container& c, Rect rect) {
    return Rect{rect.x, rect.y, c.max_width ? std::min(rect.width, *c.max_width) : rect.width,
                rect.height};
  }

  // Where a container places its child: inside its padding.
  Rect container_inner(const Element::Container& c, Rect box) const {
    float l = L(canvas, c.padding_left), r = L(canvas, c.padding_right);
    float t = L(canvas, c.padding_top), b = L(canvas, c.padding_bottom);
    return Rect{box.x + l, box.y + t, std::max(box.width - l - r, 0.0f),
                std::max(box.height - t - b, 0.0f)};
  }

  std::uint64_t container(const Element::Container& c, Rect rect, std::uint64_t index) {
    const float saved_opacity = canvas.opacity();
    canvas.set_opacity(saved_opacity * c.opacity);
    if (c.disabled) ++st.disabled_depth;
    const Rect box = container_box(c, rect);
    std::optional<SurfaceStyle> token = c.surface ? surface_style(*c.surface) : std::nullopt;
    // Token shadows need the GLES canvas; the software canvas draws the fill only.
    if (shows(box, token ? std::max(kDrawSlack, shadows_extent(token->shadows)) : kDrawSlack)) {
      if (token) {
        draw_outer_shadows(canvas, box, token->shadows, c.radii);
        fill_paint_rect_radii(canvas, box, token->fill, c.radii);
        draw_inset_shadows(canvas, box, token->inset_shadows, c.radii);
      } else if (c.background)
        fill_paint_rect_radii(canvas, box, *c.background, c.radii);
      if (c.border) canvas.stroke_rounded_rect(box, c.border->color, c.radii, c.border->width);
    }
    auto next = walk(&*c.child, container_inner(c, box), index);
    if (c.disabled) --st.disabled_depth;
    canvas.set_opacity(saved_opacity);
    return next;
  }

  std::uint64_t column(const Element::Column& col, Rect rect, std::uint64_t index) {
    float p = L(canvas, col.padding), s = L(canvas, col.spacing);
    float inner = rect.width - 2 * p;
    if (col.max_width) inner = std::min(inner, L(canvas, *col.max_width));
    const std::size_t n = col.children.size();
    std::vector<std::uint32_t> weight(n);
    std::vector<bool> flex(n);
    std::vector<std::optional<std::pair<float, float>>> measured(n);
    std::vector<std::optional<float>> spacer_h(n);
    float W = 0, fixed = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& ch = col.children[i];
      flex[i] = is_flexible_in_column(ch, weight[i]);
      W += static_cast<float>(weight[i]);
      if (flex[i]) continue;
      if (auto sp = ch.as<Element::Spacer>(); sp && sp->height) {
        spacer_h[i] = spacer_height(sp->height, canvas);
        fixed += *spacer_h[i];
      } else {
        measured[i] = measure_element(ch, canvas, inner);
        fixed += measured[i]->second;
      }
    }
    float gaps = n ? s * static_cast<float>(n - 1) : 0.0f;
    float remaining = std::max(rect.height - 2 * p - (fixed + gaps), 0.0f);
    float y = rect.y + p;
    if (W == 0 && col.center_vertical) y += remaining / 2;
    float x0 = rect.x + (rect.width - inner) / 2;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& ch = col.children[i];
      float h, w = inner;
      if (flex[i])
        h = W > 0 ? static_cast<float>(weight[i]) * remaining / W : 0.0f;
      else if (spacer_h[i])
        h = *spacer_h[i];
      else {
        h = measured[i]->second;
        w = measured[i]->first;
      }
      float x = x0;
      if (col.center_horizontal && !ch.as<Element::Spacer>()) x = x0 + (inner - w) / 2;
      index = walk(&ch, Rect{x, y, w, h}, index);
      y += h + s;
    }
    return index;
  }

  // A row of choices too wide for its width: each child but the spacers on a line of its own,
  // as wide as the row, one under the other; the spacers take no room.
  std::uint64_t one_per_line(const Element::Row& row, Rect rect, std::uint64_t index) {
    const float p = L(canvas, row.padding), s = L(canvas, row.spacing);
    const float inner = std::max(rect.width - 2 * p, 0.0f);
    float y = rect.y + p;
    for (const auto& ch : row.children) {
      if (ch.as<Element::Spacer>()) {
        index = walk(&ch, Rect{rect.x + p, y, 0, 0}, index);
        continue;
      }
      const float h = measure_element(ch, canvas, inner).second;
      index = walk(&ch, Rect{rect.x + p, y, inner, h}, index);
      y += h + s;
    }
    return index;
  }

  std::uint64_t row(const Element::Row& row, Rect rect, std::uint64_t index) {
    float p = L(canvas, row.padding), s = L(canvas, row.spacing);
    const std::size_t n = row.children.size();
    enum class Kind { Listed, FixedSpacer, Flexible };
    std::vector<Kind> kind(n);
    std::vector<std::pair<float, float>> size(n);
    std::vector<float> listed;
    std::vector<const Element*> listed_elements;
    float spacers = 0, W = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& ch = row.children[i];
      if (auto x = ch.as<Element::Expanded>()) {
        // Measured once its share of the row is known: lines wrapped in the whole row's width
        // would give a box of another height than the lines drawn in its own.
        kind[i] = Kind::Flexible;
        W += static_cast<float>(x->flex);
        continue;
      }
      size[i] = measure_element(ch, canvas, rect.width);
      if (auto sp = ch.as<Element::Spacer>()) {
        if (sp->width) {
          kind[i] = Kind::FixedSpacer;
          spacers += size[i].first;
        } else {
          kind[i] = Kind::Flexible;
          W += static_cast<float>(sp->flex);
        }
      } else {
        kind[i] = Kind::Listed;
        listed.push_back(size[i].first);
        listed_elements.push_back(&ch);
      }
    }
    float inner = std::max(rect.width - 2 * p, 0.0f);
    float spacing_total = n ? s * static_cast<float>(n - 1) : 0.0f;
    const RowPlacing placing =
        row_placing(row, canvas, listed_elements, listed, inner - spacing_total - spacers);
    if (placing.one_per_line) return one_per_line(row, rect, index);
    const std::vector<float>& given = placing.given;
    float used = spacers;
    for (float v : given) used += v;
    float unit = 0, x;
    if (W > 0) {
      unit = std::max(inner - used - spacing_total, 0.0f) / W;
      x = rect.x + p;
    } else if (row.align_end) {
      x = rect.x + rect.width - (spacing_total + used) - p;
    } else {
      x = rect.x + (rect.width - used - spacing_total) / 2;
    }
    float inner_h = rect.height - 2 * p;
    std::size_t listed_at = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& ch = row.children[i];
      float w;
      float h = size[i].second, y;
      if (kind[i] == Kind::Flexible) {
        const auto* x = ch.as<Element::Expanded>();
        const std::uint32_t wt = x ? x->flex : ch.as<Element::Spacer>()->flex;
        w = static_cast<float>(wt) * unit;
        if (x) h = measure_element(ch, canvas, w).second;
      } else if (kind[i] == Kind::FixedSpacer) {
        w = size[i].first;
      } else {
        w = given[listed_at++];
        // Narrowed to its share, a child is as tall as it is at that width.
        if (w < size[i].first) h = measure_element(ch, canvas, w).second;
      }
      if (row.stretch && !ch.as<Element::Spacer>()) {
        h = inner_h;
        y = rect.y + p;
      } else {
        y = row.align_top ? rect.y + p : rect.y + p + (inner_h - h) / 2;
      }
      index = walk(&ch, Rect{x, y, w, h}, index);
      x += w + s;
    }
    return index;
  }

  std::uint64_t stack(const Element::Stack& stk, Rect rect, std::uint64_t index) {
    for (const auto& slot : stk.children) {
      Rect r;
      if (slot.frame) {
        r = Rect{rect.x + slot.frame->x, rect.y + slot.frame->y, slot.frame->width,
                 slot.frame->height};
      } else {
        const float m = slot.margin;
        auto [w, h] = measure_element(*slot.child, canvas, std::max(rect.width - 2 * m, 0.0f));
        auto place = [&](SlotAlign a, float origin, float extent, float& size) {
          switch (a) {
            case SlotAlign::Center:
              return origin + (extent - size) / 2;
            case SlotAlign::End:
              return origin + extent - size - m;
            case SlotAlign::Stretch:
              size = std::max(extent - 2 * m, 0.0f);
              return origin + m;
            default:
              return origin + m;
          }
        };
        float x = place(slot.halign, rect.x, rect.width, w);
        float y = place(slot.valign, rect.y, rect.height, h);
        r = Rect{x + slot.offset_x, y + slot.offset_y, w, h};
      }
      if (!slot.clip) {
        index = walk(&*slot.child, r, index);
        continue;
      }
      // The slot clip narrows the clip in force; it never widens it.
      auto saved = canvas.clip_rects();
      Rect c{rect.x + slot.clip->x, rect.y + slot.clip->y, slot.clip->width, slot.clip->height};
      auto rects = intersect_clip_rects(saved, c);
      // Nothing visible: a zero-sized clip lets nothing through while the walk still numbers
      // the slot's widgets.
      if (rects.empty()) rects.push_back(Rect{0, 0, 0, 0});
      canvas.set_clip_rects(std::move(rects));
      index = walk(&*slot.child, r, index);
      if (saved.empty())
        canvas.clear_clip();
      else
        canvas.set_clip_rects(std::move(saved));
    }
    return index;
  }

  // The one text a cell shows and its width there: through containers (inside their padding),
  // gesture areas and expanded wrappers; none for a cell of any other shape.
  std::optional<std::pair<const Element::Text*, float>> lone_text(const Element* e,
                                                                  float width) const {
    for (;;) {
      if (const auto* t = e->as<Element::Text>()) return std::pair{t, width};
      if (const auto* x = e->as<Element::Expanded>()) {
        e = &*x->child;
      } else if (const auto* g = e->as<Element::GestureArea>()) {
        e = &*g->child;
      } else if (const auto* c = e->as<Element::Container>()) {
        width = container_inner(*c, container_box(*c, Rect{0, 0, width, 0})).width;
        e = &*c->child;
      } else {
        return std::nullopt;
      }
    }
  }

  // The size the texts of a grid's cells share: the largest at which each fits its cell.
  std::optional<float> shared_text_size(const Element::WrapGrid& g, float cell_width) const {
    std::optional<float> shared;
    for (const auto& cell : g.children)
      if (const auto text = lone_text(&cell, cell_width)) {
        const float size = text_element_size(*text->first, canvas, text->second);
        shared = std::min(shared.value_or(size), size);
      }
    return shared;
  }

  std::uint64_t wrap_grid(const Element::WrapGrid& g, Rect rect, std::uint64_t index) {
    const auto grid = wrap_grid_columns(g, canvas, rect.width);
    const std::uint64_t t = grid.columns;
    if (t == 0 || g.children.empty()) return index;
    const float gap = grid.gap, r = grid.row_gap, p = grid.padding, cw = grid.cell_width;
    const auto outer_text_size = text_size;
    if (g.one_text_size) text_size = shared_text_size(g, cw);
    float y = rect.y + p;
    for (std::size_t i = 0; i < g.children.size(); i += t) {
      std::size_t end = std::min<std::size_t>(i + t, g.children.size());
      float rh = 0;
      for (std::size_t j = i; j < end; ++j)
        rh = std::max(rh, measure_element(g.children[j], canvas, cw).second);
      float shift = 0;
      if (g.center_last_row && end == g.children.size() && end - i < t)
        shift = (cw + gap) * static_cast<float>(t - (end - i)) / 2;
      for (std::size_t j = i; j < end; ++j) {
        float x = rect.x + p + static_cast<float>(j - i) * (cw + gap) + shift;
        index = walk(&g.children[j], Rect{x, y, cw, rh}, index);
      }
      y += rh + r;
    }
    text_size = outer_text_size;
    return index;
  }

  std::uint64_t pager(const Element::Pager& pg, Rect rect, std::uint64_t index) {
    float cw = std::max(pg.page_width * rect.width, 1.0f);
    for (std::size_t i = 0; i < pg.children.size(); ++i) {
      float x = rect.x + (rect.width - cw) / 2 + pg.offset + static_cast<float>(i) * (cw + pg.gap);
      index = walk(&pg.children[i], Rect{x, rect.y, cw, rect.height}, index);
    }
    return index;
  }

  std::uint64_t scroll(const Element::Scroll& sc, Rect rect, std::uint64_t index) {
    const bool horizontal = sc.axis == ScrollAxis::Horizontal || sc.axis == ScrollAxis::Both;
    const bool vertical = sc.axis != ScrollAxis::Horizontal;
    auto stored =
        st.scroll_offsets.count(index) ? st.scroll_offsets[index] : std::pair<float, float>{0, 0};
    auto [cw, ch] = measure_element(*sc.child, canvas, horizontal ? kInf : rect.width);
    // A child that takes all the width it is offered has no natural width of its own.
    if (!std::isfinite(cw)) cw = rect.width;
    if (!std::isfinite(ch)) ch = rect.height;
    std::pair<float, float> off{0, 0};
    if (horizontal)
      off.first = std::min(std::max(stored.first, 0.0f), std::max(cw - rect.width, 0.0f));
    if (vertical)
      off.second = std::min(std::max(stored.second, 0.0f), std::max(ch - rect.height, 0.0f));
    if (off != stored || st.scroll_offsets.count(index)) st.scroll_offsets[index] = off;
    const std::uint32_t lw = layer_side(rect.width), lh = layer_side(rect.height);
    auto& entry = st.scroll_layers[index];
    if (!entry.canvas || entry.width != lw || entry.height != lh ||
        entry.canvas->kind() != canvas.kind()) {
      entry.canvas = canvas.new_layer(lw, lh);
      entry.width = lw;
      entry.height = lh;
    }
    Canvas& layer = *entry.canvas;
    layer.set_opacity(canvas.opacity());
    Rect child{-off.first, -off.second, horizontal ? std::max(cw, rect.width) : rect.width,
               vertical ? std::max(ch, rect.height) : rect.height};
    const std::size_t first_region = st.hit_regions.size();
    const std::size_t first_scroll = st.scroll_regions.size();
    const std::size_t first_hidden = st.hidden_regions.size();
    const std::size_t first_item = st.accessible_nodes.size();
    // The layer lands on whole pixels. What a partial frame repaints of the kept layer, and
    // where the regions drawn in it are recorded, is counted from that same origin, so that
    // the pixels cleared in the layer are the ones its blit shows (at a fractional position
    // the two would be a pixel apart and leave the old content's last row behind).
    const std::int32_t ox = saturate_floor<std::int32_t>(rect.x);
    const std::int32_t oy = saturate_floor<std::int32_t>(rect.y);
    const Rect landed{static_cast<float>(ox), static_cast<float>(oy), rect.width, rect.height};
    // A partial frame repaints only the damaged parts of the kept layer; the blit below is
    // clipped to them as well.
    Walker inner{layer, st, into_layer(visible, landed, 0, 0), text_size};
    if (inner.visible)
      layer.clear_rects(*inner.visible);
    else
      clear_layer(layer);
    auto next = inner.walk(&*sc.child, child, index + 1);
    std::vector<ListRow> rows;
    for (std::size_t i = first_region; i < st.hit_regions.size(); ++i) {
      const auto& r = st.hit_regions[i];
      if (std::holds_alternative<Interaction::ListItem>(r.interaction.kind))
        rows.push_back({r.widget_index, r.rect.y + off.second, r.rect.height});
    }
    st.list_rows[index] = std::move(rows);
    rehome(st, first_region, first_scroll, first_hidden, first_item, landed.x, landed.y, rect);
    st.scroll_regions.push_back(ScrollRegion{rect, index, sc.axis});
    canvas.blit_layer(layer, ox, oy, 0);
    return next;
  }

  std::uint64_t layer(const Element::Layer& ly, Rect rect, std::uint64_t index) {
    auto [cw, ch] = measure_element(*ly.child, canvas, rect.width);
    if (!std::isfinite(ch)) ch = rect.height;
    const std::uint32_t lw = layer_side(rect.width), lh = layer_side(rect.height);
    auto layer = canvas.new_layer(lw, lh);
    if (ly.logical_size)
      layer->set_viewport_override(std::make_pair(static_cast<float>(lw), static_cast<float>(lh)));
    clear_layer(*layer);
    const std::size_t first_region = st.hit_regions.size();
    const std::size_t first_scroll = st.scroll_regions.size();
    const std::size_t first_hidden = st.hidden_regions.size();
    const std::size_t first_item = st.accessible_nodes.size();
    // Counted from the whole pixel the layer lands on, as a scroll's layer is.
    const std::int32_t ox = saturate_floor<std::int32_t>(rect.x);
    const std::int32_t oy = saturate_floor<std::int32_t>(rect.y);
    const Rect landed{static_cast<float>(ox), static_cast<float>(oy), rect.width, rect.height};
    Walker inner{*layer, st, into_layer(visible, landed, 0, 0), text_size};
    auto next = inner.walk(&*ly.child, Rect{0, 0, rect.width, std::max(ch, rect.height)}, index);
    rehome(st, first_region, first_scroll, first_hidden, first_item, landed.x, landed.y, rect);
    canvas.blit_layer(*layer, ox, oy, ly.fade);
    return next;
  }

  std::uint64_t gesture(const Element::GestureArea& g, Rect rect, std::uint64_t index) {
    if (g.message || g.second_message || g.third_message || g.fourth_message || g.always) {
      HitRegion r;
      // Built here rather than through a copy of the element, which would copy its subtree.
      r.interaction.kind =
          Interaction::Press{g.message, g.second_message, g.third_message, g.fourth_message, false};
      r.rect = rect;
      r.hit_rect = rect;
      r.id = g.id;
      r.accessible_name = g.label;
      r.focusable = false;
      r.cursor = g.cursor == kDefaultCursor ? cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_POINTER)
                                            : g.cursor;
      r.widget_index = index;
      r.disabled = st.disabled_depth > 0;
      st.hit_regions.push_back(std::move(r));
    }
    return walk(&*g.child, rect, index + 1);
  }

  std::uint64_t anchored(const Element::Anchored& a, Rect rect, std::uint64_t index) {
    for (const auto& r : st.anchor_regions) {
      if (r.id && *r.id == a.anchor) {
        auto [w, h] = measure_element(*a.child, canvas, rect.width);
        return walk(&*a.child, Rect{r.rect.x, r.rect.y + r.rect.height + a.offset, w, h}, index);
      }
    }
    return walk(&*a.child, rect, index);
  }

  // How the widget at `index` draws: focused, hovered, pressed, and its caret and selection.
  WidgetFlags flags_of(const Element& e, std::uint64_t index) const {
    WidgetFlags fl;
    fl.focused = st.focused == index && leaf_takes_focus(e);
    fl.hovered = st.hovered == index;
    fl.pressed = st.pressed == index;
    auto ci = st.carets.find(index);
    fl.caret = ci != st.carets.end() ? ci->second : 0;
    auto ai = st.anchors.find(index);
    fl.anchor = ai != st.anchors.end() ? ai->second : fl.caret;
    fl.text_size = text_size;
    return fl;
  }

  std::uint64_t leaf(const Element& e, Rect rect, std::uint64_t index) {
    const WidgetFlags fl = flags_of(e, index);
    bool draw = shows(rect, leaf_reach(e));
    // Text may overflow its box; a repaint that touches only the overflow still redraws it.
    if (!draw)
      if (const auto* t = e.as<Element::Text>())
        draw = shows(text_element_ink(*t, canvas, rect, text_size));
    if (auto rt = e.as<Element::RichText>()) {
      const RichTextBox box = lay_out_rich_text(*rt, canvas, rect.width);
      if (draw) draw_rich_text(box, *rt, canvas, rect);
      return index + rich_links(box, *rt, rect, index);
    }
    if (draw) draw_widget(e, canvas, rect, fl);
    if (auto node = leaf_accessible_node(e, rect, st.disabled_depth > 0))
      st.accessible_nodes.push_back(std::move(*node));
    else
      hit_region(e, rect, index);
    return index + 1;
  }

  // Records the hit region of a widget that takes input (none for one that does not).
  void hit_region(const Element& e, Rect rect, std::uint64_t index) {
    HitRegion r;
    const auto target = leaf_hit_target(e, r);
    if (!target) return;
    if (target->masked) st.masked_fields.insert(index);
    r.interaction = interaction_for(e);
    // Input maps the pointer onto the track the drawing made, whose ends follow the knob's
    // drawn size.
    if (auto* slider = std::get_if<Interaction::Slider>(&r.interaction.kind);
        slider && e.as<Element::Slider>())
      slider->thumb = slider_knob_size(canvas);
    const float m = target->margin;
    const bool disabled = st.disabled_depth > 0;
    r.rect = rect;
    r.widget_index = index;
    r.hit_rect = Rect{rect.x - m, rect.y - m, rect.width + 2 * m, rect.height + 2 * m};
    r.focusable = target->can_focus && !disabled;
    r.disabled = disabled;
    r.cursor = target->cursor;
    st.hit_regions.push_back(std::move(r));
  }

  // Records the link segments of a rich text; returns how many indexes they take (at least 1).
  std::uint64_t rich_links(const RichTextBox& box, const Element::RichText& rt, Rect rect,
                           std::uint64_t index) {
    const float fs = box.size;
    const auto& font = box.font;
    const auto& m = box.metrics;
    const auto& lines = box.lines;
    std::uint64_t count = 0;
    bool recording = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      float top = rect.y + m.line_height * static_cast<float>(i);
      for (const auto& link : rt.links) {
        auto part = rich_text_slice(lines[i], link.start, link.end);
        if (!part) continue;
        if (recording && !link.message) recording = false;
        if (recording) {
          float x = rect.x + canvas.measure_text_with_font(
                                 std::string_view(lines[i].text).substr(0, part->first), font, fs);
          float w = canvas.measure_text_with_font(part->second, font, fs);
          Rect r{x, top, w, std::max(m.line_height, m.ascent)};
          HitRegion h;
          h.interaction.kind = Interaction::Press{link.message, {}, {}, {}, false};
          h.rect = r;
          h.hit_rect = r;
          h.widget_index = index + count;
          h.cursor = cursor_index(WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_POINTER);
          h.disabled = st.disabled_depth > 0;
          st.hit_regions.push_back(std::move(h));
        }
        ++count;
      }
    }
    return std::max<std::uint64_t>(count, 1);
  }
};

}  // namespace

std::string list_item_name(const Element::ListItem& item) {
  std::string name = item.label ? *item.label : item.title;
  for (const auto& part : {item.detail, item.subtitle})
    if (part && !part->empty()) name += (name.empty() ? "" : ", ") + *part;
  return name;
}

std::uint32_t layer_side(float extent) {
  if (!std::isfinite(extent)) return 1;
  return std::clamp<std::uint32_t>(saturate_ceil<std::uint32_t>(extent), 1, kMaxLayerSide);
}

std::uint64_t draw_layout(const Element& element, Canvas& canvas, Rect rect, DrawState& state,
                          std::uint64_t index) {
  Walker w{canvas, state, state.repaint};
  return w.walk(&element, rect, index);
}

}  // namespace fenra
