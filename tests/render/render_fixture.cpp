// Draws each named scene and compares it with tests/fixtures/render/<name>.png.
// `render_fixture_tests --write DIR` writes the scenes as PNG files instead, to look at them;
// FENRA_UPDATE_PICTURES=1 renews the reference pictures after an intended change.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "render/scenes.h"
#include "support/picture.h"

namespace fenra::render_fixture {
namespace {

const std::filesystem::path kExpected =
    std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures/render";

class RenderScene : public testing::TestWithParam<Scene> {};

// Rasterisers may differ by a level or two at anti-aliased edges between library versions; a
// changed rule (byte order, a corner, a clip edge) moves many pixels by far more.
TEST_P(RenderScene, MatchesTheReferencePicture) {
  const Scene& scene = GetParam();
  SoftwareCanvas canvas(scene.width, scene.height);
  scene.draw(canvas);
  const auto reference = kExpected / (scene.name + ".png");
  const auto d = test_support::compare_with_reference(
      canvas.pixels(), static_cast<int>(scene.width), static_cast<int>(scene.height), reference,
      test_support::ColorForm::Premultiplied, 3);
  ASSERT_TRUE(d.reference_read) << "no reference picture for " << scene.name;
  ASSERT_TRUE(d.same_size) << scene.name;
  EXPECT_LE(d.differing_pixels, d.pixels / 500)
      << scene.name << ": " << d.differing_pixels << " pixels differ, worst by " << d.worst
      << "; drawn picture: " << d.drawn;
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
      const auto picture = test_support::straight_from_premultiplied(
          canvas.pixels(), static_cast<int>(scene.width), static_cast<int>(scene.height));
      if (!test_support::write_png(dir / (scene.name + ".png"), picture)) return 1;
    }
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
