/*
 * Records where a view's drawing lands without filling any pixel. draw_recorded walks the laid-out
 * tree through an InkCanvas, a Canvas whose drawing calls only append shapes and texts to a shared
 * Recorder. Text measuring and font choice are passed to a one-pixel software canvas that is kept
 * in step with the walk's scale, opacity, density and viewport. Each layer the walk opens becomes
 * another InkCanvas with its own entry in Recorder::canvases, and blit_layer links it to its
 * parent. After the walk, draw_recorded sums each canvas's blit offsets along its parent chain and
 * moves every recorded rectangle into window coordinates.
 */
#include "support/ink_record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "canvas/canvas.h"
#include "layout/layout.h"
#include "software_render/software_canvas.h"
#include "text/canvas_text.h"
#include "text/shaping.h"
#include "text/system_fonts.h"
#include "theme/fonts.h"

namespace talvio::test {
namespace {

using fenra::Canvas;
using fenra::Color;
using fenra::CornerRadii;
using fenra::Element;
using fenra::Rect;

// Half the vertical extent given to a layer's area, standing for no limit: the area runs from
// -kOpen to +kOpen.
constexpr float kOpen = 1e7f;
// A pixel a glyph covers at least half: its ink. The fainter antialiased fringe around it is not.
constexpr std::uint8_t kInk = 128;

// Overlap of two rectangles, or none when they only touch or miss: {0,0,10,10} and {10,0,5,5} give
// l = r = 10, so none.
std::optional<Rect> intersect(Rect a, Rect b) {
  const float l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  const float r = std::min(a.x + a.width, b.x + b.width);
  const float btm = std::min(a.y + a.height, b.y + b.height);
  if (l >= r || t >= btm) return std::nullopt;
  return Rect{l, t, r - l, btm - t};
}

// Grows `into` to the bounding box of itself and `r`; an empty `into` simply becomes `r`.
void unite(std::optional<Rect>& into, Rect r) {
  if (!into) {
    into = r;
    return;
  }
  const float l = std::min(into->x, r.x), t = std::min(into->y, r.y);
  const float rr = std::max(into->x + into->width, r.x + r.width);
  const float b = std::max(into->y + into->height, r.y + r.height);
  into = Rect{l, t, rr - l, b - t};
}

// What of `r` the clip lets through, as one box; none when nothing.
std::optional<Rect> through_clip(Rect r, const std::vector<Rect>& clip) {
  // No clip rectangles means no clip. With several, the parts that pass are merged into one
  // bounding box, so a gap between two clip rectangles counts as passed when both catch part of
  // `r`.
  if (clip.empty()) return r;
  std::optional<Rect> out;
  for (const auto& c : clip)
    if (auto part = intersect(r, c)) unite(out, *part);
  return out;
}

// The covered pixels of one glyph bitmap: left, top, right, bottom (inclusive), relative to the
// bitmap's top-left corner; none when it covers nothing.
struct Covered {
  // Signed, so the box can be moved into the pen's frame, where left and top are often negative.
  std::int64_t left, top, right, bottom;
};

class Recorder;

// A canvas of a window's or layer's size that keeps a record of what is drawn on it: a software
// canvas of one pixel underneath measures and picks the fonts, sized as this one is, while the
// clip is kept here and no pixel is filled.
class InkCanvas final : public Canvas {
 public:
  // `inner` must be non-null. Its scale, opacity, density and viewport are copied so that both
  // canvases start in step, and `id` is this canvas's index in rec.canvases.
  InkCanvas(std::unique_ptr<Canvas> inner, Recorder& rec, std::size_t id, std::uint32_t width,
            std::uint32_t height)
      : Canvas(width, height), inner_(std::move(inner)), rec_(rec), id_(id) {
    set_scale(inner_->scale());
    set_opacity(inner_->opacity());
    set_density(inner_->density());
    set_viewport_override(inner_->viewport_override());
  }

  std::size_t id() const { return id_; }

  // Reports itself as a software canvas, so callers that branch on the kind treat it as the
  // software renderer.
  fenra::CanvasKind kind() const override { return fenra::CanvasKind::Software; }
  const char* kind_name() const override { return "SoftwareCanvas"; }
  // The clip is kept here only; shape() and draw_text_with_font() cut what they record with it.
  void set_clip_rects(std::vector<Rect> rects) override { clip_ = std::move(rects); }
  std::vector<Rect> clip_rects() const override { return clip_; }
  void clear_clip() override { clip_.clear(); }
  // Clears draw no shape and are not recorded.
  void clear(Color) override {}
  void clear_rects(std::span<const Rect>) override {}
  void fill_rounded_rect(Rect rect, Color color, CornerRadii radii) override;
  void stroke_rounded_rect(Rect rect, Color color, CornerRadii radii, float width) override;
  void draw_line(Color color, float x1, float y1, float x2, float y2, float width) override;
  void draw_image_data(std::span<const std::uint8_t> bytes, std::uint32_t width,
                       std::uint32_t height, Rect rect, float opacity) override;
  void draw_text_with_font(std::string_view text, Color color,
                           const std::optional<fenra::FontHandle>& font, float x, float y,
                           float size) override;
  float measure_text_with_font(std::string_view text, const std::optional<fenra::FontHandle>& font,
                               float size) override {
    // Measuring with the walk's current scale keeps measured widths equal to those of the text as
    // drawn.
    sync();
    return inner_->measure_text_with_font(text, font, size);
  }
  std::vector<float> caret_stops_with_font(std::string_view text,
                                           const std::optional<fenra::FontHandle>& font,
                                           float size) override {
    sync();
    return inner_->caret_stops_with_font(text, font, size);
  }
  void set_theme_fonts(std::shared_ptr<const fenra::FontSet> fonts) override {
    inner_->set_theme_fonts(std::move(fonts));
  }
  fenra::FontHandle font_for_family(std::string_view family, std::uint16_t weight,
                                    fenra::FontStyle style) override {
    return inner_->font_for_family(family, weight, style);
  }
  fenra::GlyphMetrics glyph_metrics(char32_t ch, float size) override {
    sync();
    return inner_->glyph_metrics(ch, size);
  }
  std::unique_ptr<Canvas> new_layer(std::uint32_t width, std::uint32_t height) override;
  void blit_layer(const Canvas& layer, std::int32_t x, std::int32_t y, float fade) override;
  // Only this canvas's recorded size changes; the one-pixel canvas underneath stays as it is.
  void resize(std::uint32_t width, std::uint32_t height) override {
    width_ = width;
    height_ = height;
  }

 private:
  // The walk sets scale, opacity and viewport on this canvas; the one underneath measures with
  // them.
  void sync() {
    inner_->set_scale(scale());
    inner_->set_opacity(opacity());
    inner_->set_density(density());
    inner_->set_viewport_override(viewport());
  }
  void shape(Rect area, Color color, bool image = false);

  std::unique_ptr<Canvas> inner_;
  Recorder& rec_;
  std::size_t id_;
  std::vector<Rect> clip_;
};

// One canvas of the walk, indexed by its id: 0 is the window, and later ids are layers in the
// order new_layer() made them.
struct CanvasEntry {
  std::optional<std::size_t> parent;
  float dx = 0, dy = 0;  // where it was blitted on its parent
  std::uint32_t width = 0, height = 0;
  std::size_t owner = 0;  // the element last placed on it
};

class Recorder {
 public:
  InkRecord record;
  std::vector<CanvasEntry> canvases;

  // Ids are handed out in creation order, so a layer's id exceeds that of the canvas it was made
  // from.
  std::size_t add_canvas(std::uint32_t w, std::uint32_t h) {
    canvases.push_back(CanvasEntry{std::nullopt, 0, 0, w, h, 0});
    return canvases.size() - 1;
  }

  // Called by the walk for each element it places; a canvas that is not an InkCanvas counts as the
  // window. The element becomes the owner of whatever is drawn on that canvas next, until another
  // element is placed there.
  void placed(const Element& e, Rect r, const Canvas& c) {
    const auto* ink = dynamic_cast<const InkCanvas*>(&c);
    const std::size_t id = ink ? ink->id() : 0;
    record.placed.push_back(Placed{&e, r, id});
    canvases[id].owner = record.placed.size() - 1;
  }

  // Box of the pixels one glyph covers at least kInk, relative to the pen on the baseline. It is
  // cached per font, exact pixel size and glyph, and a glyph with no ink is cached as none too, so
  // each is rasterised once. The returned pointer stays valid because std::map nodes do not move
  // on insertion.
  const Covered* covered(const fenra::FontHandle& font, float px, std::uint32_t glyph) {
    const auto key = std::make_tuple(font.get(), std::bit_cast<std::uint32_t>(px), glyph);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second ? &*it->second : nullptr;
    const fenra::RasterGlyph g = font->rasterize(glyph, px);
    std::optional<Covered> c;
    for (std::uint32_t j = 0; j < g.height; ++j)
      for (std::uint32_t i = 0; i < g.width; ++i) {
        if (g.coverage[std::size_t{j} * g.width + i] < kInk) continue;
        if (!c) c = Covered{i, j, i, j};
        c->left = std::min<std::int64_t>(c->left, i);
        c->right = std::max<std::int64_t>(c->right, i);
        c->top = std::min<std::int64_t>(c->top, j);
        c->bottom = std::max<std::int64_t>(c->bottom, j);
      }
    // Where the bitmap's top-left corner lies relative to the pen: the rasteriser's bounds.
    if (c) {
      c->left += g.xmin;
      c->right += g.xmin;
      // Bitmap row j lies ymin + height - 1 - j rows above the baseline: with ymin 0 and height
      // 10, row 0 gets top -9, nine rows above the pen's row.
      c->top -= static_cast<std::int64_t>(g.ymin) + static_cast<std::int64_t>(g.height) - 1;
      c->bottom -= static_cast<std::int64_t>(g.ymin) + static_cast<std::int64_t>(g.height) - 1;
    }
    auto& slot = glyphs_[key];
    slot = c;
    return slot ? &*slot : nullptr;
  }

  // Shared by shapes and texts on every canvas, so `order` compares any two drawings in the
  // record.
  std::size_t next_order() { return order_++; }

 private:
  std::map<std::tuple<const fenra::RasterFont*, std::uint32_t, std::uint32_t>,
           std::optional<Covered>>
      glyphs_;
  std::size_t order_ = 0;
};

// Records nothing for fully transparent paint (a NaN alpha fails the test too) or when the clip
// hides all of `area`. The owner is the element last placed on this canvas.
void InkCanvas::shape(Rect area, Color color, bool image) {
  if (!(color.a * opacity() > 0)) return;
  if (auto seen = through_clip(area, clip_))
    rec_.record.shapes.push_back(DrawnShape{Rect{seen->x, seen->y, seen->width, seen->height},
                                            rec_.canvases[id_].owner, rec_.next_order(), image});
}

void InkCanvas::fill_rounded_rect(Rect rect, Color color, CornerRadii) {
  shape(rect, color);
}

void InkCanvas::stroke_rounded_rect(Rect rect, Color color, CornerRadii, float width) {
  const float h = width / 2;
  // The outline is centred on the edge: a 100-wide rect stroked 2 wide records x - 1 and width
  // 102.
  shape(Rect{rect.x - h, rect.y - h, rect.width + width, rect.height + width}, color);
}

void InkCanvas::draw_line(Color color, float x1, float y1, float x2, float y2, float width) {
  const float h = width / 2;
  // The line's bounding box widened by half the width on each side: (0,0) to (10,0) at width 2
  // gives {-1, -1, 12, 2}.
  shape(Rect{std::min(x1, x2) - h, std::min(y1, y2) - h, std::abs(x2 - x1) + width,
             std::abs(y2 - y1) + width},
        color);
}

void InkCanvas::draw_image_data(std::span<const std::uint8_t>, std::uint32_t, std::uint32_t,
                                Rect rect, float opacity) {
  // The image's opacity is used as the paint's alpha, so an invisible image is skipped like
  // invisible paint.
  shape(rect, Color{0, 0, 0, opacity}, true);
}

void InkCanvas::draw_text_with_font(std::string_view text, Color color,
                                    const std::optional<fenra::FontHandle>& font, float x, float y,
                                    float size) {
  // The fonts the software canvas draws with: the primary one, or the family's own file.
  const fenra::FontRef primary = fenra::primary_font();
  // Any font other than the primary one is wrapped with its own bytes and face index so that
  // shaping uses that font.
  fenra::FontRef base = primary;
  if (font && *font && font->get() != primary.font.get())
    base = fenra::FontRef{*font, (*font)->bytes(), (*font)->face_index()};
  // Glyphs are shaped and rasterised in buffer pixels: size 14 at scale 2 gives px 28.
  const float px = scale() * size;

  // Bounding box of the ink of the run's glyphs from index `from` on, each cut by `clip`. The pen
  // starts at x and moves by every glyph's advance, skipped glyphs included, so later glyphs keep
  // their place.
  auto ink_of = [&](const fenra::ShapedRun& run, std::size_t from, const std::vector<Rect>& clip) {
    std::optional<Rect> ink;
    float pen = x;
    for (std::size_t i = 0; i < run->size(); ++i) {
      const auto& g = (*run)[i];
      if (i >= from && g.font) {
        if (const Covered* c = rec_.covered(g.font, px, g.glyph_id)) {
          // The glyph origin is snapped to whole pixels, and the y offset is subtracted so a
          // positive offset raises the glyph. With pen 10.4 and covered columns 1 to 5, the ink
          // spans x 11 to 15, width 5.
          const auto col = static_cast<std::int64_t>(std::round(pen + g.x_offset));
          const auto row = static_cast<std::int64_t>(std::round(y - g.y_offset));
          const Rect glyph{static_cast<float>(col + c->left), static_cast<float>(row + c->top),
                           static_cast<float>(c->right - c->left + 1),
                           static_cast<float>(c->bottom - c->top + 1)};
          if (auto seen = through_clip(glyph, clip)) unite(ink, *seen);
        }
      }
      pen += g.x_advance;
    }
    return ink;
  };

  DrawnText drawn;
  drawn.text = std::string(text);
  drawn.size = size;
  // Recorded even when the text is empty or invisible, with no ink and a zero line, so every text
  // call appears in the record.
  drawn.owner = rec_.canvases[id_].owner;
  drawn.order = rec_.next_order();
  if (!text.empty() && color.a * opacity() > 0) {
    const auto run = fenra::shape_with_fallback(text, base, base, px);
    drawn.ink = ink_of(run, 0, clip_);
    drawn.whole_ink = ink_of(run, 0, {});
    // For a text ending in "...", the stem before the dots is shaped on its own, and its glyph
    // count is taken as the index where the dots start: "Hello..." with five stem glyphs reads the
    // dots from glyph 5. The index is clamped to the run's last glyph.
    if (text.size() >= 3 && text.substr(text.size() - 3) == "...") {
      const auto stem = text.substr(0, text.size() - 3);
      const std::size_t before =
          stem.empty() ? 0 : fenra::shape_with_fallback(stem, base, base, px)->size();
      drawn.dots = ink_of(run, std::min(before, run->empty() ? 0 : run->size() - 1), clip_);
    }
    float advance = 0;
    for (const auto& g : *run) advance += g.x_advance;
    // Used when the font has no line metrics or no units per em: at px 20 this gives ascent 16 and
    // descent 4.
    float ascent = 0.8f * px, descent = 0.2f * px;
    if (const auto lm = base.font->line_metrics(); lm && base.font->units_per_em() > 0) {
      // Font units scaled to pixels: an ascent of 800 units at 1000 per em and px 20 gives 16.
      // Descent is negated, so a descent stored as a negative number becomes a positive height.
      const float k = px / static_cast<float>(base.font->units_per_em());
      ascent = lm->ascent * k;
      descent = -lm->descent * k;
    }
    drawn.line = Rect{x, y - ascent, advance, ascent + descent};
  }
  rec_.record.texts.push_back(std::move(drawn));
}

std::unique_ptr<Canvas> InkCanvas::new_layer(std::uint32_t width, std::uint32_t height) {
  sync();
  // The software layer takes this canvas's viewport, scale and fonts, as a full-size one would.
  auto layer = inner_->new_layer(1, 1);
  const std::size_t id = rec_.add_canvas(width, height);
  return std::make_unique<InkCanvas>(std::move(layer), rec_, id, width, height);
}

void InkCanvas::blit_layer(const Canvas& layer, std::int32_t x, std::int32_t y, float) {
  // Only records where the layer was put, and the fade is ignored. The layer must be an InkCanvas,
  // since a reference dynamic_cast throws std::bad_cast otherwise.
  const auto& ink = dynamic_cast<const InkCanvas&>(layer);
  auto& entry = rec_.canvases[ink.id()];
  entry.parent = id_;
  entry.dx = static_cast<float>(x);
  entry.dy = static_cast<float>(y);
}

void shift(Rect& r, std::pair<float, float> by) {
  r.x += by.first;
  r.y += by.second;
}

}  // namespace

InkRecord draw_recorded(const Element& tree, std::uint32_t width, std::uint32_t height,
                        std::uint32_t scale) {
  Recorder rec;
  // Everything runs in buffer pixels: 400 x 300 at scale 2 is an 800 x 600 canvas. The window
  // canvas is the first one added, so its id is 0.
  const std::uint32_t W = width * scale, H = height * scale;
  InkCanvas canvas(std::make_unique<fenra::SoftwareCanvas>(1, 1), rec, rec.add_canvas(W, H), W, H);
  canvas.set_scale(static_cast<float>(scale));
  if (auto fonts = fenra::theme_fonts()) canvas.set_theme_fonts(std::move(fonts));
  fenra::DrawState st;
  // The walk reports each placed element with the canvas it is drawn on, which sets the owner of
  // later drawing on that canvas.
  st.placed = [&](const Element& e, Rect r, const Canvas& c) { rec.placed(e, r, c); };
  fenra::draw_layout(tree, canvas, Rect{0, 0, static_cast<float>(W), static_cast<float>(H)}, st, 0);

  // Each canvas's place in the window, and where its drawing may go.
  const std::size_t n = rec.canvases.size();
  std::vector<std::pair<float, float>> offset(n, {0.0f, 0.0f});
  rec.record.canvases.resize(n);
  rec.record.canvases[0].area = Rect{0, 0, static_cast<float>(W), static_cast<float>(H)};
  // Canvases are handled in id order, so a parent's area is ready before its layers' areas. A
  // layer's offset is the sum of blit offsets up its parent chain, stopping at the window or at a
  // layer never blitted: layer 2 at (0,50) on layer 1 at (10,20) gives (10,70).
  for (std::size_t i = 1; i < n; ++i) {
    float dx = 0, dy = 0;
    for (std::optional<std::size_t> c = i; c && *c != 0; c = rec.canvases[*c].parent) {
      dx += rec.canvases[*c].dx;
      dy += rec.canvases[*c].dy;
    }
    offset[i] = {dx, dy};
    // The area has no vertical limit, and its horizontal span is cut to that of its parent's area.
    // A parent not yet handled, or no parent, falls back to the window.
    Rect area{dx, -kOpen, static_cast<float>(rec.canvases[i].width), 2 * kOpen};
    const auto parent = rec.canvases[i].parent.value_or(0);
    const Rect outer = rec.record.canvases[parent < i ? parent : 0].area;
    area.x = std::max(area.x, outer.x);
    // The width is clamped at zero when the layer lies wholly outside its parent horizontally.
    area.width = std::max(std::min(dx + area.width, outer.x + outer.width) - area.x, 0.0f);
    rec.record.canvases[i].area = area;
  }
  // Placed rectangles take their own canvas's offset, while texts and shapes take the offset of
  // their owning element's canvas.
  for (auto& p : rec.record.placed) shift(p.rect, offset[p.canvas]);
  for (auto& t : rec.record.texts) {
    const auto by = offset[rec.record.placed[t.owner].canvas];
    if (t.ink) shift(*t.ink, by);
    if (t.dots) shift(*t.dots, by);
    if (t.whole_ink) shift(*t.whole_ink, by);
    shift(t.line, by);
  }
  for (auto& s : rec.record.shapes) shift(s.area, offset[rec.record.placed[s.owner].canvas]);
  // Hit regions are taken as the walk recorded them, without shifting.
  rec.record.hit_regions = std::move(st.hit_regions);
  return std::move(rec.record);
}

}  // namespace talvio::test
