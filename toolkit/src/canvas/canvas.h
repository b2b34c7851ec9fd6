#pragma once
// The drawing target of one surface. All drawing code (the widget-tree walk, the
// stock widgets, the title bar, the context menu) and text measurement during layout go
// through this one set of operations, whichever kind draws underneath: the software canvas
// (pixels in main memory, copied to shared memory) or the OpenGL ES canvas.
//
// Units: positions, extents, radii, line widths and layer offsets are buffer pixels, origin
// top-left, y downward. Font sizes are logical pixels; the canvas multiplies them by scale().

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "fenra/font_style.h"
#include "fenra/geometry.h"
#include "fenra/paint.h"
#include "fenra/theme_model.h"
#include "canvas/length_pixels.h"
#include "canvas/text_work_store.h"

namespace fenra {

// A loaded rasteriser font and the theme's loaded font families; both are defined with the
// fonts. Two handles name the same font when they point at the same object.
struct RasterFont;
using FontHandle = std::shared_ptr<const RasterFont>;
struct FontSet;
struct GlesFunctions;

// The rasteriser's metrics of one glyph at a pixel size.
struct GlyphMetrics {
  std::int32_t xmin = 0, ymin = 0;
  std::uint32_t width = 0, height = 0;
  float advance_width = 0;
  float advance_height = 0;
};

enum class CanvasKind : std::uint8_t { Software, Gles };

class Canvas {
 public:
  virtual ~Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  virtual CanvasKind kind() const = 0;
  // "SoftwareCanvas" or "GlesCanvas", for diagnostics.
  virtual const char* kind_name() const = 0;

  // ---- state both kinds keep ----
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  float scale() const { return scale_; }
  void set_scale(float s) { scale_ = s; }
  // Multiplies the alpha of every colour drawn.
  float opacity() const { return opacity_; }
  void set_opacity(float o) { opacity_ = o; }
  std::optional<float> density() const { return density_; }
  void set_density(std::optional<float> d) { density_ = d; }
  // Logical viewport (width, height) of a layer canvas; absent for surface canvases.
  std::optional<std::pair<float, float>> viewport_override() const { return viewport_override_; }
  void set_viewport_override(std::optional<std::pair<float, float>> v) { viewport_override_ = v; }
  // The override when set, else the pixel size.
  std::pair<float, float> viewport() const;

  // What length resolution reads of the canvas: viewport, buffer scale and density.
  LengthViewport length_viewport() const;
  // A built-in dimension scaled with the window: base × min(logical viewport) / 412 held
  // within 0.7 and 1.5 times base, times the buffer scale (buffer pixels).
  float responsive_size(float base) const;
  // The same on the logical viewport, then times the text scale.
  float responsive_font_size(float size) const;
  float resolve_length(const Length& length) const;
  float resolve_text_length(const Length& length) const;
  // The same two sizes at a text scale of 1: the least a text that is never shortened shrinks to
  // where its line is narrow.
  float unscaled_font_size(float size) const;
  float unscaled_text_length(const Length& length) const;

  // ---- clip ----
  // Replaces the clip; an empty list removes it. Rectangles wholly outside or empty let
  // nothing through.
  virtual void set_clip_rects(std::vector<Rect> rects) = 0;
  virtual std::vector<Rect> clip_rects() const = 0;
  virtual void clear_clip() = 0;

  // ---- drawing ----
  virtual void clear(Color color) = 0;
  // Sets each rectangle's pixels to transparent; ignores the clip.
  virtual void clear_rects(std::span<const Rect> rects) = 0;
  virtual void fill_rounded_rect(Rect rect, Color color, CornerRadii radii) = 0;
  virtual void stroke_rounded_rect(Rect rect, Color color, CornerRadii radii, float width) = 0;
  virtual void draw_line(Color color, float x1, float y1, float x2, float y2, float width) = 0;
  // Straight RGBA8 image, row-major, scaled into rect.
  virtual void draw_image_data(std::span<const std::uint8_t> bytes, std::uint32_t width,
                               std::uint32_t height, Rect rect, float opacity) = 0;

  // ---- text ----
  // x, y is the pen start on the baseline; primary font with fallbacks.
  void draw_text(std::string_view text, Color color, float x, float y, float size) {
    draw_text_with_font(text, color, std::nullopt, x, y, size);
  }
  // Advance width of the shaped text, in buffer pixels.
  float measure_text(std::string_view text, float size) {
    return measure_text_with_font(text, std::nullopt, size);
  }
  // The same with a font handle from font_for_family (none: the primary font).
  virtual void draw_text_with_font(std::string_view text, Color color,
                                   const std::optional<FontHandle>& font, float x, float y,
                                   float size) = 0;
  virtual float measure_text_with_font(std::string_view text, const std::optional<FontHandle>& font,
                                       float size) = 0;
  // Where a caret stands at each character boundary of the text drawn by draw_text (one position
  // per character and one for the end), from the pen start, in buffer pixels. A canvas that
  // shapes takes them from the glyphs of that run (text/caret_stops.h); this one adds up the
  // characters' widths, each measured alone.
  std::vector<float> caret_stops(std::string_view text, float size) {
    return caret_stops_with_font(text, std::nullopt, size);
  }
  virtual std::vector<float> caret_stops_with_font(std::string_view text,
                                                   const std::optional<FontHandle>& font,
                                                   float size);
  // Empties the thread's shaped-run cache, then installs the theme's font families.
  virtual void set_theme_fonts(std::shared_ptr<const FontSet> fonts) = 0;
  virtual FontHandle font_for_family(std::string_view family, std::uint16_t weight,
                                     FontStyle style) = 0;
  // The primary font's glyph for the character (glyph 0 when missing) at size × scale.
  virtual GlyphMetrics glyph_metrics(char32_t ch, float size) = 0;
  // The labels shortened on this canvas and the layers made from it; set_theme_fonts empties
  // them.
  ShortenedLabels& shortened_labels() { return *shortened_labels_; }
  // The texts set on lines on this canvas and its layers; set_theme_fonts empties them too.
  SetTexts& set_texts() { return *set_texts_; }

  // ---- layers ----
  // An off-screen canvas of the same kind sharing fonts, scale, density and opacity.
  virtual std::unique_ptr<Canvas> new_layer(std::uint32_t width, std::uint32_t height) = 0;
  // Composites a layer of the same kind at an integer offset; mixing kinds is a programming
  // error.
  virtual void blit_layer(const Canvas& layer, std::int32_t x, std::int32_t y,
                          float bottom_fade) = 0;
  // New pixel size; the content becomes transparent.
  virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
  // At rest: memory kept only to make the next frame's drawing cheaper is given back. What is
  // drawn, the clip in force and the content stay as they are.
  virtual void release_scratch() {}

  // ---- OpenGL ES only ----
  // The OpenGL ES function table of a GLES canvas; none on the software canvas.
  virtual const GlesFunctions* gles_functions() const { return nullptr; }
  // Draws a texture into the rectangle; the software canvas has no textures.
  virtual void draw_texture(std::uint32_t /*texture*/, Rect /*rect*/, float /*opacity*/) {}
  // Gradients and shadows, which only the GLES canvas draws. A canvas that does not answers
  // false for a gradient (its caller fills the paint's plain colour instead) and draws no
  // shadow.
  virtual bool fill_gradient(Rect /*rect*/, const Paint& /*paint*/, CornerRadii /*radii*/) {
    return false;
  }
  virtual void draw_shadow(Rect /*rect*/, const Shadow& /*shadow*/, CornerRadii /*radii*/) {}
  virtual void draw_inset_shadow(Rect /*rect*/, const Shadow& /*shadow*/, CornerRadii /*radii*/) {}

 protected:
  Canvas(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}

  std::uint32_t width_ = 0, height_ = 0;
  float scale_ = 1.0f;
  float opacity_ = 1.0f;
  std::optional<float> density_;
  std::optional<std::pair<float, float>> viewport_override_;
  std::shared_ptr<ShortenedLabels> shortened_labels_ = std::make_shared<ShortenedLabels>();
  std::shared_ptr<SetTexts> set_texts_ = std::make_shared<SetTexts>();
};

// A colour as every canvas writes it into pixels. A colour is usable when red, green, blue and
// alpha × opacity all lie in 0..1; an unusable one is drawn as opaque black. Returns the
// premultiplied bytes R, G, B, A.
std::array<std::uint8_t, 4> premultiplied_bytes(Color color, float opacity);

}  // namespace fenra
