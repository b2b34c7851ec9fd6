/*
 * Stands in for a real canvas in widget tests. Each drawing call except the rounded fill and text
 * drawing does nothing, and those two append to the public texts and fills vectors, which a test
 * reads back after a widget draws. Widths count decoded characters, not bytes, so a multibyte
 * character still measures 10 px, while the two longest counters record byte lengths. The canvas
 * never clears its own records, so a test clears texts between draws.
 */
#pragma once
// A canvas that draws nothing and measures every character 10 px wide at any size, so text
// geometry can be checked with round numbers. It keeps the texts drawn and the rectangles filled,
// and notes the longest text it was asked to measure and to draw.

#include <algorithm>

#include "canvas/canvas.h"
#include "text/canvas_text.h"

namespace fenra {

class FixedCanvas final : public Canvas {
 public:
  struct DrawnText {
    std::string text;
    float x = 0, y = 0, size = 0;
    // Same rule as measure_text_with_font, so a test can check where a drawn line ends: "abc"
    // drawn at x 16 ends at 46.
    float right() const { return x + 10.0f * static_cast<float>(decode_utf8(text).chars.size()); }
  };
  std::vector<DrawnText> texts;
  std::vector<Rect> fills;

  FixedCanvas(std::uint32_t w = 412, std::uint32_t h = 800) : Canvas(w, h) {}
  CanvasKind kind() const override { return CanvasKind::Software; }
  const char* kind_name() const override { return "FixedCanvas"; }
  // Clips are only stored and returned; fills and texts are recorded whether or not they fall
  // inside them.
  void set_clip_rects(std::vector<Rect> r) override { clip_ = std::move(r); }
  std::vector<Rect> clip_rects() const override { return clip_; }
  void clear_clip() override { clip_.clear(); }
  void clear(Color) override {}
  void clear_rects(std::span<const Rect>) override {}
  void fill_rounded_rect(Rect r, Color, CornerRadii) override { fills.push_back(r); }
  void stroke_rounded_rect(Rect, Color, CornerRadii, float) override {}
  void draw_line(Color, float, float, float, float, float) override {}
  void draw_image_data(std::span<const std::uint8_t>, std::uint32_t, std::uint32_t, Rect,
                       float) override {}
  void draw_text_with_font(std::string_view text, Color, const std::optional<FontHandle>&, float x,
                           float y, float size) override {
    longest_drawn = std::max(longest_drawn, text.size());
    texts.push_back({std::string(text), x, y, size});
  }
  float measure_text_with_font(std::string_view text, const std::optional<FontHandle>&,
                               float) override {
    longest_measured = std::max(longest_measured, text.size());
    return 10.0f * static_cast<float>(decode_utf8(text).chars.size());
  }
  std::vector<float> caret_stops_with_font(std::string_view text, const std::optional<FontHandle>&,
                                           float) override {
    longest_measured = std::max(longest_measured, text.size());
    std::vector<float> stops;
    // One stop per character boundary, both ends included: "ab" gives 0, 10 and 20.
    for (std::size_t i = 0; i <= decode_utf8(text).chars.size(); ++i)
      stops.push_back(10.0f * static_cast<float>(i));
    return stops;
  }
  void set_theme_fonts(std::shared_ptr<const FontSet>) override {}
  FontHandle font_for_family(std::string_view, std::uint16_t, FontStyle) override {
    return nullptr;
  }
  GlyphMetrics glyph_metrics(char32_t, float) override { return GlyphMetrics{0, 0, 0, 0, 10, 0}; }
  std::unique_ptr<Canvas> new_layer(std::uint32_t w, std::uint32_t h) override {
    // A layer is a separate FixedCanvas, and blit_layer copies nothing back, so what is drawn on a
    // layer never reaches this canvas's records.
    return std::make_unique<FixedCanvas>(w, h);
  }
  void blit_layer(const Canvas&, std::int32_t, std::int32_t, float) override {}
  void resize(std::uint32_t w, std::uint32_t h) override {
    width_ = w;
    height_ = h;
  }

  std::size_t longest_measured = 0, longest_drawn = 0;

 private:
  std::vector<Rect> clip_;
};

}  // namespace fenra
