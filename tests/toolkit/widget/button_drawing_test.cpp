// Labelled buttons: a label that reads at narrow widths, a label that contrasts with its fill,
// and the outlined button's ring.
#include <gtest/gtest.h>

#include "software_render/software_canvas.h"
#include "fenra/theme.h"
#include "theme/active.h"
#include "toolkit/draw/scene_trees.h"
#include "widget/colors.h"
#include "widget/draw_widget.h"

namespace fenra {
namespace {

struct FitCase {
  const char* name;
  float width;
  bool full;          // the whole label shows
  bool at_full_size;  // at the button's own text size
};

// At 412 px the responsive sizes are their base values: padding 24 at most, 8 at least.
TEST(ButtonLabel, PaddingGoesFirstThenTheSizeAndOnlyThenTheText) {
  SoftwareCanvas canvas(412, 412);
  const std::string label = "Balanced";
  const float w16 = canvas.measure_text(label, 16), w12 = canvas.measure_text(label, 12);
  const std::vector<FitCase> cases = {
      {"room for the usual padding", w16 + 48 + 1, true, true},
      {"room only with less padding", w16 + 16 + 1, true, true},
      {"room only at a smaller size", w12 + 16 + 1, true, false},
      {"no room at any size", w12 / 2, false, false},
  };
  for (const auto& c : cases) {
    const auto shown = fit_button_label(canvas, label, 16, c.width);
    EXPECT_EQ(shown.text == label, c.full) << c.name << ": " << shown.text;
    EXPECT_EQ(shown.size == 16, c.at_full_size) << c.name << ": " << shown.size;
    if (!c.full) {
      EXPECT_EQ(shown.text.substr(shown.text.size() - 3), "...") << c.name;
    }
  }
}

TEST(ButtonLabel, ReadableColourKeepsAContrastingChoiceAndReplacesAHiddenOne) {
  scenes::use_builtin_theme();
  const Color black{0, 0, 0, 1}, white{1, 1, 1, 1}, mid{0.5f, 0.5f, 0.5f, 1};
  EXPECT_EQ(readable_on(black, white, white), black);
  EXPECT_EQ(readable_on(black, black, white), white);
  EXPECT_EQ(readable_on(white, Color{0, 0, 0, 0}, white), black);
  EXPECT_GE(contrast_ratio(readable_on(mid, mid, white), mid), 3.0f);
  EXPECT_NEAR(contrast_ratio(black, white), 21.0f, 0.01f);
  reset_active_theme_for_tests();
}

class ButtonPixels : public ::testing::Test {
 protected:
  void TearDown() override { reset_active_theme_for_tests(); }

  // Draws the button at (20, 20, 200, 48) on white; counts pixels inside its middle band
  // whose colour is far from the colour at (30, 44), the fill beside the label.
  int label_pixels(const Element& button) {
    canvas.clear(Color{1, 1, 1, 1});
    draw_widget(button, canvas, Rect{20, 20, 200, 48}, WidgetFlags{});
    const auto px = canvas.pixels();
    auto at = [&](int x, int y) { return &px[(std::size_t(y) * canvas.width() + x) * 4]; };
    const auto* fill = at(30, 44);
    int n = 0;
    for (int y = 34; y < 54; ++y)
      for (int x = 60; x < 180; ++x) {
        const auto* p = at(x, y);
        if (std::abs(int(p[0]) - fill[0]) + std::abs(int(p[1]) - fill[1]) +
                std::abs(int(p[2]) - fill[2]) >
            200)
          ++n;
      }
    return n;
  }

  SoftwareCanvas canvas{412, 412};
};

TEST_F(ButtonPixels, SelectedLabelShowsOnTheBuiltInTheme) {
  reset_active_theme_for_tests();
  set_active_theme(fallback_theme());
  Element::Button b;
  b.content = std::string("Balanced");
  b.style = ButtonStyle::Primary;
  b.message = Message::of(1);
  EXPECT_GT(label_pixels(Element(b)), 40) << "the label vanished into its fill";
}

TEST_F(ButtonPixels, OutlinedButtonDrawsItsRing) {
  scenes::use_builtin_theme();
  Element::Button b;
  b.content = std::string("Forget");
  b.style = ButtonStyle::Flat;
  b.message = Message::of(1);
  canvas.clear(Color{1, 1, 1, 1});
  draw_widget(Element(b), canvas, Rect{20, 20, 200, 48}, WidgetFlags{});
  const auto px = canvas.pixels();
  // The middle of the top edge: the 3 px ring in text-primary (black), nothing outside it.
  auto at = [&](int x, int y) { return px[(std::size_t(y) * canvas.width() + x) * 4]; };
  EXPECT_LT(at(120, 21), 60);
  EXPECT_EQ(at(120, 18), 255);
  EXPECT_EQ(at(120, 30), 255);
}

}  // namespace
}  // namespace fenra
