// A theme's own font family sets the text drawn in it, and layout measures the text in the
// same font it is drawn in, on both canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "draw/layout.h"
#include "draw/software.h"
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

// Installs the theme, then measures and draws a text element of its "sans" family on a new
// canvas the way a window's first frame does.
Drawn measure_and_draw(const std::string& theme_id, CanvasKind kind) {
  auto theme = load_theme(theme_id);
  EXPECT_TRUE(theme.ok());
  reset_active_theme_for_tests();
  set_active_theme(std::move(theme.value()));
  set_dark(false);

  constexpr std::uint32_t W = 400, H = 48;
  std::unique_ptr<Canvas> canvas;
  if (kind == CanvasKind::Gles) {
    std::string why;
    const auto* ctx = surfaceless_gl(&why);
    canvas = std::make_unique<GlesCanvas>(ctx->gl, ctx->is_gles3, W, H);
  } else {
    canvas = std::make_unique<SoftwareCanvas>(W, H);
  }
  auto fonts = theme_fonts();
  EXPECT_TRUE(fonts.has_value());
  if (fonts) canvas->set_theme_fonts(std::make_shared<const FontSet>(std::move(*fonts)));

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

}  // namespace
}  // namespace fenra
