#include "widget/small_widgets.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "software_render/software_canvas.h"
#include "fenra/combo_state.h"
#include "theme/active.h"
#include "theme/assets.h"
#include "toolkit/widget/fixed_canvas.h"
#include "widget/draw_widget.h"

namespace fenra {
namespace {

using Px = std::array<std::uint8_t, 4>;

Px at(const SoftwareCanvas& c, std::uint32_t x, std::uint32_t y) {
  const auto p = c.pixels().subspan((static_cast<std::size_t>(y) * c.width() + x) * 4, 4);
  return {p[0], p[1], p[2], p[3]};
}

bool same_pixels(const SoftwareCanvas& a, const SoftwareCanvas& b) {
  return std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin(), b.pixels().end());
}

// Every test draws with the built-in theme unless it installs another; the first-use warning
// is expected and kept out of the log.
class SmallWidgets : public testing::Test {
 protected:
  void SetUp() override {
    reset_active_theme_for_tests();
    clear_icon_cache();
    testing::internal::CaptureStderr();
    (void)active_theme();
    (void)testing::internal::GetCapturedStderr();
  }
  void TearDown() override {
    reset_active_theme_for_tests();
    clear_icon_cache();
  }
};

TEST(WindowControlGlyph, IconSizeIsFortyFourPercentOfTheShorterSideAtLeastEight) {
  EXPECT_EQ(window_control_icon_size({0, 0, 20, 40}), 9u);
  EXPECT_EQ(window_control_icon_size({0, 0, 10, 10}), 8u);
  EXPECT_EQ(window_control_icon_size({0, 0, 100, 50}), 22u);
  EXPECT_EQ(window_control_icon_size({0, 0, NAN, NAN}), 8u);
}

TEST_F(SmallWidgets, WithoutThemeIconsGlyphsAreDrawnAsVectors) {
  const Color white{1, 1, 1, 1};
  // Close: a diagonal cross through the centre, nothing at the middle of its edges.
  SoftwareCanvas close(40, 40);
  draw_window_control_glyph(close, WindowControlKind::Close, {0, 0, 40, 40}, white);
  EXPECT_EQ(at(close, 20, 20)[3], 255);
  EXPECT_EQ(at(close, 20, 12)[3], 0);
  EXPECT_GT(at(close, 13, 13)[3], 0);
  // Restore: two outlined squares of side 1.55c; their overlap's inside stays empty.
  SoftwareCanvas restore(100, 100);
  draw_window_control_glyph(restore, WindowControlKind::Restore, {0, 0, 100, 100}, white);
  const float c = 22;
  EXPECT_EQ(at(restore, 50 - 0.45f * c + 12, 50 - c)[3], 255);  // top edge of the back square
  EXPECT_EQ(at(restore, 50 - c, 50 - 0.45f * c + 12)[3], 255);  // left edge of the front one
  EXPECT_EQ(at(restore, 50, 50)[3], 0);                         // inside both
  // Minimize: one line below the centre.
  SoftwareCanvas minimize(100, 100);
  draw_window_control_glyph(minimize, WindowControlKind::Minimize, {0, 0, 100, 100}, white);
  EXPECT_EQ(at(minimize, 50, 64)[3], 255);
  EXPECT_EQ(at(minimize, 50, 50)[3], 0);
}

TEST_F(SmallWidgets, ThemeIconsReplaceTheVectorGlyphTintedInTheColour) {
  SoftwareCanvas vector(40, 40);
  draw_window_control_glyph(vector, WindowControlKind::Close, {0, 0, 40, 40}, {1, 0, 0, 1});
  Theme t;
  t.id = t.name = "icons";
  t.folder = std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures/themes/icons-a";
  set_active_theme(std::move(t));
  SoftwareCanvas themed(40, 40);
  draw_window_control_glyph(themed, WindowControlKind::Close, {0, 0, 40, 40}, {1, 0, 0, 1});
  EXPECT_FALSE(same_pixels(vector, themed));
  EXPECT_EQ(at(themed, 20, 20), (Px{255, 0, 0, 255}));
  EXPECT_EQ(icon_cache_size(), 1u);  // one 18 px close icon
}

TEST_F(SmallWidgets, ProgressBarFillsTrackThenFraction) {
  const Color bar{0, 0, 1, 1};
  SoftwareCanvas empty(412, 40);  // viewport side 412: the track is 6 px thick
  draw_progress_bar({bar, 0}, empty, {0, 0, 200, 40});
  EXPECT_EQ(at(empty, 100, 20), (Px{0, 0, 0, 26}));  // divider black at 0.1
  EXPECT_EQ(at(empty, 100, 10), (Px{0, 0, 0, 0}));

  SoftwareCanvas over(412, 40);
  draw_progress_bar({bar, 1.2f}, over, {0, 0, 200, 40});
  EXPECT_EQ(at(over, 230, 20), (Px{0, 0, 255, 255}));
  EXPECT_EQ(at(over, 250, 20), (Px{0, 0, 0, 0}));
}

TEST_F(SmallWidgets, SpinnerArcDependsOnlyOnThePhaseFraction) {
  SoftwareCanvas a(48, 48), b(48, 48), tiny(48, 48);
  draw_spinner({{1, 0, 0, 1}, 0.25f, 48, 4}, a, {0, 0, 48, 48});
  draw_spinner({{1, 0, 0, 1}, 1.25f, 48, 4}, b, {0, 0, 48, 48});
  EXPECT_TRUE(same_pixels(a, b));
  // Phase 0.25 starts at the bottom (angles run clockwise with y down).
  EXPECT_EQ(at(a, 22, 45)[0], 255);
  EXPECT_LT(at(a, 26, 45)[0], 255);  // before the start only the faint track
  draw_spinner({{1, 0, 0, 1}, 0, 48, 4}, tiny, {0, 0, 3, 48});
  EXPECT_TRUE(
      std::all_of(tiny.pixels().begin(), tiny.pixels().end(), [](auto v) { return v == 0; }));
}

TEST_F(SmallWidgets, CustomPaintCallsPaintersAndSkipsTexturesOnSoftware) {
  SoftwareCanvas c(10, 10);
  Rect seen{};
  Element::CustomPaint painter;
  painter.callback = Element::Painter(
      std::make_shared<const std::function<void(Canvas&, Rect)>>([&](Canvas& canvas, Rect r) {
        seen = r;
        canvas.clear({1, 1, 1, 1});
      }));
  draw_custom_paint(painter, c, {1, 2, 3, 4});
  EXPECT_EQ(seen, (Rect{1, 2, 3, 4}));
  bool asked = false;
  Element::CustomPaint texture;
  texture.callback = Element::TextureProvider(
      std::make_shared<const std::function<std::uint32_t(const GlesFunctions&, Rect)>>(
          [&](const GlesFunctions&, Rect) {
            asked = true;
            return 7u;
          }));
  draw_custom_paint(texture, c, {0, 0, 10, 10});
  EXPECT_FALSE(asked);
}

TEST(MeasureImage, KeepsTheAspectRatioAccordingToTheViewport) {
  struct Case {
    std::uint32_t canvas_w, canvas_h;
    Element::Image image;
    float available;
    std::pair<float, float> expected;
  };
  auto img = [](std::uint32_t w, std::uint32_t h) {
    Element::Image i;
    i.pixel_width = w;
    i.pixel_height = h;
    return i;
  };
  auto sized = [&](std::uint32_t w, std::uint32_t h, Length l) {
    auto i = img(w, h);
    i.size = l;
    return i;
  };
  auto explicit_size = [&](Length w, Length h) {
    auto i = img(10, 10);
    i.explicit_size = std::pair{w, h};
    return i;
  };
  const Case cases[] = {
      {100, 200, sized(200, 100, Length::px(50)), 0, {50, 25}},   // portrait
      {200, 100, sized(200, 100, Length::px(50)), 0, {100, 50}},  // landscape
      {200, 100, sized(0, 100, Length::px(50)), 0, {50, 50}},
      {200, 100, sized(20, 10, Length::px(-5)), 0, {0, 0}},
      {200, 100, explicit_size(Length::px(30).with_min(40), Length::px(-3)), 0, {40, 0}},
      {200, 100, img(200, 100), 80, {80, 40}},
      {200, 100, img(0, 0), 80, {80, 0}},
  };
  for (const auto& k : cases) {
    SoftwareCanvas c(k.canvas_w, k.canvas_h);
    EXPECT_EQ(measure_image(k.image, c, k.available), k.expected);
  }
}

TEST(IntersectClipRects, KeepsOnlyTheVisibleParts) {
  struct Case {
    std::vector<Rect> clips;
    Rect rect;
    std::vector<Rect> expected;
  };
  const Case cases[] = {
      {{}, {1, 2, 3, 4}, {{1, 2, 3, 4}}},
      {{{0, 0, 10, 10}}, {5, 5, 10, 10}, {{5, 5, 5, 5}}},
      {{{0, 0, 10, 10}, {20, 0, 10, 10}}, {50, 50, 5, 5}, {}},
      {{{0, 0, 10, 10}, {8, 0, 10, 10}}, {5, 0, 10, 2}, {{5, 0, 5, 2}, {8, 0, 7, 2}}},
      {{{0, 0, 10, 10}}, {10, 0, 5, 5}, {}},  // touching edges share no area
  };
  for (const auto& k : cases) EXPECT_EQ(intersect_clip_rects(k.clips, k.rect), k.expected);
}

TEST_F(SmallWidgets, ShadowExtentIsTheFarthestOuterShadowReach) {
  Theme t;
  t.id = t.name = "shadows";
  const Shadow near{1, -2, 4, 1, {0, 0, 0, 1}, BlendMode::Normal};
  const Shadow far{-6, 2, 8, -3, {0, 0, 0, 1}, BlendMode::Normal};
  const Shadow inset{0, 0, 100, 100, {0, 0, 0, 1}, BlendMode::Normal};
  t.light.slots.emplace(
      "card",
      Slot{Slot::Surface{
          Paint::solid({1, 1, 1, 1}), ShadowsRef{ShadowsRef::List{{near, far}}}, {inset}, {}}});
  t.light.slots.emplace("flat", Slot{Slot::Color{{1, 1, 1, 1}, {}}});
  set_active_theme(std::move(t));
  EXPECT_FLOAT_EQ(shadow_extent("card"), 15);  // 6 + 8 + 0 + 1
  EXPECT_FLOAT_EQ(shadow_extent("flat"), 0);
  EXPECT_FLOAT_EQ(shadow_extent("missing"), 0);
}

// A theme with a red track token and a blue fill token.
void install_bar_tokens() {
  Theme t;
  t.id = t.name = "bars";
  t.light.slots.emplace("bar-track", Slot{Slot::Color{{1, 0, 0, 1}, {}}});
  t.light.slots.emplace("bar-fill", Slot{Slot::Color{{0, 0, 1, 1}, {}}});
  set_active_theme(std::move(t));
}

Px px_of(Color c) {
  const auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// A vertical level bar shows its fill from the bottom up to its value and its track above it:
// the theme's tokens when it names them, surface-alt and accent when it does not.
TEST_F(SmallWidgets, LevelBarFillsFromTheBottomInItsTokens) {
  const Px red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  const Palette builtin = active_palette();
  struct Case {
    bool tokens;
    float value;
    Px track, fill;
  };
  const Case cases[] = {
      {true, 0, red, blue},
      {true, 0.3f, red, blue},
      {true, 1, red, blue},
      {false, 0.3f, px_of(builtin.surface_alt), px_of(builtin.accent)},
      {false, 0, px_of(builtin.surface_alt), px_of(builtin.accent)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.tokens ? "tokens" : "palette") << " at " << c.value);
    if (c.tokens) install_bar_tokens();
    Element::LevelBar bar;
    bar.value = c.value;
    if (c.tokens) {
      bar.track_token = "bar-track";
      bar.fill_token = "bar-fill";
    }
    SoftwareCanvas canvas(412, 120);
    draw_widget(Element(bar), canvas, Rect{10, 10, 20, 100}, {});
    // Down the middle, away from the rounded ends and the one row where fill meets track.
    const float top_of_fill = 110 - 100 * c.value;
    for (std::uint32_t y = 22; y < 98; ++y) {
      if (std::abs(static_cast<float>(y) + 0.5f - top_of_fill) < 1.5f) continue;
      EXPECT_EQ(at(canvas, 20, y), static_cast<float>(y) >= top_of_fill ? c.fill : c.track)
          << "row " << y;
    }
    reset_active_theme_for_tests();
  }
}

// The thumb's centre runs from half a thumb in from the track's left end at 0 to half a thumb
// in from its right end at 1; at 0 nothing of the track is drawn filled.
TEST_F(SmallWidgets, SliderThumbSitsAtTheEndsAtZeroAndOne) {
  install_bar_tokens();
  struct Case {
    float value;
    std::size_t fills;  // the track, the filled part when there is one, the thumb
    float thumb_x;
  };
  // A 412 px viewport: a 24 px thumb.
  const Case cases[] = {{0, 2, 0}, {1, 3, 200 - 24}, {0.5f, 3, 88}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Element::Slider s;
    s.value = c.value;
    s.track_token = "bar-track";
    s.fill_token = "bar-fill";
    FixedCanvas canvas(412, 800);
    draw_widget(Element(s), canvas, Rect{0, 0, 200, 36}, {});
    ASSERT_EQ(canvas.fills.size(), c.fills);
    const auto near = [](Rect a, Rect b) {
      return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f &&
             std::abs(a.width - b.width) < 0.01f && std::abs(a.height - b.height) < 0.01f;
    };
    EXPECT_TRUE(near(canvas.fills.front(), Rect{12, 13, 176, 10}));  // the track
    EXPECT_TRUE(near(canvas.fills.back(), Rect{c.thumb_x, 6, 24, 24}))
        << canvas.fills.back().x << "," << canvas.fills.back().y;
  }
}

TEST(ComboIds, AddingAnIdTwiceKeepsOneEntryInFirstOrder) {
  ComboState combo;
  combo_add_id(combo, 7);
  combo_add_id(combo, 3);
  combo_add_id(combo, 7);
  EXPECT_EQ(combo.selected, (std::vector<std::uint64_t>{7, 3}));
}

}  // namespace
}  // namespace fenra
