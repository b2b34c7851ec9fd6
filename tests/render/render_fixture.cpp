// Draws each named scene and compares it with tests/fixtures/render/<name>.png.
// `render_fixture_tests --write DIR` writes the scenes as PNG files instead, to look at them or
// to renew the reference pictures after an intended change.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "render/scenes.h"

namespace fenra::render_fixture {
namespace {

const std::filesystem::path kExpected =
    std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures/render";

// Cairo's ARGB32 is a native-endian word; the canvas keeps bytes R, G, B, A. Both premultiplied.
bool write_png(const SoftwareCanvas& c, const std::filesystem::path& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(c.width()),
                                                  static_cast<int>(c.height()));
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const auto px = c.pixels();
  for (std::uint32_t y = 0; y < c.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (std::uint32_t x = 0; x < c.width(); ++x) {
      const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * c.width() + x) * 4];
      row[x] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
               (std::uint32_t{p[1]} << 8) | p[2];
    }
  }
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// The picture as premultiplied R, G, B, A bytes; empty when it cannot be read.
std::vector<std::uint8_t> read_png(const std::filesystem::path& path, std::uint32_t& w,
                                   std::uint32_t& h) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  std::vector<std::uint8_t> out;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    w = static_cast<std::uint32_t>(cairo_image_surface_get_width(s));
    h = static_cast<std::uint32_t>(cairo_image_surface_get_height(s));
    const bool has_alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    out.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t v = row[x];
        std::uint8_t* p = &out[(static_cast<std::size_t>(y) * w + x) * 4];
        p[0] = static_cast<std::uint8_t>(v >> 16);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v);
        p[3] = has_alpha ? static_cast<std::uint8_t>(v >> 24) : 255;
      }
    }
  }
  cairo_surface_destroy(s);
  return out;
}

class RenderScene : public testing::TestWithParam<Scene> {};

// Rasterisers may differ by a level or two at anti-aliased edges between library versions; a
// changed rule (byte order, a corner, a clip edge) moves many pixels by far more.
TEST_P(RenderScene, MatchesTheReferencePicture) {
  const Scene& scene = GetParam();
  SoftwareCanvas canvas(scene.width, scene.height);
  scene.draw(canvas);
  std::uint32_t w = 0, h = 0;
  const auto expected = read_png(kExpected / (scene.name + ".png"), w, h);
  ASSERT_FALSE(expected.empty()) << "no reference picture for " << scene.name;
  ASSERT_EQ(w, scene.width);
  ASSERT_EQ(h, scene.height);
  const auto got = canvas.pixels();
  std::size_t off = 0;
  int worst = 0;
  for (std::size_t i = 0; i < expected.size(); i += 4) {
    int d = 0;
    for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(int{got[i + k]} - int{expected[i + k]}));
    worst = std::max(worst, d);
    if (d > 3) ++off;
  }
  const std::size_t pixels = expected.size() / 4;
  EXPECT_LE(off, pixels / 500) << scene.name << ": " << off << " pixels differ, worst by " << worst;
  if (off > pixels / 500) {
    const auto dump = std::filesystem::path(testing::TempDir()) / (scene.name + "-actual.png");
    write_png(canvas, dump);
    std::cerr << "actual picture written to " << dump << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderScene, testing::ValuesIn(scenes()),
                         [](const testing::TestParamInfo<Scene>& info) { return info.param.name; });

}  // namespace
}  // namespace fenra::render_fixture

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    for (const auto& scene : fenra::render_fixture::scenes()) {
      fenra::SoftwareCanvas canvas(scene.width, scene.height);
      scene.draw(canvas);
      if (!fenra::render_fixture::write_png(canvas, dir / (scene.name + ".png"))) return 1;
    }
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
