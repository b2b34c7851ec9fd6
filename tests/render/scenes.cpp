/*
 * Six named 128 by 128 scenes, each a function that draws on a SoftwareCanvas, listed by scenes()
 * in a vector built once and kept for the program's life. The icon and widget scenes set the
 * process-wide active theme themselves before drawing, so a scene's picture does not hang on which
 * scene ran before it. The remaining scenes use the canvas alone: shapes and lines, scaled image
 * data, clip rectangles, and layers blitted back onto the canvas.
 */
#include "render/scenes.h"

#include <cmath>
#include <filesystem>

#include "theme/active.h"
#include "theme/assets.h"
#include "widget/colors.h"
#include "widget/small_widgets.h"

namespace fenra::render_fixture {

namespace {

const std::filesystem::path kIconTheme =
    std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures/themes/icons-a";

// The reset comes first so that the fallback theme is set from a known starting state.
void use_builtin_theme() {
  reset_active_theme_for_tests();
  set_active_theme(fallback_theme());
}

// The icon cache is emptied before the theme changes, then the fallback theme is pointed at the
// fixture folder under the id and name "icons-a".
void use_icon_theme() {
  reset_active_theme_for_tests();
  clear_icon_cache();
  Theme t = fallback_theme();
  t.id = t.name = "icons-a";
  t.folder = kIconTheme;
  set_active_theme(std::move(t));
}

// Covers equal radii, four different corner radii, no radii at a fractional origin, two
// half-transparent shapes overlapping, a stroke, two lines and a global opacity.
void shapes(SoftwareCanvas& c) {
  c.clear({1, 1, 1, 1});
  c.fill_rounded_rect({8, 8, 48, 32}, {0.1f, 0.5f, 0.9f, 1}, CornerRadii::all(8));
  c.fill_rounded_rect({64, 8, 56, 32}, {0.9f, 0.3f, 0.1f, 1}, {16, 0, 4, 30});
  c.fill_rounded_rect({8.5f, 48.25f, 40, 20}, {0, 0.6f, 0.3f, 0.5f}, {});
  c.fill_rounded_rect({28, 56, 40, 20}, {0.6f, 0, 0.6f, 0.5f}, CornerRadii::all(10));
  c.stroke_rounded_rect({76, 48, 40, 28}, {0.2f, 0.2f, 0.2f, 1}, CornerRadii::all(6), 3);
  c.draw_line({0, 0, 0, 1}, 8, 88, 120, 120, 2);
  c.draw_line({0.8f, 0.1f, 0.1f, 1}, 8, 120, 120, 90, 1.5f);
  // The opacity is put back to 1 afterwards, so the canvas is not left drawing at 0.4.
  c.set_opacity(0.4f);
  c.fill_rounded_rect({90, 84, 30, 30}, {0, 0, 1, 1}, CornerRadii::all(15));
  c.set_opacity(1);
}

// Colour ramps reach the software canvas as image data: small images scaled with bilinear
// filtering.
void image_ramps(SoftwareCanvas& c) {
  c.clear({1, 1, 1, 1});
  // Two RGBA pixels, red then blue, stretched to 112 by 24 so the filtering blends between them.
  const std::vector<std::uint8_t> red_blue{255, 0, 0, 255, 0, 0, 255, 255};
  c.draw_image_data(red_blue, 2, 1, {8, 8, 112, 24}, 1);
  // One column of two pixels: opaque green over the same green with alpha 0, so the ramp fades to
  // transparent.
  const std::vector<std::uint8_t> green_clear{0, 160, 0, 255, 0, 160, 0, 0};
  c.draw_image_data(green_clear, 1, 2, {8, 40, 48, 80}, 1);
  std::vector<std::uint8_t> ramp;
  // 64 pixels: red rises by 4 from 0 to 252, green falls from 255 to 3, blue stays at 128.
  for (int i = 0; i < 64; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 4);
    ramp.insert(ramp.end(), {v, static_cast<std::uint8_t>(255 - v), 128, 255});
  }
  c.draw_image_data(ramp, 64, 1, {64, 40, 56, 40}, 0.75f);
  c.draw_image_data(red_blue, 2, 1, {64, 88, 56, 32}, 0.5f);
}

void clips(SoftwareCanvas& c) {
  c.clear({0.95f, 0.95f, 0.95f, 1});
  // Three clip rectangles, two overlapping and one starting at x = -20, off the canvas.
  c.set_clip_rects({{8, 8, 40, 40}, {32, 32, 40, 40}, {-20, 100, 50, 50}});
  c.fill_rounded_rect({0, 0, 128, 128}, {0.2f, 0.4f, 0.8f, 1}, CornerRadii::all(20));
  c.draw_line({1, 1, 1, 1}, 0, 0, 128, 128, 6);
  c.set_clip_rects({{80.5f, 8.5f, 40, 40}});
  // A clear with a clip set touches only the clip's half-pixel-aligned square.
  c.clear({1, 0, 0, 0.5f});
  c.clear_clip();
  const Rect holes[] = {{90, 18, 10, 10}, {100.4f, 30.6f, 8.2f, 8.2f}};
  c.clear_rects(holes);
  c.set_clip_rects({{80, 80, 40, 40}});
  // The stroke reaches 132, past both the clip and the canvas edge.
  c.stroke_rounded_rect({84, 84, 48, 48}, {0, 0.5f, 0, 1}, CornerRadii::all(12), 8);
  c.clear_clip();
}

void layers(SoftwareCanvas& c) {
  c.clear({1, 1, 1, 1});
  // One 64 by 64 layer is blitted three times: whole, through a clip, and partly off the canvas at
  // (-32, 96).
  auto layer = c.new_layer(64, 64);
  layer->clear({0, 0, 0, 0});
  layer->fill_rounded_rect({0, 0, 64, 64}, {0.9f, 0.6f, 0.1f, 1}, CornerRadii::all(12));
  layer->fill_rounded_rect({16, 16, 32, 32}, {0.1f, 0.1f, 0.1f, 0.5f}, CornerRadii::all(16));
  c.blit_layer(*layer, 8, 8, 0);
  c.set_clip_rects({{64, 0, 64, 100}});
  c.blit_layer(*layer, 40, 40, 12);
  c.clear_clip();
  c.blit_layer(*layer, -32, 96, 0);
}

void icons(SoftwareCanvas& c) {
  use_icon_theme();
  c.clear({1, 1, 1, 1});
  struct Place {
    const char* name;
    std::uint32_t px;
    float x, y;
    Color colour;
  };
  const Place places[] = {
      {"system/wifi", 48, 8, 8, {0.1f, 0.3f, 0.8f, 1}},
      {"system/wifi", 24, 64, 8, {0, 0, 0, 1}},
      {"system/dual", 48, 8, 64, {0.7f, 0.1f, 0.1f, 1}},
      {"system/thin", 40, 64, 64, {0, 0.5f, 0.2f, 1}},
      {"window/close", 24, 96, 8, {0.3f, 0.3f, 0.3f, 0.6f}},
      {"system/dual", 16, 64, 96, {0, 0, 0, 1}},
  };
  for (const Place& p : places) {
    const auto icon = load_icon(p.name, p.px);
    // An icon that fails to load is skipped, so it shows only as a difference from the reference
    // picture.
    if (!icon) continue;
    const auto tinted = tint_rgba(*icon->pixels, p.colour);
    c.draw_image_data(tinted, icon->width, icon->height,
                      {p.x, p.y, static_cast<float>(icon->width), static_cast<float>(icon->height)},
                      1);
  }
}

void widgets(SoftwareCanvas& c) {
  use_builtin_theme();
  c.clear(bg_page_color());
  // Two progress bars, at 0.6 and at 0, so the empty case is drawn too.
  draw_progress_bar({{0.1f, 0.5f, 0.9f, 1}, 0.6f}, c, {8, 4, 112, 16});
  draw_progress_bar({{0.1f, 0.5f, 0.9f, 1}, 0}, c, {8, 20, 112, 16});
  draw_spinner({{0.9f, 0.2f, 0.2f, 1}, 0.125f, 32, 4}, c, {8, 40, 40, 40});
  const Color icon = window_control_icon_color();
  draw_window_control_glyph(c, WindowControlKind::Minimize, {56, 40, 32, 32}, icon);
  draw_window_control_glyph(c, WindowControlKind::Maximize, {88, 40, 32, 32}, icon);
  draw_window_control_glyph(c, WindowControlKind::Restore, {56, 80, 32, 32}, icon);
  c.fill_rounded_rect({88, 80, 32, 32}, window_control_close_hover_color(), CornerRadii::all(6));
  draw_window_control_glyph(c, WindowControlKind::Close, {88, 80, 32, 32},
                            window_control_close_icon_color());
  // A divider one pixel high drawn as a rectangle without radii.
  c.fill_rounded_rect({8, 120, 112, 1}, themed_divider().color, {});
}

}  // namespace

// The names become the test names and the PNG file names, so they must stay unique.
const std::vector<Scene>& scenes() {
  static const std::vector<Scene> all{
      {"shapes", 128, 128, shapes}, {"image_ramps", 128, 128, image_ramps},
      {"clips", 128, 128, clips},   {"layers", 128, 128, layers},
      {"icons", 128, 128, icons},   {"widgets", 128, 128, widgets},
  };
  return all;
}

}  // namespace fenra::render_fixture
