// Labelled buttons: a label that reads at narrow widths, a label that contrasts with its fill,
// and the outlined button's ring.
#include <gtest/gtest.h>

#include "software_render/software_canvas.h"
#include "layout/measure.h"
#include "fenra/theme.h"
#include "theme/active.h"
#include "toolkit/draw/scene_trees.h"
#include "toolkit/widget/text_scale_for.h"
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

// A label that names a choice is never cut: where no size fits it on one line it wraps at its
// blanks, at the button's own size; a word wider than the line is drawn smaller, or cut between
// its characters, and the button grows for the lines.
TEST(ButtonLabel, AChoicesNameTooWideForOneLineWrapsAtItsBlanksAndIsNeverCut) {
  SoftwareCanvas canvas(412, 412);
  auto w = [&](const char* text, float size) { return canvas.measure_text(text, size); };
  const std::string word =
      "\u041f\u0440\u043e\u0438\u0437\u0432\u043e\u0434\u0438\u0442\u0435"
      "\u043b\u044c\u043d\u043e\u0441\u0442\u044c";
  struct Case {
    const char* what;
    std::string label;
    float width;
    std::vector<std::string> lines;  // none: whatever lines make the label, two at least
  } cases[] = {
      {"one line with room", "Dark variant", w("Dark variant", 16) + 49, {"Dark variant"}},
      {"one line at a smaller size", "Dark variant", w("Dark variant", 12) + 17, {"Dark variant"}},
      {"two lines",
       "Dark variant",
       std::max(w("Dark", 16), w("variant", 16)) + 17,
       {"Dark", "variant"}},
      {"one word cut", word, w(word.c_str(), 12) / 2 + 16, {}},
  };
  const float one_line = measure_element(Element(Element::Button{}), canvas, 412).second;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Element::Button b;
    b.content = c.label;
    b.label_is_value = true;
    const auto lines = button_label_lines(canvas, b, c.label, c.width);
    std::string joined;
    std::vector<std::string> texts;
    for (const auto& l : lines) {
      joined += l.text;
      texts.push_back(l.text);
      EXPECT_EQ(l.text.find("..."), std::string::npos) << l.text;
    }
    if (!c.lines.empty()) {
      EXPECT_EQ(texts, c.lines);
    } else {
      EXPECT_GE(lines.size(), 2u);
    }
    std::string label = c.label;
    std::erase(label, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, label);
    const float height = measure_element(Element(b), canvas, c.width).second;
    if (lines.size() > 1)
      EXPECT_GT(height, one_line);
    else
      EXPECT_EQ(height, one_line);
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

// At the largest text scales the label outgrows R(48): the button, measured as layout measures
// it, is tall enough for the whole label, the descenders of "p", "p" and "y" too.
TEST_F(ButtonPixels, ALabelRaisedByTheTextScaleKeepsItsDescendersInsideTheButton) {
  scenes::use_builtin_theme();
  Element::Button b;
  b.content = std::string("Apply");
  b.style = ButtonStyle::Primary;
  b.message = Message::of(1);
  Element::Button bare = b;
  bare.content = std::string();
  // The rows where two pictures differ: the label's ink.
  auto rows_between = [](const SoftwareCanvas& a, const SoftwareCanvas& c) {
    int top = -1, bottom = -1;
    const auto pa = a.pixels(), pc = c.pixels();
    for (std::uint32_t y = 0; y < a.height(); ++y)
      for (std::uint32_t x = 0; x < a.width(); ++x) {
        const std::size_t i = (std::size_t(y) * a.width() + x) * 4;
        if (std::abs(int(pa[i]) - pc[i]) + std::abs(int(pa[i + 1]) - pc[i + 1]) +
                std::abs(int(pa[i + 2]) - pc[i + 2]) >
            120) {
          if (top < 0) top = static_cast<int>(y);
          bottom = static_cast<int>(y);
        }
      }
    return std::pair{top, bottom};
  };
  for (const float text_scale : {2.5f, 3.0f}) {
    const TextScaleFor scale(text_scale);
    SoftwareCanvas labelled(412, 412), empty(412, 412), alone(412, 412), blank(412, 412);
    const auto [w, h] = measure_element(Element(b), labelled, 412);
    const Rect r{20, 20, w, h};
    for (auto* c : {&labelled, &empty, &alone, &blank}) c->clear(Color{1, 1, 1, 1});
    draw_widget(Element(b), labelled, r, WidgetFlags{});
    draw_widget(Element(bare), empty, r, WidgetFlags{});
    // The label on its own, as tall as its ink is when nothing cuts it (on the white page its
    // faint edge rows count, which the accent fill hides: a row or two more).
    alone.draw_text("Apply", Color{0, 0, 0, 1}, 20, 200, 16 * text_scale);
    const auto [top, bottom] = rows_between(labelled, empty);
    const auto [own_top, own_bottom] = rows_between(alone, blank);
    ASSERT_GE(top, 0) << "no label at text scale " << text_scale;
    EXPECT_GE(top, r.y) << "text scale " << text_scale;
    EXPECT_LT(bottom, r.y + r.height) << "the label's bottom is cut at text scale " << text_scale;
    EXPECT_GE(bottom - top, own_bottom - own_top - 3) << "text scale " << text_scale;
  }
}

}  // namespace
}  // namespace fenra
