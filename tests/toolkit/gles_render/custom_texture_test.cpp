// A custom element that hands the OpenGL ES canvas a texture: drawn in its rectangle with its
// opacity, and nothing at all when the provider has no texture to give.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gles_render/gles_canvas.h"
#include "gles_render/gles_functions.h"
#include "gles_render/surfaceless_gl.h"
#include "widget/small_widgets.h"

namespace fenra {
namespace {

// Takes the four bytes of pixel (x, y) from a packed RGBA buffer w pixels wide. For example, (20,
// 20) on a 40-wide canvas starts at byte (20 × 40 + 20) × 4 = 3280.
std::array<int, 4> at(const std::vector<std::uint8_t>& px, std::uint32_t w, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

// A 2 x 2 texture of opaque red, made with the function table the provider is handed.
GLuint red_texture(const GlesFunctions& gl) {
  GLuint texture = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  const std::uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
  // Nearest filtering and edge clamping keep every sample pure red when 2 × 2 texels are stretched
  // over 20 × 20 pixels. GL's default minifying filter would also need mipmaps for the texture to
  // be complete.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

TEST(CustomTexture, TheProvidersTextureFillsTheRectangleWithTheElementsOpacity) {
  std::string why;
  const auto* ctx = surfaceless_gl(&why);
  if (!ctx) GTEST_SKIP() << "no surfaceless OpenGL ES context here: " << why;
  struct Case {
    const char* what;
    bool give_texture;
    float opacity;
    std::array<int, 4> inside;  // premultiplied
  };
  // At half opacity, premultiplied red and alpha are both 255 × 0.5 = 127.5, within the tolerance
  // of 2 of 128. With no texture, the pixels stay fully transparent.
  const Case cases[] = {{"opaque", true, 1, {255, 0, 0, 255}},
                        {"half", true, 0.5f, {128, 0, 0, 128}},
                        {"no texture", false, 1, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh canvas, so it starts transparent and an earlier case's texture cannot
    // show.
    GlesCanvas canvas(ctx->gl, ctx->is_gles3, 40, 40);
    GLuint made = 0;
    Rect asked{};
    const GlesFunctions* handed = nullptr;
    Element::CustomPaint element;
    element.opacity = c.opacity;
    element.callback = Element::TextureProvider(
        std::make_shared<const std::function<std::uint32_t(const GlesFunctions&, Rect)>>(
            [&](const GlesFunctions& gl, Rect r) -> std::uint32_t {
              handed = &gl;
              asked = r;
              if (!c.give_texture) return 0;
              made = red_texture(gl);
              return made;
            }));
    draw_custom_paint(element, canvas, Rect{10, 10, 20, 20});
    // The provider must be handed the canvas's own function table, compared by address, so the
    // texture it makes comes from the same entry points the canvas draws with.
    EXPECT_EQ(handed, canvas.gles_functions());
    EXPECT_EQ(asked, (Rect{10, 10, 20, 20}));
    const auto px = canvas.read_pixels();
    // (20, 20) is the centre of the rectangle that spans 10 to 30 on both axes.
    const auto inside = at(px, 40, 20, 20);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(inside[k], c.inside[k], 2) << "channel " << k;
    // These probes lie left of, right of and below the rectangle, so any spill past it shows up as
    // a non-zero pixel.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{35, 20}, std::pair{20, 35}})
      EXPECT_EQ(at(px, 40, x, y), (std::array<int, 4>{0, 0, 0, 0})) << x << "," << y;
    if (made != 0) ctx->gl->DeleteTextures(1, &made);
  }
}

}  // namespace
}  // namespace fenra
