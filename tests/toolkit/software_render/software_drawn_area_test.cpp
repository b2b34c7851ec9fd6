// A software canvas of its own memory knows where it has drawn: a clear touches only that, and a
// blit of it composites only that. Drawing into outside memory, a canvas counts every pixel as
// drawn, as every canvas did before; the two must always hold and leave the same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "software_render/software_canvas.h"

namespace fenra {
namespace {

// The same canvas twice: one that knows where it has drawn, and one drawing into outside memory,
// which counts every pixel as drawn.
struct Pair {
  Pair(std::uint32_t w, std::uint32_t h)
      : memory(std::size_t{w} * h * 4, 0), known(w, h), whole(w, h, memory) {}
  std::vector<std::uint8_t> memory;
  SoftwareCanvas known;
  SoftwareCanvas whole;
};

class Scenes {
 public:
  explicit Scenes(std::uint32_t seed) : rng_(seed) {}

  float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  int whole(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return whole(0, 99) < percent; }

  Color colour() {
    // Opaque, translucent, fully transparent and (now and then) unusable colours.
    const float a = chance(40) ? 1.0f : chance(10) ? 0.0f : real(0, 1);
    if (chance(3)) return Color{2, -1, 0, a};
    return Color{real(0, 1), real(0, 1), real(0, 1), a};
  }

  Rect rect(std::uint32_t w, std::uint32_t h) {
    // Whole and fractional positions, partly or wholly off the canvas.
    auto at = [&](float extent) {
      const float v = real(-0.3f * extent, 1.1f * extent);
      return chance(50) ? static_cast<float>(static_cast<int>(v)) : v;
    };
    return Rect{at(static_cast<float>(w)), at(static_cast<float>(h)), real(0, 0.7f * w),
                real(0, 0.7f * h)};
  }

  // One random operation, the same on both canvases.
  void draw(Pair& p, int depth) {
    const std::uint32_t w = p.known.width(), h = p.known.height();
    switch (whole(0, 10)) {
      case 0: {
        const Rect r = rect(w, h);
        const Color c = colour();
        const CornerRadii radii = chance(50) ? CornerRadii{} : CornerRadii::all(real(0, 8));
        for (auto* c2 : {&p.known, &p.whole}) c2->fill_rounded_rect(r, c, radii);
        break;
      }
      case 1: {
        const Rect r = rect(w, h);
        const Color c = colour();
        const float width = real(0.5f, 4);
        for (auto* c2 : {&p.known, &p.whole})
          c2->stroke_rounded_rect(r, c, CornerRadii::all(3), width);
        break;
      }
      case 2: {
        const Rect r = rect(w, h);
        const Color c = colour();
        const float width = real(0.5f, 3);
        for (auto* c2 : {&p.known, &p.whole})
          c2->draw_line(c, r.x, r.y, r.x + r.width, r.y + r.height, width);
        break;
      }
      case 3: {
        const auto iw = static_cast<std::uint32_t>(whole(1, 12));
        const auto ih = static_cast<std::uint32_t>(whole(1, 12));
        std::vector<std::uint8_t> bytes(std::size_t{iw} * ih * 4);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(whole(0, 255));
        const Rect r = rect(w, h);
        const float opacity = real(0, 1);
        for (auto* c2 : {&p.known, &p.whole}) c2->draw_image_data(bytes, iw, ih, r, opacity);
        break;
      }
      case 4: {
        static const char* const kTexts[] = {"Wi-Fi", "Ag", "Settings 12", "x"};
        const char* t = kTexts[whole(0, 3)];
        const Color c = colour();
        const float x = real(-20, static_cast<float>(w)), y = real(0, static_cast<float>(h) + 10);
        const float size = real(6, 20);
        for (auto* c2 : {&p.known, &p.whole}) c2->draw_text(t, c, x, y, size);
        break;
      }
      case 5: {
        std::vector<Rect> rects;
        for (int i = whole(1, 3); i > 0; --i) rects.push_back(rect(w, h));
        if (chance(15)) rects.push_back(Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
        for (auto* c2 : {&p.known, &p.whole}) c2->clear_rects(rects);
        break;
      }
      case 6: {
        const Color c = chance(50) ? Color{0, 0, 0, 0} : colour();
        for (auto* c2 : {&p.known, &p.whole}) c2->clear(c);
        break;
      }
      case 7: {
        std::vector<Rect> clip;
        for (int i = whole(1, 3); i > 0; --i) clip.push_back(rect(w, h));
        for (auto* c2 : {&p.known, &p.whole}) c2->set_clip_rects(clip);
        break;
      }
      case 8:
        for (auto* c2 : {&p.known, &p.whole}) c2->clear_clip();
        break;
      default: {
        if (depth > 1) break;
        // A layer drawn in turn, laid onto both.
        Pair layer(static_cast<std::uint32_t>(whole(1, 40)),
                   static_cast<std::uint32_t>(whole(1, 40)));
        for (int i = whole(0, 8); i > 0; --i) draw(layer, depth + 1);
        expect_same(layer);
        const int x = whole(-20, static_cast<int>(w)), y = whole(-20, static_cast<int>(h));
        p.known.blit_layer(layer.known, x, y, 0);
        p.whole.blit_layer(layer.whole, x, y, 0);
        break;
      }
    }
  }

  static void expect_same(const Pair& p) {
    const auto a = p.known.pixels(), b = p.whole.pixels();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      const std::size_t px = i / 4;
      FAIL() << "pixel (" << px % p.known.width() << ", " << px / p.known.width() << ") byte "
             << i % 4 << ": " << int{a[i]} << " where a whole-canvas clear gives " << int{b[i]};
    }
  }

 private:
  std::mt19937 rng_;
};

TEST(SoftwareCanvasDrawnArea, ClearsAndBlitsOfWhatWasDrawnEqualThoseOfTheWholeCanvas) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("scene " + std::to_string(seed));
    Scenes s(seed);
    Pair layer(static_cast<std::uint32_t>(s.whole(1, 70)),
               static_cast<std::uint32_t>(s.whole(1, 70)));
    for (int i = s.whole(0, 24); i > 0; --i) s.draw(layer, 0);
    Scenes::expect_same(layer);
    if (::testing::Test::HasFailure()) return;

    // Laid onto the same page twice, at the same place through the same clip.
    Pair page(90, 90);
    page.known.clear(Color{0.95f, 0.95f, 0.96f, 1});
    page.whole.clear(Color{0.95f, 0.95f, 0.96f, 1});
    for (int i = s.whole(0, 4); i > 0; --i) s.draw(page, 1);
    if (s.chance(50)) {
      const Rect clip = s.rect(90, 90);
      page.known.set_clip_rects({clip});
      page.whole.set_clip_rects({clip});
    }
    const int x = s.whole(-30, 90), y = s.whole(-30, 90);
    page.known.blit_layer(layer.known, x, y, 0);
    page.whole.blit_layer(layer.whole, x, y, 0);
    Scenes::expect_same(page);
    if (::testing::Test::HasFailure()) return;
  }
}

// A scroll area's new layer, cleared and then given one row: its clear writes nothing and its
// blit composites the row alone, not the whole layer.
TEST(SoftwareCanvasDrawnArea, ANewLayerCountsOnlyWhatIsDrawnIntoIt) {
  SoftwareCanvas page(400, 300);
  auto layer_canvas = page.new_layer(400, 300);
  auto& layer = static_cast<SoftwareCanvas&>(*layer_canvas);
  EXPECT_TRUE(layer.drawn_boxes().empty());
  const Rect all{0, 0, 400, 300};
  layer.clear_rects(std::span<const Rect>(&all, 1));
  EXPECT_TRUE(layer.drawn_boxes().empty());

  layer.fill_rounded_rect(Rect{20, 40, 24, 24}, Color{0, 0, 0, 1}, CornerRadii::all(4));
  layer.draw_text("About this phone", Color{0.1f, 0.1f, 0.1f, 1}, 60, 58, 16);
  std::size_t drawn = 0;
  for (const auto& b : layer.drawn_boxes()) {
    EXPECT_GE(b.y0, 30);
    EXPECT_LE(b.y1, 70);
    drawn += static_cast<std::size_t>(b.x1 - b.x0) * static_cast<std::size_t>(b.y1 - b.y0);
  }
  EXPECT_GT(drawn, 0u);
  EXPECT_LT(drawn, 400u * 300 / 10);

  // Cleared, it is clear again.
  layer.clear_rects(std::span<const Rect>(&all, 1));
  EXPECT_TRUE(layer.drawn_boxes().empty());
  for (auto b : std::as_const(layer).pixels()) ASSERT_EQ(b, 0);
}

}  // namespace
}  // namespace fenra
