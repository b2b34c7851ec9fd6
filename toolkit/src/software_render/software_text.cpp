/*
 * Rasterises, caches and blends text for the software canvas, and picks its fonts. The canvas's
 * text state is created on first use. It holds a primary font, optional theme fonts and a glyph
 * cache keyed by font pointer, pixel size and glyph id. Drawing, measuring and caret stops all
 * shape through shape_with_fallback with the same base font, so their widths agree. Drawing
 * rasterises every glyph into the cache before blending any, because an insertion can evict
 * entries that earlier references point to.
 */
#include "software_render/software_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "software_render/software_canvas.h"
#include "text/caret_stops.h"
#include "util/saturate.h"

namespace fenra {

// ---- glyph cache

bool GlyphKey::operator==(const GlyphKey& o) const {
  // The size is compared by bit pattern, as the hash does, so equal keys always hash equally; 0.0
  // and -0.0 count as different sizes.
  return font == o.font && std::bit_cast<std::uint32_t>(px) == std::bit_cast<std::uint32_t>(o.px) &&
         glyph == o.glyph;
}

std::size_t GlyphKeyHash::operator()(const GlyphKey& k) const {
  std::size_t h = std::hash<const void*>()(k.font);
  h ^= (static_cast<std::size_t>(std::bit_cast<std::uint32_t>(k.px)) << 16) ^ k.glyph;
  return h * 0x9e3779b97f4a7c15ULL;
}

std::size_t glyph_entry_bytes(const RasterGlyph& glyph) {
  // Capacity rather than size is counted, plus a fixed 32 per entry: a glyph whose coverage holds
  // 120 bytes costs the two struct sizes plus 152.
  return sizeof(GlyphKey) + sizeof(RasterGlyph) + glyph.coverage.capacity() + 32;
}

const RasterGlyph& GlyphCache::get(const FontHandle& font, float px, std::uint32_t glyph) {
  // The glyph id is narrowed to 16 bits, so ids that differ only above bit 15 share one entry.
  const GlyphKey key{font.get(), px, static_cast<std::uint16_t>(glyph)};
  if (auto it = map_.find(key); it != map_.end()) return it->second;
  RasterGlyph raster = font->rasterize(glyph, px);
  const std::size_t cost = glyph_entry_bytes(raster);
  // Eviction drops the first half of the map in iteration order, which follows hashing and not
  // age; at the 8192-entry limit that removes 4096. References handed out earlier can be
  // invalidated here.
  if (map_.size() >= kGlyphCacheLimit || bytes_ + cost > kGlyphCacheBytes) {
    std::size_t drop = map_.size() / 2;
    for (auto it = map_.begin(); it != map_.end() && drop > 0; --drop) {
      bytes_ -= glyph_entry_bytes(it->second);
      it = map_.erase(it);
    }
    // Halving may not make room for a very large glyph: then nothing stays.
    if (bytes_ + cost > kGlyphCacheBytes) {
      map_.clear();
      bytes_ = 0;
    }
  }
  // A glyph whose cost alone passes the byte limit is still stored, on its own, so bytes_ can sit
  // above kGlyphCacheBytes until the next insertion.
  bytes_ += cost;
  return map_.emplace(key, std::move(raster)).first->second;
}

std::shared_ptr<SoftwareTextState> make_software_text_state() {
  auto s = std::make_shared<SoftwareTextState>();
  s->primary = primary_font();
  return s;
}

// A layer takes its parent's primary and theme fonts but starts with an empty glyph cache; with no
// parent it gets the default primary font and no theme fonts.
std::shared_ptr<SoftwareTextState> software_text_state_for_layer(
    const std::shared_ptr<SoftwareTextState>& parent) {
  auto s = std::make_shared<SoftwareTextState>();
  s->primary = parent ? parent->primary : primary_font();
  if (parent) s->theme_fonts = parent->theme_fonts;
  return s;
}

FontRef software_font_for_char(const FontRef& primary, char32_t c) {
  if (primary.font && primary.font->has_char(c)) return primary;
  if (auto f = fallback_font_for_char(c)) return *f;
  return primary;
}

// ---- the software canvas's text operations

namespace {

SoftwareTextState& text_state_of(SoftwareCanvas& canvas) {
  auto& st = canvas.text_state();
  // Creating the state here lets every text method below rely on it existing.
  if (!st) st = make_software_text_state();
  return *st;
}

// The canvas's primary font when no handle is given or the handle names it; otherwise the
// handle's font with its own file's bytes, so that a theme family's text is shaped, measured
// and drawn in that family and not in whatever fallback font covers it.
FontRef base_font(const SoftwareTextState& st, const std::optional<FontHandle>& font) {
  if (!font || !*font || font->get() == st.primary.font.get()) return st.primary;
  return FontRef{*font, (*font)->bytes(), (*font)->face_index()};
}

// Colours and alphas outside 0..1 are not refused here, so every byte conversion holds its
// result within 0..255 rather than wrapping around.
std::uint8_t blend(float a, float src, std::uint8_t dst) {
  return saturate_cast<std::uint8_t>(a * src + (1 - a) * static_cast<float>(dst));
}

}  // namespace

void SoftwareCanvas::draw_text_with_font(std::string_view text, Color color,
                                         const std::optional<FontHandle>& font, float x, float y,
                                         float size) {
  SoftwareTextState& st = text_state_of(*this);
  const float px = scale_ * size;
  // With size 10 at scale 2, px is 20 and line is 30, so a y below -30 or above height + 30 is
  // skipped before any shaping.
  const float line = 1.5f * px;
  if (y + line < 0 || static_cast<float>(width_) < x || y - line > static_cast<float>(height_))
    return;
  if (!clip_rects_.empty()) {
    // Only vertical overlap is tested: some clip rectangle must reach into the band from y - line
    // to y + 0.75 px.
    const bool any = std::any_of(clip_rects_.begin(), clip_rects_.end(), [&](const Rect& r) {
      return r.y < y + 0.75f * px && r.y + r.height > y - line;
    });
    if (!any) return;
  }
  const FontRef base = base_font(st, font);
  const ShapedRun run = shape_with_fallback(text, base, base, px);
  if (text.empty() || run->empty()) return;

  // Rasterise every glyph first (the cache may evict while inserting), then blend.
  struct Placed {
    GlyphKey key;
    const FontHandle* font;
    float gx, y_offset;
  };
  std::vector<Placed> placed;
  placed.reserve(run->size());
  // The pen advances for every shaped glyph, including those without a font, which are not drawn
  // but keep later glyphs in place.
  float pen = x;
  for (const auto& g : *run) {
    if (g.font) {
      st.glyphs.get(g.font, px, g.glyph_id);
      // The stored pointer refers to a FontHandle inside run, which lives until the function
      // returns.
      placed.push_back({GlyphKey{g.font.get(), px, static_cast<std::uint16_t>(g.glyph_id)}, &g.font,
                        pen + g.x_offset, g.y_offset});
    }
    pen += g.x_advance;
  }
  const auto r8 = static_cast<float>(saturate_cast<std::uint8_t>(color.r * 255.0f));
  const auto g8 = static_cast<float>(saturate_cast<std::uint8_t>(color.g * 255.0f));
  const auto b8 = static_cast<float>(saturate_cast<std::uint8_t>(color.b * 255.0f));
  // k folds the colour's alpha into the canvas opacity; each pixel's alpha is k scaled by its
  // coverage.
  const float k = color.a * opacity_;
  const auto w = static_cast<std::int64_t>(width_), h = static_cast<std::int64_t>(height_);
  // The glyphs' boxes together, as far as they lie on the canvas.
  std::int64_t ink_x0 = w, ink_y0 = h, ink_x1 = 0, ink_y1 = 0;
  for (const auto& p : placed) {
    // A line whose glyphs outgrow the cache has some of them evicted by later ones of the same
    // line: those are rasterised again, so that every glyph of the line is drawn. The entry
    // is read before the next insertion can move it.
    const RasterGlyph* found = st.glyphs.find(p.key);
    const RasterGlyph& gl = found ? *found : st.glyphs.get(*p.font, px, p.key.glyph);
    if (gl.width == 0 || gl.height == 0 || gl.coverage.empty()) continue;
    const std::int64_t col0 =
        static_cast<std::int64_t>(gl.xmin) + saturate_round<std::int64_t>(p.gx);
    // Glyph rows run top-down from row0. With y = 100, no offset, ymin = -3 and height 12, row0 =
    // 100 - 9 + 1 = 92, so rows 92 to 103 are covered and the lowest is 3 below the baseline row.
    const std::int64_t row0 =
        saturate_round<std::int64_t>(y - p.y_offset) -
        (static_cast<std::int64_t>(gl.ymin) + static_cast<std::int64_t>(gl.height)) + 1;
    ink_x0 = std::min(ink_x0, std::max<std::int64_t>(col0, 0));
    ink_y0 = std::min(ink_y0, std::max<std::int64_t>(row0, 0));
    ink_x1 = std::max(ink_x1, std::min<std::int64_t>(col0 + gl.width, w));
    ink_y1 = std::max(ink_y1, std::min<std::int64_t>(row0 + gl.height, h));
    for (std::uint32_t j = 0; j < gl.height; ++j) {
      const std::int64_t row = row0 + j;
      if (row < 0 || row >= h) continue;
      for (std::uint32_t i = 0; i < gl.width; ++i) {
        const std::uint8_t c = gl.coverage[std::size_t{j} * gl.width + i];
        if (c == 0) continue;
        const std::int64_t col = col0 + i;
        if (col < 0 || col >= w) continue;
        if (clip_mask_at(static_cast<std::uint32_t>(col), static_cast<std::uint32_t>(row)) == 0)
          continue;
        // Coverage 255 with full alpha and opacity gives a = 1, replacing the pixel; coverage 128
        // gives about 0.5.
        const float a = k * static_cast<float>(c) / 255.0f;
        // Pixels are four bytes, rows width_ pixels long, with red, green and blue at offsets 0 to
        // 2 and alpha at 3.
        std::uint8_t* d =
            px_.data() +
            (static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(col)) * 4;
        d[0] = blend(a, r8, d[0]);
        d[1] = blend(a, g8, d[1]);
        d[2] = blend(a, b8, d[2]);
        // Alpha composites as a + (1 - a) × dst in 0..1, then back to a byte, so an opaque pixel
        // stays 255.
        d[3] =
            saturate_cast<std::uint8_t>((a + (1 - a) * static_cast<float>(d[3]) / 255.0f) * 255.0f);
      }
    }
  }
  if (ink_x0 < ink_x1 && ink_y0 < ink_y1)
    note_drawn({static_cast<std::int32_t>(ink_x0), static_cast<std::int32_t>(ink_y0),
                static_cast<std::int32_t>(ink_x1), static_cast<std::int32_t>(ink_y1)});
}

float SoftwareCanvas::measure_text_with_font(std::string_view text,
                                             const std::optional<FontHandle>& font, float size) {
  SoftwareTextState& st = text_state_of(*this);
  const float px = scale_ * size;
  if (text.empty()) return 0;
  const FontRef base = base_font(st, font);
  const ShapedRun run = shape_with_fallback(text, base, base, px);
  float width = 0;
  if (!run->empty()) {
    for (const auto& g : *run) width += g.x_advance;
    return width;
  }
  // Nothing shaped: add up the rasteriser's advances character by character.
  for (char32_t c : decode_utf8(text).chars) {
    // A given font is used for every character; without one, each character takes the primary or
    // the fallback covering it, and only an empty handle is skipped.
    const FontHandle f = (font && *font) ? *font : software_font_for_char(st.primary, c).font;
    if (!f) continue;
    width += f->metrics(f->glyph_index(c), px).advance_width;
  }
  return width;
}

std::vector<float> SoftwareCanvas::caret_stops_with_font(std::string_view text,
                                                         const std::optional<FontHandle>& font,
                                                         float size) {
  SoftwareTextState& st = text_state_of(*this);
  const FontRef base = base_font(st, font);
  const ShapedRun run = shape_with_fallback(text, base, base, scale_ * size);
  // Stops come from the shaped glyphs, so they match drawn positions; only an empty run uses the
  // base Canvas's stops.
  if (run->empty()) return Canvas::caret_stops_with_font(text, font, size);
  return fenra::caret_stops(*run, text);
}

void SoftwareCanvas::set_theme_fonts(std::shared_ptr<const FontSet> fonts) {
  // Shaped runs, shortened labels and set texts were computed with the old fonts, so they are
  // dropped before the new set is stored.
  clear_shaped_run_cache();
  shortened_labels().clear();
  set_texts().clear();
  text_state_of(*this).theme_fonts = std::move(fonts);
}

FontHandle SoftwareCanvas::font_for_family(std::string_view family, std::uint16_t weight,
                                           FontStyle style) {
  SoftwareTextState& st = text_state_of(*this);
  if (st.theme_fonts) {
    // A family missing from the theme set, or no theme set at all, gives the primary font.
    if (auto f = find_font(*st.theme_fonts, std::string(family), weight, style)) return *f;
  }
  return st.primary.font;
}

GlyphMetrics SoftwareCanvas::glyph_metrics(char32_t ch, float size) {
  SoftwareTextState& st = text_state_of(*this);
  // Metrics use the primary font only, with no per-character fallback, at the canvas scale.
  const RasterFont& f = *st.primary.font;
  return f.metrics(f.glyph_index(ch), size * scale_);
}

}  // namespace fenra
