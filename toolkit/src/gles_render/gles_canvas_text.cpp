// The GLES canvas's text: glyphs are rasterised once per font, glyph and size into one
// single-channel atlas texture shelf by shelf, and a run is drawn as one batch of textured
// quads. Shaping, fallback fonts and measuring are shared with the software canvas
// (text/canvas_text.h); only the glyph cache and the drawing differ.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gles_render/gles_canvas.h"
#include "gles_render/gles_canvas_internal.h"
#include "text/canvas_text.h"
#include "text/caret_stops.h"
#include "text/shaping.h"
#include "util/saturate.h"

namespace fenra {

namespace {

// GLES 3 format tokens for the atlas, used only when is_gles3_ is set. gl2.h, the only GL header
// in use, does not declare them.
constexpr GLenum kR8 = 0x8229;
constexpr GLenum kRed = 0x1903;

}  // namespace

// ---- glyph atlas

void GlesCanvas::create_atlas() {
  // Allocates a kAtlasSize x kAtlasSize single-channel texture with no initial contents. Glyph
  // regions are filled later by TexSubImage2D.
  const auto& g = *gl_;
  g.GenTextures(1, &atlas_);
  // GenTextures leaves the name at 0 when it cannot make a texture. The canvas cannot draw text
  // without it, so the program stops.
  if (atlas_ == 0) fatal("create_texture");
  g.BindTexture(GL_TEXTURE_2D, atlas_);
  g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GLES 3 stores one red channel, and GLES 2 uses luminance, which has no single-channel sized
  // format there. In both cases one byte is stored per texel.
  atlas_format_ = is_gles3_ ? kRed : GL_LUMINANCE;
  g.TexImage2D(GL_TEXTURE_2D, 0, is_gles3_ ? kR8 : GL_LUMINANCE, kAtlasSize, kAtlasSize, 0,
               atlas_format_, GL_UNSIGNED_BYTE, nullptr);
  g.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Nearest filtering suits the drawing path, which places each glyph quad on whole pixels at
  // exactly its bitmap size, so texels map one to one.
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.BindTexture(GL_TEXTURE_2D, 0);
}

// Forgets every cached glyph and rewinds the shelf cursor to the top-left. The texture keeps its
// old pixels, but no entry refers to them any more, and they are overwritten as new glyphs are
// packed.
void GlesCanvas::reset_atlas() {
  glyphs_.clear();
  cursor_x_ = cursor_y_ = shelf_h_ = 0;
}

// ---- text

FontHandle GlesCanvas::font_for_char(char32_t ch) const {
  if (primary_.font && primary_.font->has_char(ch)) return primary_.font;
  if (auto f = fallback_font_for_char(ch)) return f->font;
  return primary_.font;
}

FontRef GlesCanvas::base_font(const std::optional<FontHandle>& font) const {
  // An absent or null handle, or the primary font itself, shapes with primary_ as it is.
  if (!font || !*font || font->get() == primary_.font.get()) return primary_;
  // Shaped with its own file's bytes, as on the software canvas.
  return FontRef{*font, (*font)->bytes(), (*font)->face_index()};
}

void GlesCanvas::draw_text_with_font(std::string_view text, Color color,
                                     const std::optional<FontHandle>& font, float x, float y,
                                     float size) {
  bind_target();
  const auto& g = *gl_;
  g.ActiveTexture(GL_TEXTURE0);
  g.BindTexture(GL_TEXTURE_2D, atlas_);
  // Glyphs are rasterised and cached at device pixels, size times the canvas scale.
  const float px = size * scale_;
  const ShapedRun run = shape_with_fallback(text, base_font(font), primary_, px);
  // The atlas is unbound on this early return as well as at the end, so no path leaves it bound.
  if (text.empty() || !run || run->empty()) {
    g.BindTexture(GL_TEXTURE_2D, 0);
    return;
  }
  // Tenths of a pixel; a size that is not a number, or beyond any font's, saturates.
  const auto size_key = saturate_cast<std::uint32_t>(px * 10);
  bool reset = false;
  for (std::size_t i = 0; i < run->size(); ++i) {
    const RunGlyph& rg = (*run)[i];
    if (!rg.font) continue;
    // Keyed by size, glyph id cut to 16 bits, and font object address. The same glyph at another
    // size or in another font gets its own region.
    const GlyphCacheKey key{size_key, static_cast<std::uint16_t>(rg.glyph_id), rg.font.get()};
    if (glyphs_.count(key)) continue;
    const RasterGlyph bm = rg.font->rasterize(rg.glyph_id, px);
    // Blank glyphs such as spaces are still cached, with w = h = 0. This keeps them from being
    // rasterised again, and the drawing loop skips them.
    GlyphEntry e{bm.xmin, bm.ymin, bm.height, 0, 0, 0, 0};
    if (bm.width == 0 || bm.height == 0) {
      glyphs_[key] = e;
      continue;
    }
    // Once 8192 entries exist, the cache is emptied and the run restarts from its first glyph.
    // Setting i to the largest size_t makes ++i wrap to 0. The reset happens at most once per
    // call.
    if (glyphs_.size() >= 8192 && !reset) {
      reset_atlas();
      reset = true;
      i = static_cast<std::size_t>(-1);
      continue;
    }
    // Each glyph takes one extra texel column and row as a gap to its neighbours. A glyph 2048 or
    // more pixels on a side can never fit.
    bool fits = bm.width + 1 <= kAtlasSize && bm.height + 1 <= kAtlasSize;
    // Shelf packing. For example, with cursor_x_ = 2040, a 10-wide glyph needs 2040 + 11 = 2051 >
    // 2048, so a new shelf starts below the tallest glyph of the current one.
    if (fits && cursor_x_ + bm.width + 1 > kAtlasSize) {
      cursor_y_ += shelf_h_;
      cursor_x_ = 0;
      shelf_h_ = 0;
    }
    if (fits && cursor_y_ + bm.height + 1 > kAtlasSize) fits = false;
    // On the first failure in a call, the atlas is emptied and the whole run is packed again. The
    // restart is needed because the glyphs already handled lose their entries too. On a second
    // failure, the glyph is cached without a region and is not drawn.
    if (!fits) {
      if (!reset) {
        reset_atlas();
        reset = true;
        i = static_cast<std::size_t>(-1);
        continue;
      }
      glyphs_[key] = e;
      continue;
    }
    e.ax = cursor_x_;
    e.ay = cursor_y_;
    e.w = bm.width;
    e.h = bm.height;
    cursor_x_ += bm.width + 1;
    shelf_h_ = std::max(shelf_h_, bm.height + 1);
    // Coverage rows are one byte per pixel with no padding, and widths are rarely multiples of 4.
    // The default alignment of 4 is restored afterwards for other uploads.
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.TexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(e.ax), static_cast<GLint>(e.ay),
                    static_cast<GLsizei>(e.w), static_cast<GLsizei>(e.h), atlas_format_,
                    GL_UNSIGNED_BYTE, bm.coverage.data());
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glyphs_[key] = e;
  }

  std::vector<float> v;
  // Each glyph adds 24 floats: two triangles of three vertices, each vertex (x, y, u, v).
  v.reserve(run->size() * 24);
  const float W = static_cast<float>(width_), H = static_cast<float>(height_);
  constexpr float A = static_cast<float>(kAtlasSize);
  float pen = x;
  for (const RunGlyph& rg : *run) {
    if (rg.font) {
      auto it = glyphs_.find(
          GlyphCacheKey{size_key, static_cast<std::uint16_t>(rg.glyph_id), rg.font.get()});
      if (it != glyphs_.end() && it->second.w > 0 && it->second.h > 0) {
        const GlyphEntry& e = it->second;
        // Rounded to whole pixels so atlas texels land on pixels one to one.
        const float left = std::round(pen + rg.x_offset + static_cast<float>(e.xmin));
        // Takes the bitmap's top from the baseline. For example, y = 20, y_offset = 0, ymin = -2
        // and height 12 give top = 20 - 12 + 2 + 1 = 11.
        const float top = std::round(y - rg.y_offset - static_cast<float>(e.bitmap_height) -
                                     static_cast<float>(e.ymin) + 1);
        // Pixel to clip space with y flipped. For example, with W = 800, left = 200 gives x0 =
        // -0.5, and with H = 600, top = 150 gives y0 = 0.5.
        const float x0 = 2 * left / W - 1, x1 = 2 * (left + static_cast<float>(e.w)) / W - 1;
        const float y0 = 1 - 2 * top / H, y1 = 1 - 2 * (top + static_cast<float>(e.h)) / H;
        // Atlas coordinates normalised by the atlas size. For example, ax = 1024 gives u = 0.5.
        const float ul = static_cast<float>(e.ax) / A, vt = static_cast<float>(e.ay) / A;
        const float ur = static_cast<float>(e.ax + e.w) / A,
                    vb = static_cast<float>(e.ay + e.h) / A;
        const float quad[24] = {x0, y0, ul, vt, x1, y0, ur, vt, x0, y1, ul, vb,
                                x1, y0, ur, vt, x1, y1, ur, vb, x0, y1, ul, vb};
        v.insert(v.end(), quad, quad + 24);
      }
    }
    // The pen advances for every glyph, including blank, unplaced or fontless ones, so later
    // glyphs keep their positions.
    pen += rg.x_advance;
  }
  if (!v.empty()) {
    const auto& p = programs_->glyph_batch;
    // Opacity is passed separately through the opacity uniform, so the colour is made usable at
    // full opacity.
    const Color c = usable(color, 1.0f);
    g.UseProgram(p.program);
    g.Uniform4f(p.color, c.r, c.g, c.b, c.a);
    g.Uniform1f(p.opacity, opacity_);
    // Texture unit 0, where the atlas was bound at the start.
    g.Uniform1i(p.sampler, 0);
    g.BindBuffer(GL_ARRAY_BUFFER, programs_->glyph_buffer);
    g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STREAM_DRAW);
    g.EnableVertexAttribArray(0);
    g.EnableVertexAttribArray(1);
    // Interleaved with a 16-byte stride: the position is attribute 0 at offset 0, and the atlas
    // coordinate is attribute 1 at offset 8.
    g.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    g.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    // Four floats per vertex, so for example 3 glyphs give 72 floats and 18 vertices.
    g.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 4));
    g.DisableVertexAttribArray(1);
    g.BindBuffer(GL_ARRAY_BUFFER, 0);
  }
  g.BindTexture(GL_TEXTURE_2D, 0);
}

float GlesCanvas::measure_text_with_font(std::string_view text,
                                         const std::optional<FontHandle>& font, float size) {
  if (text.empty()) return 0;
  const float px = size * scale_;
  const ShapedRun run = shape_with_fallback(text, base_font(font), primary_, px);
  float width = 0;
  // The width is the sum of the shaped advances. Only when shaping yields nothing does it fall
  // back to per-character metrics below.
  if (run && !run->empty()) {
    for (const auto& gph : *run) width += gph.x_advance;
    return width;
  }
  for (char32_t c : decode_utf8(text).chars) {
    // An explicit font measures every character, even ones it lacks. Otherwise each character
    // takes the font that has it, and characters with no font add nothing.
    const FontHandle f = (font && *font) ? *font : font_for_char(c);
    if (!f) continue;
    width += f->metrics(f->glyph_index(c), px).advance_width;
  }
  return width;
}

std::vector<float> GlesCanvas::caret_stops_with_font(std::string_view text,
                                                     const std::optional<FontHandle>& font,
                                                     float size) {
  const ShapedRun run = shape_with_fallback(text, base_font(font), primary_, size * scale_);
  // With no shaped run, the base Canvas computes the stops.
  if (!run || run->empty()) return Canvas::caret_stops_with_font(text, font, size);
  return fenra::caret_stops(*run, text);
}

void GlesCanvas::set_theme_fonts(std::shared_ptr<const FontSet> fonts) {
  // Clears the shaped-run cache and the shortened_labels and set_texts stores before swapping the
  // font set. The glyph atlas is kept, since its keys carry the font address.
  clear_shaped_run_cache();
  shortened_labels().clear();
  set_texts().clear();
  theme_fonts_ = std::move(fonts);
}

FontHandle GlesCanvas::font_for_family(std::string_view family, std::uint16_t weight,
                                       FontStyle style) {
  if (theme_fonts_) {
    if (auto f = find_font(*theme_fonts_, std::string(family), weight, style)) return *f;
  }
  // Used when no theme font set is installed or none matches the family, weight and style.
  return primary_.font;
}

GlyphMetrics GlesCanvas::glyph_metrics(char32_t ch, float size) {
  // primary_.font is dereferenced without a check, so it must be set before this is called.
  const RasterFont& f = *primary_.font;
  return f.metrics(f.glyph_index(ch), size * scale_);
}

}  // namespace fenra
