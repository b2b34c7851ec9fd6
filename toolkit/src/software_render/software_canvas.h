#pragma once
// The canvas that draws on the CPU into premultiplied RGBA8 pixels (bytes R, G, B, A, rows
// without padding), copied into a shared-memory buffer for every presented frame. Used when
// the process has no EGL context or the surface has no EGL window surface.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "canvas/canvas.h"
#include "util/zeroed_pages.h"

union pixman_image;

namespace fenra {

// What the text drawing keeps per software canvas (fonts, glyph cache); defined with the
// software text drawing.
struct SoftwareTextState;
// A layer's text state: the parent's fonts with an empty glyph cache.
std::shared_ptr<SoftwareTextState> software_text_state_for_layer(
    const std::shared_ptr<SoftwareTextState>& parent);

class SoftwareCanvas final : public Canvas {
 public:
  // width and height at least 1, width below 2^29; a violation is a programming error.
  SoftwareCanvas(std::uint32_t width, std::uint32_t height);
  // A canvas that draws straight into `target` (see draw_into) and holds no pixels of its own.
  SoftwareCanvas(std::uint32_t width, std::uint32_t height, std::span<std::uint8_t> target);
  ~SoftwareCanvas() override;

  CanvasKind kind() const override { return CanvasKind::Software; }
  const char* kind_name() const override { return "SoftwareCanvas"; }

  void set_clip_rects(std::vector<Rect> rects) override;
  std::vector<Rect> clip_rects() const override { return clip_rects_; }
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
  // Frees the mask of the last clip when no clip is in force, and this thread's coverage and
  // image scratch, which keep the size of the largest shape drawn.
  void release_scratch() override;

  // Copies the pixels into a shared-memory buffer: as they are for ABGR8888 (memory order
  // R, G, B, A), or with red and blue exchanged per whole pixel for ARGB8888.
  void copy_to_shm(std::span<std::uint8_t> destination, bool swap) const;

  // Draws into `target` from now on: at least width × height × 4 bytes in the canvas's own
  // byte order (R, G, B, A; a shared-memory buffer of format ABGR8888), which the canvas takes
  // as its content as it is. The memory of the canvas's own is released. An empty span goes
  // back to memory of its own (zeroed) when the canvas has none. After a resize while drawing
  // into outside memory, a target of the new size must be given before drawing.
  void draw_into(std::span<std::uint8_t> target);
  // Whether the pixels are memory of the canvas's own.
  bool owns_pixels() const { return !own_.empty(); }

  // ---- direct access for the text drawing and tests ----
  // Writing through the span may change any pixel: the canvas then counts all of them as drawn.
  std::span<std::uint8_t> pixels() {
    note_all_drawn();
    return px_;
  }
  std::span<const std::uint8_t> pixels() const { return px_; }
  bool has_clip_mask() const { return clipped_; }
  // 255 inside the clip, 0 outside; 255 everywhere without a clip.
  std::uint8_t clip_mask_at(std::uint32_t x, std::uint32_t y) const {
    if (!clipped_) return 255;
    if (x < clip_x0_ || x >= clip_x1_ || y < clip_y0_ || y >= clip_y1_) return 0;
    return clip_mask_[static_cast<std::size_t>(y - clip_y0_) * clip_stride_ + (x - clip_x0_)];
  }
  std::shared_ptr<SoftwareTextState>& text_state() { return text_; }

  struct PixelBox {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelBox&) const = default;
  };
  // Boxes, none overlapping another, outside which every byte of the pixels is 0: what a clear
  // or a blit of this canvas has to touch. A new canvas of its own memory has none; one drawing
  // into outside memory counts all of it.
  std::vector<PixelBox> drawn_boxes() const;

 private:
  struct Coverage;
  // Counts the box's pixels (as far as they lie on the canvas and within the clip's bounding
  // box) as drawn. Every operation that writes pixels calls it with what it wrote.
  void note_drawn(PixelBox box);
  // Every pixel may hold anything, whatever the clip.
  void note_all_drawn() {
    drawn_.assign(1, {0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)});
  }
  // What a clear of the whole canvas leaves: nothing drawn.
  void note_nothing_drawn() { drawn_.clear(); }
  // Composites the colour source-over over whole pixels, through the clip mask when set.
  void composite_box(PixelBox box, Color color);
  // Composites the colour source-over through an 8-bit coverage (already clipped to the canvas
  // and to the clip mask when one is set).
  void composite_coverage(const Coverage& cov, Color color);

  ZeroedPages own_;             // empty while drawing into outside memory
  std::span<std::uint8_t> px_;  // what is drawn into: own_ or the outside target
  // The clip's mask over its bounding box, as an image of that box's size; none when the clip
  // lets no pixel through.
  ::pixman_image* clip_mask_image() const;

  // Every pixel outside these boxes is 0 in all four bytes. They may overlap; drawn_boxes()
  // merges them.
  std::vector<PixelBox> drawn_;

  std::vector<Rect> clip_rects_;
  bool clipped_ = false;
  // 255 for pixels inside the clip, over the bounding box below only (rows of clip_stride_
  // bytes); its memory is kept for the next clip.
  std::vector<std::uint8_t> clip_mask_;
  std::uint32_t clip_stride_ = 0;
  // Bounding box of the clip's pixels: composites through the mask stay within it. Empty
  // (all 0) when the clip lets nothing through.
  std::uint32_t clip_x0_ = 0, clip_y0_ = 0, clip_x1_ = 0, clip_y1_ = 0;
  std::shared_ptr<SoftwareTextState> text_;
};

}  // namespace fenra
