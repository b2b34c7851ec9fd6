#pragma once
// The canvas that draws with OpenGL ES. It never draws into the window directly: it renders
// into a framebuffer object of its own (one RGBA texture of the surface's pixel size) and
// copies that texture onto the window surface at the end of a frame (present). Every shape,
// glyph and image is a quad drawn through one of a few shader programs compiled at creation.
// Colours are premultiplied from the fragment stage on; blending is (ONE, ONE_MINUS_SRC_ALPHA).
//
// All calls run on the thread that owns the EGL context, with the context current.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "canvas/canvas.h"
#include "fenra/theme_model.h"
#include "gles_render/gles_functions.h"
#include "gles_render/gles_programs.h"
#include "text/system_fonts.h"

namespace fenra {

// The column-major matrix mapping the unit square onto the rectangle (x, y, w, h) of a
// target_w x target_h target, y downward, with the square's y = 0 on the rectangle's bottom.
std::array<float, 16> ortho_rect(float x, float y, float w, float h, float target_w,
                                 float target_h);

// The scissor box (GL's lower-left origin) for a top-left-origin rectangle.
struct ScissorBox {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ScissorBox&) const = default;
};
ScissorBox scissor_box(Rect r, std::uint32_t target_height);

// The bounding box of the clip rectangles clamped to the canvas; (0, 0, 0, 0) when nothing
// of it lies inside.
Rect clip_bounding_box(std::span<const Rect> rects, std::uint32_t width, std::uint32_t height);

// Strict overlap of a quad with the scissor rectangle (touching edges and NaN do not overlap).
bool quad_overlaps(Rect quad, Rect scissor);

// The digest by which image data is cached, over every byte of it.
std::uint64_t image_digest(std::span<const std::uint8_t> bytes);

class GlesCanvas final : public Canvas {
 public:
  // The context must be current. Set-up failures stop the program with a message.
  GlesCanvas(std::shared_ptr<const GlesFunctions> gl, bool is_gles3, std::uint32_t width,
             std::uint32_t height);
  ~GlesCanvas() override;

  CanvasKind kind() const override { return CanvasKind::Gles; }
  const char* kind_name() const override { return "GlesCanvas"; }

  void set_clip_rects(std::vector<Rect> rects) override;
  std::vector<Rect> clip_rects() const override;
  void clear_clip() override;

  void clear(Color color) override;
  void clear_rects(std::span<const Rect> rects) override;
  void fill_rounded_rect(Rect rect, Color color, CornerRadii radii) override;
  void stroke_rounded_rect(Rect rect, Color color, CornerRadii radii, float width) override;
  void draw_line(Color color, float x1, float y1, float x2, float y2, float width) override;
  void draw_image_data(std::span<const std::uint8_t> bytes, std::uint32_t width,
                       std::uint32_t height, Rect rect, float opacity) override;

  void draw_text_with_font(std::string_view text, Color color,
                           const std::optional<FontHandle>& font, float x, float y,
                           float size) override;
  float measure_text_with_font(std::string_view text, const std::optional<FontHandle>& font,
                               float size) override;
  std::vector<float> caret_stops_with_font(std::string_view text,
                                           const std::optional<FontHandle>& font,
                                           float size) override;
  void set_theme_fonts(std::shared_ptr<const FontSet> fonts) override;
  FontHandle font_for_family(std::string_view family, std::uint16_t weight,
                             FontStyle style) override;
  GlyphMetrics glyph_metrics(char32_t ch, float size) override;

  std::unique_ptr<Canvas> new_layer(std::uint32_t width, std::uint32_t height) override;
  void blit_layer(const Canvas& layer, std::int32_t x, std::int32_t y, float bottom_fade) override;
  void resize(std::uint32_t width, std::uint32_t height) override;

  const GlesFunctions* gles_functions() const override { return gl_.get(); }
  void draw_texture(std::uint32_t texture, Rect rect, float opacity) override;

  // ---- this canvas only ----
  void draw_shadow(Rect rect, const Shadow& shadow, CornerRadii radii) override;
  bool fill_gradient(Rect rect, const Paint& paint, CornerRadii radii) override;
  void fill_linear_gradient(Rect rect, const Paint::Linear& gradient, CornerRadii radii);
  void fill_radial_gradient(Rect rect, const Paint::Radial& gradient, CornerRadii radii);
  // The 512 x 1 texture of a gradient table, cached by the table's digest.
  GLuint lut_texture(std::span<const std::uint8_t> table);
  // A shadow inside the shape, clipped to it; blended by the shadow's blend.
  void draw_inset_shadow(Rect rect, const Shadow& shadow, CornerRadii radii) override;
  // Binds the canvas framebuffer and re-applies viewport and scissor.
  void bind_target();
  // Copies the frame onto framebuffer 0 (the window surface the context is current on).
  void present();
  // The canvas's pixels, premultiplied RGBA8, top row first.
  std::vector<std::uint8_t> read_pixels();
  // The primary font when it has ch, else a fallback font that has it, else the primary.
  FontHandle font_for_char(char32_t ch) const;

  bool is_gles3() const { return is_gles3_; }
  std::size_t glyph_cache_size() const { return glyphs_.size(); }
  std::size_t image_cache_size() const { return images_.size(); }
  std::uint64_t image_cache_bytes() const { return image_bytes_; }

 private:
  struct LayerTag {};
  GlesCanvas(LayerTag, const GlesCanvas& parent, std::uint32_t width, std::uint32_t height);

  struct GlyphEntry {
    int xmin = 0, ymin = 0;
    std::uint32_t bitmap_height = 0;
    std::uint32_t w = 0, h = 0, ax = 0, ay = 0;
  };
  using GlyphCacheKey = std::tuple<std::uint32_t, std::uint16_t, const RasterFont*>;
  struct ImageKey {
    std::uint32_t w, h;
    std::uint64_t digest;
    bool operator<(const ImageKey& o) const {
      return std::tie(w, h, digest) < std::tie(o.w, o.h, o.digest);
    }
    bool operator==(const ImageKey& o) const = default;
  };

  // The canvas's framebuffer and colour texture; a framebuffer that is not complete stops the
  // program with `incomplete` and the status.
  void create_target(std::string_view incomplete);
  void create_atlas();
  void reset_atlas();
  // Quad attribute set-up and one draw of the unit quad.
  void draw_quad();
  void fill_quad(Rect rect, Color color, CornerRadii radii, float stroke, float pad);
  bool culled(Rect quad) const;
  GLuint upload_rgba_texture(std::span<const std::uint8_t> data, std::uint32_t width,
                             std::uint32_t height);
  void draw_texture_quad(GLuint texture, Rect rect, float opacity);
  FontRef base_font(const std::optional<FontHandle>& font) const;

  std::shared_ptr<const GlesFunctions> gl_;
  bool is_gles3_ = false;
  std::shared_ptr<const GlesPrograms> programs_;
  GLuint framebuffer_ = 0;
  GLuint color_texture_ = 0;

  GLuint atlas_ = 0;
  GLenum atlas_format_ = 0;
  std::uint32_t cursor_x_ = 0, cursor_y_ = 0, shelf_h_ = 0;
  std::map<GlyphCacheKey, GlyphEntry> glyphs_;
  FontRef primary_;
  std::shared_ptr<const FontSet> theme_fonts_;

  bool scissor_on_ = false;
  Rect scissor_{0, 0, 0, 0};

  // The snapshot target of the overlay inset shadow (framebuffer, texture), made on first use.
  GLuint aux_framebuffer_ = 0, aux_texture_ = 0;
  void drop_aux();

  std::unordered_map<std::uint64_t, GLuint> luts_;
  void draw_gradient(Rect rect, const GlesPrograms::Gradient& p,
                     std::span<const std::uint8_t> table, CornerRadii radii, float a, float b,
                     float length_or_radius);

  std::map<ImageKey, GLuint> images_;
  std::deque<ImageKey> image_queue_;
  std::uint64_t image_bytes_ = 0;
};

inline constexpr std::uint64_t kImageCacheBudget = 32ull * 1024 * 1024;
inline constexpr std::uint32_t kAtlasSize = 2048;

}  // namespace fenra
