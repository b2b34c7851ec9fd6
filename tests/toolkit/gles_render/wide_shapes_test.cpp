// Shapes, gradients, shadows and textures far wider or taller than 2048 px on the GLES canvas:
// its fragment stages run at medium precision, which Mesa's software rasteriser (like many
// phone GPUs) evaluates in 16-bit floats, so every place must be measured where it stays
// exact. A wide field with its focus outline, a slider track and a gradient are drawn on both
// canvases and must agree at their round ends as narrow ones do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gles_render/gles_canvas.h"
#include "gles_render/gradient_lut.h"
#include "toolkit/gles_render/gles_test_canvas.h"
#include "layout/layout.h"
#include "software_render/software_canvas.h"

namespace fenra {
namespace {

int channel(std::span<const std::uint8_t> px, std::uint32_t w, int x, int y, int c) {
  return px[(static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4 +
            static_cast<std::size_t>(c)];
}

constexpr std::uint32_t kWide = 2600, kSceneHeight = 200;
constexpr float kInset = 16;
constexpr Element::SlotFrame kFieldBox{kInset, 16, kWide - 2 * kInset, 44},
    kSliderBox{kInset, 80, kWide - 2 * kInset, 32},
    kGradientBox{kInset, 136, kWide - 2 * kInset, 40};

// Dark until 95 % of the width, then quickly light: the colour changes fastest at the far end,
// where a coarse position shows as steps.
const std::vector<ColorStop> kLateStops = {
    {{0.1f, 0.2f, 0.5f, 1}, 0}, {{0.1f, 0.2f, 0.5f, 1}, 0.95f}, {{0.95f, 0.8f, 0.2f, 1}, 1}};

Element wide_scene() {
  Element::TextField field;
  // A plain track in a strong colour, so that its round ends show.
  Element::Slider slider;
  slider.paint = Paint::solid({0.2f, 0.3f, 0.7f, 1});
  slider.value = 0.5f;
  Element::Spacer spacer;
  spacer.width = Length::px(kGradientBox.width);
  spacer.height = Length::px(kGradientBox.height);
  Element::Container painted;
  painted.background = Paint{Paint::Linear{kLateStops, 90, ColorSpace::Srgb}};
  painted.radii = CornerRadii::all(20);
  painted.child = Element(spacer);
  Element::Stack stack;
  for (auto [e, frame] : {std::pair{Element(field), kFieldBox},
                          {Element(slider), kSliderBox},
                          {Element(std::move(painted)), kGradientBox}}) {
    Element::StackSlot slot;
    slot.child = std::move(e);
    slot.frame = frame;
    stack.children.push_back(std::move(slot));
  }
  return Element(std::move(stack));
}

// Draws the scene with its text field focused (an outline round it).
void draw_focused_field_scene(Canvas& canvas) {
  const Element scene = wide_scene();
  const Rect all{0, 0, static_cast<float>(kWide), static_cast<float>(kSceneHeight)};
  DrawState first;
  canvas.clear({0, 0, 0, 0});
  draw_layout(scene, canvas, all, first, 0);
  DrawState focused;
  for (const auto& r : first.hit_regions)
    if (std::holds_alternative<Interaction::TextEdit>(r.interaction.kind))
      focused.focused = r.widget_index;
  ASSERT_TRUE(focused.focused) << "the scene has no text field";
  canvas.clear({0, 0, 0, 0});
  draw_layout(scene, canvas, all, focused, 0);
}

struct EndWindow {
  const char* what;
  Element::SlotFrame box;
  bool far_end;
  bool alpha_only;  // the software canvas paints a gradient as its first stop
};

// Within `reach` px of one end of a shape: how many pixels are off by more than the canvases'
// edges explain on a compared channel, and the largest gap. The GLES canvas smooths an edge over
// 2 px where the software canvas takes one, which moves a pixel by up to 0.16 of the contrast,
// 41 for black on white.
struct EndDifference {
  int off = 0, largest = 0;
};

EndDifference compare_end(std::span<const std::uint8_t> gles,
                          std::span<const std::uint8_t> software, const EndWindow& end) {
  constexpr int kReach = 72, kMargin = 8;
  const int x0 = end.far_end ? static_cast<int>(end.box.x + end.box.width) - kReach + kMargin
                             : static_cast<int>(end.box.x) - kMargin;
  EndDifference r;
  for (int y = static_cast<int>(end.box.y) - kMargin;
       y < static_cast<int>(end.box.y + end.box.height) + kMargin; ++y)
    for (int x = x0; x < x0 + kReach; ++x) {
      int gap = 0;
      for (int c = end.alpha_only ? 3 : 0; c < 4; ++c)
        gap = std::max(gap,
                       std::abs(channel(gles, kWide, x, y, c) - channel(software, kWide, x, y, c)));
      r.largest = std::max(r.largest, gap);
      if (gap > 48) ++r.off;
    }
  return r;
}

TEST(WideShapes, AFieldSliderAndGradientWiderThan2048PxKeepTheirRoundEnds) {
  auto gles = make_gles(kWide, kSceneHeight);
  REQUIRE_GL(gles);
  SoftwareCanvas software(kWide, kSceneHeight);
  draw_focused_field_scene(*gles);
  draw_focused_field_scene(software);
  const auto g = gles->read_pixels();
  const auto s = software.pixels();
  for (const EndWindow& end : {EndWindow{"field, near end", kFieldBox, false, false},
                               EndWindow{"field, far end", kFieldBox, true, false},
                               EndWindow{"slider, near end", kSliderBox, false, false},
                               EndWindow{"slider, far end", kSliderBox, true, false},
                               EndWindow{"gradient, near end", kGradientBox, false, true},
                               EndWindow{"gradient, far end", kGradientBox, true, true}}) {
    const EndDifference d = compare_end(g, s, end);
    EXPECT_EQ(d.off, 0) << end.what << ": largest gap " << d.largest;
  }
}

// The gradient's colour at a pixel is the table's at the pixel's place along it.
TEST(WideShapes, AGradientWiderThan2048PxFollowsItsTableWithoutSteps) {
  auto gles = make_gles(kWide, kSceneHeight);
  REQUIRE_GL(gles);
  draw_focused_field_scene(*gles);
  const auto px = gles->read_pixels();
  const GradientLut table = build_gradient_lut(kLateStops, ColorSpace::Srgb);
  auto table_at = [&](double t, int c) {
    const double texel = (t - kGradientLutMin) / kGradientLutSpan * kGradientLutEntries - 0.5;
    const double i0 = std::floor(texel);
    auto entry = [&](double i) {
      const auto k = static_cast<std::size_t>(std::clamp(i, 0.0, kGradientLutEntries - 1.0));
      return static_cast<double>(table.bytes[k * 4 + static_cast<std::size_t>(c)]);
    };
    return entry(i0) + (entry(i0 + 1) - entry(i0)) * (texel - i0);
  };
  const int y = static_cast<int>(kGradientBox.y + kGradientBox.height / 2);
  int worst = 0, worst_x = 0;
  // Clear of the round ends, whose coverage fades the colour.
  for (int x = static_cast<int>(kGradientBox.x) + 24;
       x < static_cast<int>(kGradientBox.x + kGradientBox.width) - 24; ++x) {
    const double t = (x + 0.5 - kGradientBox.x) / kGradientBox.width;
    for (int c = 0; c < 3; ++c) {
      const int gap =
          static_cast<int>(std::lround(std::fabs(channel(px, kWide, x, y, c) - table_at(t, c))));
      if (gap > worst) {
        worst = gap;
        worst_x = x;
      }
    }
  }
  EXPECT_LE(worst, 2) << "at x " << worst_x;
}

// Drop and inset shadows and radial gradients are the GLES canvas's own, with nothing to
// compare against; a shape centred on the canvas must come out as its own mirror image.
TEST(WideShapes, ShadowsAndRadialGradientsWiderThan2048PxAreMirrorImagesEndToEnd) {
  const Rect shape{100, 24, kWide - 200.0f, 40};
  const struct Case {
    const char* what;
    void (*draw)(GlesCanvas&, Rect);
  } cases[] = {
      {"drop shadow",
       [](GlesCanvas& c, Rect r) {
         c.draw_shadow(r, {0, 0, 12, 2, {0, 0, 0, 0.8f}, BlendMode::Normal}, CornerRadii::all(20));
       }},
      {"inset shadow",
       [](GlesCanvas& c, Rect r) {
         c.fill_rounded_rect(r, {1, 1, 1, 1}, CornerRadii::all(20));
         c.draw_inset_shadow(r, {0, 0, 8, 1, {0, 0, 0, 0.9f}, BlendMode::Normal},
                             CornerRadii::all(20));
       }},
      {"radial gradient",
       [](GlesCanvas& c, Rect r) {
         c.fill_radial_gradient(r,
                                {{{{1, 1, 1, 1}, 0.9f}, {{0.1f, 0.2f, 0.6f, 1}, 1}},
                                 0.5f,
                                 0.5f,
                                 0.5f,
                                 ColorSpace::Srgb},
                                CornerRadii::all(20));
       }},
  };
  constexpr std::uint32_t kHeight = 88;
  for (const auto& k : cases) {
    auto c = make_gles(kWide, kHeight);
    REQUIRE_GL(c);
    k.draw(*c, shape);
    const auto px = c->read_pixels();
    int off = 0, largest = 0;
    for (int y = 0; y < static_cast<int>(kHeight); ++y)
      for (int x = 0; x < 160; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          const int gap = std::abs(channel(px, kWide, x, y, ch) -
                                   channel(px, kWide, static_cast<int>(kWide) - 1 - x, y, ch));
          largest = std::max(largest, gap);
          if (gap > 2) ++off;
        }
    EXPECT_EQ(off, 0) << k.what << ": largest gap " << largest;
  }
}

// Each pixel of a texture 2600 px long, drawn one to one, lands on its own place: an image,
// a layer blitted back, and the snapshot the overlay inset shadow blends with.
TEST(WideShapes, TexturesLongerThan2048PxLandPixelForPixel) {
  constexpr std::uint32_t kLong = 2600, kShort = 4;
  auto coded = [](std::uint32_t w, std::uint32_t h, bool by_row) {
    std::vector<std::uint8_t> v(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t at = by_row ? y : x;
        auto* p = &v[(std::size_t{y} * w + x) * 4];
        p[0] = static_cast<std::uint8_t>(at & 255);
        p[1] = static_cast<std::uint8_t>(at >> 8);
        p[2] = 0;
        p[3] = 255;
      }
    return v;
  };
  const struct Case {
    const char* what;
    bool tall;
    void (*draw)(GlesCanvas&, const std::vector<std::uint8_t>&, std::uint32_t, std::uint32_t);
  } cases[] = {
      {"tall image", true,
       [](GlesCanvas& c, const std::vector<std::uint8_t>& img, std::uint32_t w, std::uint32_t h) {
         c.draw_image_data(img, w, h, {0, 0, float(w), float(h)}, 1);
       }},
      {"tall layer", true,
       [](GlesCanvas& c, const std::vector<std::uint8_t>& img, std::uint32_t w, std::uint32_t h) {
         auto layer = c.new_layer(w, h);
         layer->draw_image_data(img, w, h, {0, 0, float(w), float(h)}, 1);
         c.blit_layer(*layer, 0, 0, 0);
       }},
      // A grey of 0.5 overlaid leaves every colour as it was, so the snapshot shows through.
      {"overlay on a wide canvas", false,
       [](GlesCanvas& c, const std::vector<std::uint8_t>& img, std::uint32_t w, std::uint32_t h) {
         c.draw_image_data(img, w, h, {0, 0, float(w), float(h)}, 1);
         c.draw_inset_shadow({-4, -4, float(w) + 8, float(h) + 8},
                             {0, 0, 0, 100, {0.5f, 0.5f, 0.5f, 1}, BlendMode::Overlay}, {});
       }},
  };
  for (const auto& k : cases) {
    const std::uint32_t w = k.tall ? kShort : kLong, h = k.tall ? kLong : kShort;
    auto c = make_gles(w, h);
    REQUIRE_GL(c);
    k.draw(*c, coded(w, h, k.tall), w, h);
    const auto px = c->read_pixels();
    int wrong = 0, first = -1;
    for (int i = 0; i < static_cast<int>(kLong); ++i) {
      const int x = k.tall ? 1 : i, y = k.tall ? i : 1;
      const int got = channel(px, w, x, y, 0) | channel(px, w, x, y, 1) << 8;
      if (got != i && wrong++ == 0) first = i;
    }
    EXPECT_EQ(wrong, 0) << k.what << ": first at " << first;
  }
}

}  // namespace
}  // namespace fenra
