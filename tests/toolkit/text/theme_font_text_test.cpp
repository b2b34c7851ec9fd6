// A theme's own font family sets the text drawn in it, and layout measures the text in the
// same font it is drawn in, on both canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "software_render/software_canvas.h"
#include "fenra/theme.h"
#include "gles_render/gles_canvas.h"
#include "gles_render/surfaceless_gl.h"
#include "layout/measure.h"
#include "support/temp_env.h"
#include "theme/active.h"
#include "theme/fonts.h"

namespace fenra {
namespace {

using talvio::test::TempDir;
using talvio::test::write_file;

const char* const kMono = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
const char* const kSerif = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";

// A theme whose "sans" family is the one font file.
void write_theme(const TempDir& dir, const std::string& id, const std::string& font) {
  std::filesystem::create_directories(dir.path() / id);
  write_file(dir.path() / id / "theme.json", R"({"theme": {"id": ")" + id + R"(", "name": ")" + id +
                                                 R"("},
                 "fonts": {"sans": {"name": "Sans", "sources": [{"weight": 400, "path": ")" +
                                                 font + R"("}]}},
                 "modes": {"light": {"slots": {}}, "dark": {"slots": {}}}})");
}

struct Drawn {
  float measured = 0;  // the run's width as layout measures it
  int ink_left = -1, ink_right = -1;
};

std::vector<std::uint8_t> pixels_of(Canvas& c) {
  if (c.kind() == CanvasKind::Gles) return static_cast<GlesCanvas&>(c).read_pixels();
  auto s = static_cast<SoftwareCanvas&>(c).pixels();
  return {s.begin(), s.end()};
}

// Installs the theme and makes a new canvas with its font families, the way a window's first
// frame does.
std::unique_ptr<Canvas> canvas_with_theme(const std::string& theme_id, CanvasKind kind,
                                          std::uint32_t w, std::uint32_t h) {
  auto theme = load_theme(theme_id);
  EXPECT_TRUE(theme.ok());
  reset_active_theme_for_tests();
  set_active_theme(std::move(theme.value()));
  set_dark(false);

  std::unique_ptr<Canvas> canvas;
  if (kind == CanvasKind::Gles) {
    std::string why;
    const auto* ctx = surfaceless_gl(&why);
    canvas = std::make_unique<GlesCanvas>(ctx->gl, ctx->is_gles3, w, h);
  } else {
    canvas = std::make_unique<SoftwareCanvas>(w, h);
  }
  auto fonts = theme_fonts();
  EXPECT_TRUE(fonts);
  if (fonts) canvas->set_theme_fonts(std::move(fonts));
  return canvas;
}

// Measures and draws a text element of the theme's "sans" family.
Drawn measure_and_draw(const std::string& theme_id, CanvasKind kind) {
  constexpr std::uint32_t W = 400, H = 48;
  auto canvas = canvas_with_theme(theme_id, kind, W, H);
  Element::Text t;
  t.text = "iiiiiiiiii";
  t.size = Length::px(20);
  t.family = "sans";
  t.color = Color{0, 0, 0, 1};
  const Element e(t);
  Drawn d;
  // Layout adds 4 px of inset on either side of the run.
  d.measured = measure_element(e, *canvas, 1000).first - 8;
  canvas->clear(Color{0, 0, 0, 0});
  DrawState st;
  draw_layout(e, *canvas, Rect{0, 0, static_cast<float>(W), static_cast<float>(H)}, st, 0);
  const auto px = pixels_of(*canvas);
  for (std::uint32_t x = 0; x < W; ++x)
    for (std::uint32_t y = 0; y < H; ++y)
      if (px[(std::size_t{y} * W + x) * 4 + 3] > 0) {
        if (d.ink_left < 0) d.ink_left = static_cast<int>(x);
        d.ink_right = static_cast<int>(x);
        break;
      }
  return d;
}

TEST(ThemeFontText, TwoThemesWithDifferentFontsMeasureAndDrawInTheirOwnFont) {
  for (const char* f : {kMono, kSerif})
    if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " is not installed";
  TempDir dir("fenra-theme-font-text");
  write_theme(dir, "mono", kMono);
  write_theme(dir, "serif", kSerif);
  talvio::test::ScopedEnv themes("FENRA_THEMES_DIR", dir.path().string());
  std::string why;
  const bool gl = surfaceless_gl(&why) != nullptr;
  for (auto kind : {CanvasKind::Software, CanvasKind::Gles}) {
    if (kind == CanvasKind::Gles && !gl) continue;
    SCOPED_TRACE(kind == CanvasKind::Gles ? "GLES" : "software");
    const Drawn mono = measure_and_draw("mono", kind);
    const Drawn serif = measure_and_draw("serif", kind);
    // Liberation Mono advances every glyph by 0.6 em; Liberation Serif's "i" is far narrower.
    EXPECT_NEAR(mono.measured, 10 * 0.6f * 20, 1.5f);
    EXPECT_LT(serif.measured + 40, mono.measured);
    // The ink ends where the measured run ends (within a glyph's side bearing), so what layout
    // reserved is what is drawn.
    for (const Drawn* d : {&mono, &serif}) {
      ASSERT_GE(d->ink_left, 0) << "nothing drawn";
      EXPECT_NEAR(static_cast<float>(d->ink_right + 1), 4 + d->measured, 4.0f);
    }
    EXPECT_LT(serif.ink_right + 40, mono.ink_right);
  }
  reset_active_theme_for_tests();
}

// The rows that hold ink, as [top, bottom] runs separated by blank rows.
std::vector<std::pair<int, int>> ink_rows(Canvas& c, std::uint32_t w, std::uint32_t h) {
  const auto px = pixels_of(c);
  std::vector<std::pair<int, int>> runs;
  bool open = false;
  for (std::uint32_t y = 0; y < h; ++y) {
    bool ink = false;
    for (std::uint32_t x = 0; x < w && !ink; ++x) ink = px[(std::size_t{y} * w + x) * 4 + 3] > 127;
    if (ink && !open) runs.emplace_back(static_cast<int>(y), static_cast<int>(y));
    if (ink) runs.back().second = static_cast<int>(y);
    open = ink;
  }
  return runs;
}

TEST(ThemeFontText, LinesAreSpacedAndPlacedByTheThemeFontsOwnMetrics) {
  // FreeSans rises 0.8 em above its baseline and advances lines by 1.1 em; Noto Sans rises
  // 1.069 em and advances by 1.362 em. The primary font matches neither.
  const char* const kFree = "/usr/share/fonts/truetype/freefont/FreeSans.ttf";
  const char* const kNoto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
  for (const char* f : {kFree, kNoto})
    if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " is not installed";
  TempDir dir("fenra-theme-font-lines");
  write_theme(dir, "free", kFree);
  write_theme(dir, "noto", kNoto);
  talvio::test::ScopedEnv themes("FENRA_THEMES_DIR", dir.path().string());
  std::string why;
  const bool gl = surfaceless_gl(&why) != nullptr;

  struct Font {
    const char* theme;
    float ascent, line;  // in em
  };
  // Three words, one per line in a 60 px box: a wrapped label and a rich text.
  Element::Text label;
  label.text = "HH HH HH";
  label.size = Length::px(20);
  label.family = "sans";
  label.wrap = true;
  Element::RichText rich;
  rich.text = label.text;
  rich.size = label.size;
  rich.family = "sans";
  for (auto kind : {CanvasKind::Software, CanvasKind::Gles}) {
    if (kind == CanvasKind::Gles && !gl) continue;
    for (const Font& font : {Font{"free", 0.8f, 1.1f}, Font{"noto", 1.069f, 1.362f}}) {
      for (const Element& e : {Element(label), Element(rich)}) {
        SCOPED_TRACE(std::string(kind == CanvasKind::Gles ? "GLES " : "software ") + font.theme +
                     (e.as<Element::Text>() ? " label" : " rich text"));
        constexpr std::uint32_t W = 60, H = 120;
        auto canvas = canvas_with_theme(font.theme, kind, W, H);
        const float line = 20 * font.line;
        EXPECT_NEAR(measure_element(e, *canvas, W).second, 3 * line, 1.0f);
        canvas->clear(Color{0, 0, 0, 0});
        DrawState st;
        draw_layout(e, *canvas, Rect{0, 0, static_cast<float>(W), static_cast<float>(H)}, st, 0);
        // "H" stands on the baseline: each line's ink ends there.
        const auto rows = ink_rows(*canvas, W, H);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_NEAR(static_cast<float>(rows[0].second + 1), 20 * font.ascent, 1.5f);
        for (std::size_t i = 1; i < rows.size(); ++i)
          EXPECT_NEAR(static_cast<float>(rows[i].second - rows[i - 1].second), line, 1.5f);
      }
    }
  }
  reset_active_theme_for_tests();
}

}  // namespace
}  // namespace fenra
