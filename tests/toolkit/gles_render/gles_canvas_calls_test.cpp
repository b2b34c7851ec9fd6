// What the GLES canvas asks of OpenGL ES, seen through a table of entry points that records
// some calls (and refuses some on demand) before handing them to the surfaceless context's own:
// which images and gradient tables it uploads and deletes, how many quads a line takes, the
// texture formats of each context version, and the failures that stop set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gles_render/gles_canvas.h"
#include "gles_render/surfaceless_gl.h"
#include "gles_render/gradient_lut.h"

namespace fenra {
namespace {

constexpr GLenum kR8 = 0x8229, kRed = 0x1903, kRgba8 = 0x8058;

struct CallSpy {
  GlesFunctions real;
  struct Upload {
    GLint internal_format;
    GLsizei width, height;
    GLenum format;
    bool operator==(const Upload&) const = default;
  };
  std::vector<Upload> uploads;
  std::vector<GLuint> made_textures, deleted_textures;
  std::vector<GLuint> made_programs, deleted_programs;
  int draws = 0;
  // Refusals: the compile of this kind of stage, every link, the location of this uniform.
  std::optional<GLenum> refused_stage;
  bool refuse_link = false;
  std::string missing_uniform;
  std::map<GLuint, GLenum> stages;
};

// The spy the recording entry points report to; they are plain functions, as GL's are.
CallSpy* spy = nullptr;

std::shared_ptr<const GlesFunctions> spied_functions() {
  GlesFunctions t = spy->real;
  t.TexImage2D = [](GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                    GLenum format, GLenum type, const void* data) {
    spy->uploads.push_back({internal, w, h, format});
    spy->real.TexImage2D(target, level, internal, w, h, border, format, type, data);
  };
  t.GenTextures = [](GLsizei n, GLuint* names) {
    spy->real.GenTextures(n, names);
    spy->made_textures.insert(spy->made_textures.end(), names, names + n);
  };
  t.DeleteTextures = [](GLsizei n, const GLuint* names) {
    spy->deleted_textures.insert(spy->deleted_textures.end(), names, names + n);
    spy->real.DeleteTextures(n, names);
  };
  t.CreateProgram = [] {
    const GLuint p = spy->real.CreateProgram();
    spy->made_programs.push_back(p);
    return p;
  };
  t.DeleteProgram = [](GLuint p) {
    spy->deleted_programs.push_back(p);
    spy->real.DeleteProgram(p);
  };
  t.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
    ++spy->draws;
    spy->real.DrawArrays(mode, first, count);
  };
  t.CreateShader = [](GLenum type) {
    const GLuint s = spy->real.CreateShader(type);
    spy->stages[s] = type;
    return s;
  };
  t.GetShaderiv = [](GLuint shader, GLenum pname, GLint* out) {
    spy->real.GetShaderiv(shader, pname, out);
    if (pname == GL_COMPILE_STATUS && spy->refused_stage == spy->stages[shader]) *out = GL_FALSE;
  };
  t.GetShaderInfoLog = [](GLuint shader, GLsizei size, GLsizei* length, GLchar* log) {
    if (spy->refused_stage != spy->stages[shader])
      return spy->real.GetShaderInfoLog(shader, size, length, log);
    std::snprintf(log, static_cast<std::size_t>(size), "stage refused by the test");
  };
  t.GetProgramiv = [](GLuint program, GLenum pname, GLint* out) {
    spy->real.GetProgramiv(program, pname, out);
    if (pname == GL_LINK_STATUS && spy->refuse_link) *out = GL_FALSE;
  };
  t.GetProgramInfoLog = [](GLuint program, GLsizei size, GLsizei* length, GLchar* log) {
    if (!spy->refuse_link) return spy->real.GetProgramInfoLog(program, size, length, log);
    std::snprintf(log, static_cast<std::size_t>(size), "link refused by the test");
  };
  t.GetUniformLocation = [](GLuint program, const GLchar* name) {
    if (spy->missing_uniform == name) return GLint{-1};
    return spy->real.GetUniformLocation(program, name);
  };
  return std::make_shared<const GlesFunctions>(t);
}

class GlesCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    context_ = surfaceless_gl(&why);
    if (!context_) GTEST_SKIP() << "no surfaceless OpenGL ES context here: " << why;
    calls_.real = *context_->gl;
    spy = &calls_;
  }
  void TearDown() override { spy = nullptr; }

  std::unique_ptr<GlesCanvas> canvas(std::uint32_t w, std::uint32_t h, bool gles3 = true) {
    return std::make_unique<GlesCanvas>(spied_functions(), gles3, w, h);
  }
  // Whether drawing the image uploaded it (it was not cached).
  bool uploaded(GlesCanvas& c, const std::vector<std::uint8_t>& image, std::uint32_t w,
                std::uint32_t h) {
    const auto before = calls_.uploads.size();
    c.draw_image_data(image, w, h, {0, 0, 4, 4}, 1);
    return calls_.uploads.size() > before;
  }

  const SurfacelessGl* context_ = nullptr;
  CallSpy calls_;
};

using GlesCallsDeathTest = GlesCalls;

std::vector<std::uint8_t> flat_image(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
  return std::vector<std::uint8_t>(std::size_t{w} * h * 4, value);
}

TEST_F(GlesCalls, ImagesPastTheBudgetGoLeastRecentlyDrawnFirst) {
  auto c = canvas(16, 16);
  // Nine images of 4 MiB: eight fill the 32 MiB budget exactly.
  constexpr std::uint32_t kSide = 1024;
  constexpr std::uint64_t kBytes = std::uint64_t{kSide} * kSide * 4;
  std::vector<std::vector<std::uint8_t>> images;
  for (int i = 0; i < 9; ++i) images.push_back(flat_image(kSide, kSide, std::uint8_t(10 + i)));
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(uploaded(*c, images[i], kSide, kSide)) << i;
  EXPECT_EQ(c->image_cache_size(), 8u);
  EXPECT_EQ(c->image_cache_bytes(), 8 * kBytes);
  EXPECT_TRUE(calls_.deleted_textures.empty());
  // Drawn again, the first is the most recent: the second is now the oldest.
  EXPECT_FALSE(uploaded(*c, images[0], kSide, kSide));
  EXPECT_TRUE(uploaded(*c, images[8], kSide, kSide));
  EXPECT_EQ(c->image_cache_size(), 8u);
  EXPECT_EQ(c->image_cache_bytes(), 8 * kBytes);
  EXPECT_EQ(calls_.deleted_textures.size(), 1u);
  EXPECT_FALSE(uploaded(*c, images[0], kSide, kSide));
  EXPECT_TRUE(uploaded(*c, images[1], kSide, kSide)) << "the oldest image stayed cached";
  // Taking it back in pushed out the third, the oldest after it.
  EXPECT_TRUE(uploaded(*c, images[2], kSide, kSide));
  EXPECT_FALSE(uploaded(*c, images[8], kSide, kSide));
}

TEST_F(GlesCalls, AnImageOverTheBudgetStaysCachedAloneUntilTheNextOneComes) {
  auto c = canvas(16, 16);
  // 40 MiB.
  constexpr std::uint32_t kW = 2560, kH = 4096;
  const auto big = flat_image(kW, kH, 200);
  EXPECT_TRUE(uploaded(*c, big, kW, kH));
  EXPECT_EQ(c->image_cache_size(), 1u);
  EXPECT_EQ(c->image_cache_bytes(), std::uint64_t{kW} * kH * 4);
  EXPECT_FALSE(uploaded(*c, big, kW, kH));
  EXPECT_TRUE(calls_.deleted_textures.empty());
  EXPECT_TRUE(uploaded(*c, flat_image(2, 2, 7), 2, 2));
  EXPECT_EQ(c->image_cache_size(), 1u);
  EXPECT_EQ(c->image_cache_bytes(), 16u);
  EXPECT_EQ(calls_.deleted_textures.size(), 1u);
}

TEST_F(GlesCalls, AGradientTableIsUploadedOnceAndReleasedWithTheCanvas) {
  auto c = canvas(64, 64);
  auto table_uploads = [&] {
    return std::count_if(calls_.uploads.begin(), calls_.uploads.end(), [](const auto& u) {
      return u.width == GLsizei(kGradientLutEntries) && u.height == 1;
    });
  };
  const Paint::Linear blue_to_red{{{{0, 0, 1, 1}, 0}, {{1, 0, 0, 1}, 1}}, 90, ColorSpace::Srgb};
  c->fill_linear_gradient({0, 0, 32, 32}, blue_to_red, {});
  c->fill_linear_gradient({32, 32, 32, 32}, blue_to_red, {});
  EXPECT_EQ(table_uploads(), 1);
  // The same stops in another direction use the same table.
  Paint::Linear turned = blue_to_red;
  turned.angle_deg = 0;
  c->fill_linear_gradient({32, 0, 32, 32}, turned, {});
  EXPECT_EQ(table_uploads(), 1);
  Paint::Radial other{{{{0, 1, 0, 1}, 0}, {{1, 1, 1, 1}, 1}}, 0.5f, 0.5f, 0.5f, ColorSpace::Srgb};
  c->fill_radial_gradient({0, 32, 32, 32}, other, {});
  EXPECT_EQ(table_uploads(), 2);

  const auto a = build_gradient_lut(blue_to_red.stops, ColorSpace::Srgb);
  const auto b = build_gradient_lut(other.stops, ColorSpace::Srgb);
  const GLuint first = c->lut_texture(a.bytes);
  EXPECT_EQ(c->lut_texture(a.bytes), first);
  EXPECT_NE(c->lut_texture(b.bytes), first);
  EXPECT_EQ(table_uploads(), 2);
  // Both tables' textures go with the canvas.
  const GLuint second = c->lut_texture(b.bytes);
  c.reset();
  EXPECT_EQ(std::count(calls_.deleted_textures.begin(), calls_.deleted_textures.end(), first), 1);
  EXPECT_EQ(std::count(calls_.deleted_textures.begin(), calls_.deleted_textures.end(), second), 1);
}

// Every popup and tooltip is a canvas of its own beside the window's: it compiles nothing, and
// the programs go with the last canvas of the context instead of staying behind each one.
TEST_F(GlesCalls, CanvasesOfOneContextShareItsProgramsAndTheLastOneDeletesThem) {
  const auto functions = spied_functions();
  auto window = std::make_unique<GlesCanvas>(functions, true, 16, 16);
  const std::vector<GLuint> made = calls_.made_programs;
  ASSERT_FALSE(made.empty());
  for (int i = 0; i < 3; ++i) GlesCanvas popup(functions, true, 8, 8);
  auto tooltip = std::make_unique<GlesCanvas>(functions, true, 8, 8);
  EXPECT_EQ(calls_.made_programs, made);
  window.reset();
  EXPECT_TRUE(calls_.deleted_programs.empty()) << "deleted while a canvas still draws with them";
  // The canvas left draws with them.
  tooltip->clear({0, 0, 0, 0});
  tooltip->fill_rounded_rect({0, 0, 8, 8}, {0, 0, 1, 1}, {});
  const auto px = tooltip->read_pixels();
  const std::size_t centre = (4 * 8 + 4) * 4;
  EXPECT_EQ(px[centre + 2], 255);
  EXPECT_EQ(px[centre + 3], 255);

  tooltip.reset();
  std::vector<GLuint> deleted = calls_.deleted_programs, expected = made;
  std::sort(deleted.begin(), deleted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(deleted, expected);
  // A canvas after the last one builds the set again.
  GlesCanvas next(functions, true, 8, 8);
  EXPECT_EQ(calls_.made_programs.size(), 2 * made.size());
}

TEST_F(GlesCalls, StraightLinesAreOneRectangleAndSlantedOnesASquarePerPixelOfLength) {
  const struct Case {
    const char* name;
    float x1, y1, x2, y2;
    int quads;
  } cases[] = {
      {"shorter than a tenth", 5, 5, 5.03f, 5.04f, 0},
      {"nearly level", 0, 1, 10, 1.05f, 1},
      {"nearly upright", 3, 2, 3.05f, 12, 1},
      {"slanted, 10.2 long", 2, 2, 8, 2 + std::sqrt(10.2f * 10.2f - 36), 11},
      {"slanted, 5 long", 1, 1, 4, 5, 5},
  };
  for (const auto& k : cases) {
    auto c = canvas(32, 32);
    const int before = calls_.draws;
    c->draw_line({0, 0, 1, 1}, k.x1, k.y1, k.x2, k.y2, 2);
    EXPECT_EQ(calls_.draws - before, k.quads) << k.name;
  }
  // The nearly level line is the rectangle 10 wide and 2 high centred on its first end.
  auto c = canvas(32, 32);
  c->draw_line({0, 0, 1, 1}, 0, 4, 10, 4.05f, 2);
  auto px = c->read_pixels();
  auto alpha = [&](int x, int y) {
    return int(px[(std::size_t(y) * 32 + std::size_t(x)) * 4 + 3]);
  };
  EXPECT_GT(alpha(1, 3), 200);
  EXPECT_GT(alpha(8, 4), 200);
  EXPECT_EQ(alpha(5, 1), 0);
  EXPECT_EQ(alpha(12, 4), 0);
  // The squares of a slanted translucent line overlap, and there it is denser than its colour.
  c->clear({0, 0, 0, 0});
  c->draw_line({0, 0, 1, 0.3f}, 2, 2, 26, 20, 4);
  px = c->read_pixels();
  EXPECT_GT(alpha(14, 11), 0.3 * 255 + 20);
}

TEST_F(GlesCalls, ColourTargetsAndTheGlyphAtlasTakeTheFormatsOfTheContextVersion) {
  using Upload = CallSpy::Upload;
  const struct Case {
    bool gles3;
    Upload colour, atlas, image;
  } cases[] = {
      {true, {kRgba8, 40, 20, GL_RGBA}, {kR8, 2048, 2048, kRed}, {kRgba8, 2, 2, GL_RGBA}},
      {false,
       {GL_RGBA, 40, 20, GL_RGBA},
       {GL_LUMINANCE, 2048, 2048, GL_LUMINANCE},
       {GL_RGBA, 2, 2, GL_RGBA}},
  };
  std::vector<std::vector<std::uint8_t>> drawn;
  for (const auto& k : cases) {
    calls_.uploads.clear();
    auto c = canvas(40, 20, k.gles3);
    EXPECT_EQ(calls_.uploads, (std::vector<Upload>{k.colour, k.atlas})) << k.gles3;
    calls_.uploads.clear();
    auto layer = c->new_layer(40, 20);
    EXPECT_EQ(calls_.uploads, (std::vector<Upload>{k.colour, k.atlas})) << k.gles3;
    calls_.uploads.clear();
    const std::vector<std::uint8_t> image{255, 0, 0,   255, 0,  255, 0,  128,
                                          0,   0, 255, 255, 90, 90,  90, 0};
    c->draw_image_data(image, 2, 2, {30, 2, 8, 8}, 1);
    EXPECT_EQ(calls_.uploads, std::vector<Upload>{k.image}) << k.gles3;
    c->fill_rounded_rect({2, 2, 14, 14}, {0.2f, 0.4f, 0.8f, 0.7f}, CornerRadii::all(5));
    c->draw_text("Ag", {0, 0, 0, 1}, 16, 15, 13);
    drawn.push_back(c->read_pixels());
  }
  // Either format draws the same coverage.
  EXPECT_EQ(drawn[0], drawn[1]);
}

TEST_F(GlesCallsDeathTest, ACompileFailureStopsNamingTheStage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  calls_.refused_stage = GL_VERTEX_SHADER;
  EXPECT_DEATH(canvas(8, 8), "GlesCanvas: VS: stage refused by the test");
  calls_.refused_stage = GL_FRAGMENT_SHADER;
  EXPECT_DEATH(canvas(8, 8), "GlesCanvas: FS: stage refused by the test");
}

TEST_F(GlesCallsDeathTest, ALinkFailureOrAMissingUniformStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  calls_.refuse_link = true;
  EXPECT_DEATH(canvas(8, 8), "GlesCanvas: Link: link refused by the test");
  calls_.refuse_link = false;
  calls_.missing_uniform = "u_fade_bottom_px";
  EXPECT_DEATH(canvas(8, 8), "GlesCanvas: uniform u_fade_bottom_px missing");
}

}  // namespace
}  // namespace fenra
