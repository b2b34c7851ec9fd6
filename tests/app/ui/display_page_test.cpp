/*
 * Checks the display and accessibility pages, and whole_percent_of, which rounds scales to the
 * percents shown in labels. The display page is a Stack whose first child scrolls a Column; a
 * second Stack child appears only while the rotation menu is open. Sliders hold a 0..1 knob that
 * the page maps to and from real units. So the tests check both the knob position that a state
 * produces and the Msg that a knob position sends back.
 */
#include "ui/display_page.h"

#include <limits>

#include "page_fixture.h"
#include "ui/percent.h"
#include "ui/accessibility_page.h"

namespace talvio::test {
namespace {

using fenra::Element;

class DisplayPage : public PageTest {
 protected:
  const Element::Column& page_of(const Element& root) {
    // at(0) throws on an empty Stack, so a missing page makes the test fail instead of reading
    // past the end.
    const auto& page = *root.as<Element::Stack>()->children.at(0).child;
    return *page.as<Element::Scroll>()->child->as<Element::Column>();
  }
};

TEST_F(DisplayPage, ControlsInOrderWithTheirMessages) {
  state.brightness = 0.4f;
  state.night_light_enabled = true;
  state.night_light_temperature = 4700;
  state.screen_sleep_s = 90;
  const auto root = display_page(state);
  const auto& page = page_of(root);
  EXPECT_EQ(page.spacing, fenra::Length::px(12));
  EXPECT_EQ(root.as<Element::Stack>()->children.size(), 1u);
  EXPECT_TRUE(tree::has_text(root, "Display and Brightness"));
  EXPECT_TRUE(tree::has_text(root, "Brightness: 40%"));
  EXPECT_TRUE(tree::has_text(root, "Night Light: 4700 K"));
  EXPECT_TRUE(tree::has_text(root, "Screen Sleep: 1 min"));

  const auto sliders = tree::all<Element::Slider>(root);
  ASSERT_EQ(sliders.size(), 3u);
  EXPECT_FLOAT_EQ(sliders[0]->value, 0.4f);
  // The temperature knob covers 1000..6500 K: 4700 K sits at (4700 − 1000) / 5500, and the knob's
  // middle sends 1000 + 2750 = 3750.
  EXPECT_FLOAT_EQ(sliders[1]->value, 3700.0f / 5500.0f);
  // Screen sleep covers 30 minutes: 90 s is 1.5 min, and 1.5 / 30 = 0.05. The label shows whole
  // minutes, so 90 s reads "1 min".
  EXPECT_FLOAT_EQ(sliders[2]->value, 0.05f);
  for (const auto* s : sliders) {
    EXPECT_EQ(s->track_token, "surface-slider-track");
    EXPECT_EQ(s->fill_token, "surface-slider-fill");
    EXPECT_FALSE(s->on_second);
  }
  EXPECT_EQ(msg_of((*sliders[0]->on_change)(0.33f)), Msg(Msg::SetBrightness{0.33f}));
  EXPECT_EQ(msg_of((*sliders[1]->on_change)(0.5f)), Msg(Msg::SetNightLightTemperature{3750}));
  // The knob's right end sends 1800 s, the top of the 30-minute range.
  EXPECT_EQ(msg_of((*sliders[2]->on_change)(1.0f)), Msg(Msg::SetScreenSleep{1800}));

  const auto* night = tree::first<Element::Switch>(root);
  EXPECT_EQ(night->label, "Night Light");
  EXPECT_TRUE(night->on);
  EXPECT_EQ(msg_of(night->message), Msg(Msg::ToggleNightLight{}));

  const auto* link = tree::item(root, "Interface and text scale");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(msg_of(link->message), Msg(Msg::Navigate{Page::Accessibility}));
  EXPECT_TRUE(link->leading_icon);
  EXPECT_TRUE(link->trailing_icon);
}

TEST_F(DisplayPage, NightLightOffDropsTheTemperatureButKeepsTheDivider) {
  state.night_light_enabled = false;
  const auto root = display_page(state);
  EXPECT_EQ(tree::all<Element::Slider>(root).size(), 2u);
  // With night light off, only the temperature slider goes; all five dividers remain.
  EXPECT_EQ(tree::all<Element::Divider>(root).size(), 1u + 4u);
}

TEST_F(DisplayPage, LabelValues) {
  struct Case {
    float brightness;
    std::uint32_t sleep;
    const char* brightness_text;
    const char* sleep_text;
    float sleep_knob;
  };
  // The brightness label turns 12.5 into 12 but 37.5 into 38, so halves go to the even neighbour,
  // and 1.2 reads 120% while its knob stays at most 1. Sleep 0 reads "Never" with the knob at 0.
  // 1799 s reads "29 min". 3600 s holds the knob at 1 while the label still says "60 min".
  const Case cases[] = {
      {0.125f, 0, "Brightness: 12%", "Screen Sleep: Never", 0.0f},
      {0.375f, 3600, "Brightness: 38%", "Screen Sleep: 60 min", 1.0f},
      {1.0f, 60, "Brightness: 100%", "Screen Sleep: 1 min", 1.0f / 30.0f},
      {1.2f, 1799, "Brightness: 120%", "Screen Sleep: 29 min", 1799.0f / 60.0f / 30.0f},
  };
  for (const auto& c : cases) {
    state.brightness = c.brightness;
    state.screen_sleep_s = c.sleep;
    const auto root = display_page(state);
    EXPECT_TRUE(tree::has_text(root, c.brightness_text)) << c.brightness_text;
    EXPECT_TRUE(tree::has_text(root, c.sleep_text)) << c.sleep_text;
    const auto sliders = tree::all<Element::Slider>(root);
    EXPECT_LE(sliders.front()->value, 1.0f);
    EXPECT_FLOAT_EQ(sliders.back()->value, c.sleep_knob);
  }
}

TEST_F(DisplayPage, RotationChoice) {
  state.rotation_combo.selected.clear();
  auto root = display_page(state);
  const auto* trigger = tree::first<Element::GestureArea>(root);
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->id, "fenra-combo-trigger");
  EXPECT_EQ(msg_of(trigger->message), Msg(Msg::ToggleRotationMenu{}));
  // With no rotation selected, the trigger's first text is empty.
  EXPECT_EQ(tree::texts(*trigger->child).at(0), "");
  EXPECT_TRUE(tree::has_text(root, "Rotation"));

  state.rotation_combo.selected = {4};
  state.rotation_menu_open = true;
  root = display_page(state);
  const auto& stack = *root.as<Element::Stack>();
  ASSERT_EQ(stack.children.size(), 2u);
  // Index 4 is the fifth option, "↓ Landscape". It shows on the trigger and is marked selected in
  // the popup.
  EXPECT_EQ(tree::texts(*tree::first<Element::GestureArea>(root)->child).at(0), "↓ Landscape");
  const auto& popup = *stack.children[1].child;
  EXPECT_EQ(tree::titles(popup), (std::vector<std::string>{"Auto", "Portrait", "Landscape",
                                                           "↓ Portrait", "↓ Landscape"}));
  EXPECT_TRUE(tree::item(popup, "↓ Landscape")->selected);
  // Menu items send their own index: "Landscape" is the third option, so it sends 2.
  EXPECT_EQ(msg_of(tree::item(popup, "Landscape")->message), Msg(Msg::SelectRotation{2}));
  // The popup's first gesture area closes the menu rather than choosing an option.
  EXPECT_EQ(msg_of(tree::first<Element::GestureArea>(popup)->message),
            Msg(Msg::CloseRotationMenu{}));

  // An index out of range shows nothing.
  state.rotation_combo.selected = {7};
  state.rotation_menu_open = false;
  root = display_page(state);
  EXPECT_EQ(tree::texts(*tree::first<Element::GestureArea>(root)->child).at(0), "");
}

class AccessibilityPage : public PageTest {};

TEST_F(AccessibilityPage, AutomaticScaleHidesTheInterfaceSlider) {
  state.text_scale = 0.8f;
  // display_scale 0 stands for automatic scaling. The interface slider is dropped and the switch
  // label shows the applied scale as 150%.
  state.display_scale = 0;
  state.applied_output_scale = 1.5f;
  const auto root = accessibility_page(state);
  EXPECT_TRUE(tree::has_text(root, "Text scale: 80%"));
  const auto sliders = tree::all<Element::Slider>(root);
  ASSERT_EQ(sliders.size(), 1u);
  EXPECT_EQ(sliders[0]->value, 0.0f);
  // on_change previews the text scale and on_second sets it; both map the knob's middle to 1.5.
  EXPECT_EQ(msg_of((*sliders[0]->on_change)(0.5f)), Msg(Msg::PreviewTextScale{1.5f}));
  EXPECT_EQ(msg_of((*sliders[0]->on_second)(0.5f)), Msg(Msg::SetTextScale{1.5f}));
  const auto* automatic = tree::first<Element::Switch>(root);
  EXPECT_TRUE(automatic->on);
  EXPECT_EQ(automatic->label, "Adjust automatically (150%)");
  EXPECT_EQ(msg_of(automatic->message), Msg(Msg::ToggleAutoDisplayScale{}));
}

TEST_F(AccessibilityPage, ManualScaleSnapsTheKnob) {
  state.display_scale = 1.125f;
  const auto root = accessibility_page(state);
  EXPECT_TRUE(tree::has_text(root, "Interface scale: 113%"));
  const auto sliders = tree::all<Element::Slider>(root);
  ASSERT_EQ(sliders.size(), 2u);
  // 1.125 puts the interface knob at its left end, and the knob's middle asks for 1.75.
  EXPECT_EQ(sliders[1]->value, 0.0f);
  EXPECT_FALSE(tree::first<Element::Switch>(root)->on);
  EXPECT_EQ(msg_of((*sliders[1]->on_second)(0.5f)), Msg(Msg::SetDisplayScale{1.75f}));
}

TEST_F(AccessibilityPage, HugeScalesShowTheLargestPercentNeverAWrappedOne) {
  struct Case {
    float text_scale, applied, manual;
    const char *text, *automatic, *manual_label;
  };
  // Very large scales and infinity show 4294967295%, while negatives and NaN show 0%, so none of
  // these labels shows a wrapped value.
  const Case cases[] = {
      {1e30f, 1e30f, 0, "Text scale: 4294967295%", "Adjust automatically (4294967295%)", nullptr},
      {-2.0f, -1.0f, 1e30f, "Text scale: 0%", "Adjust automatically (0%)",
       "Interface scale: 4294967295%"},
      {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0,
       "Text scale: 0%", "Adjust automatically (4294967295%)", nullptr},
  };
  for (const auto& c : cases) {
    state.text_scale = c.text_scale;
    state.applied_output_scale = c.applied;
    state.display_scale = c.manual;
    const auto root = accessibility_page(state);
    EXPECT_TRUE(tree::has_text(root, c.text)) << c.text;
    EXPECT_EQ(tree::first<Element::Switch>(root)->label, c.automatic);
    if (c.manual_label) {
      EXPECT_TRUE(tree::has_text(root, c.manual_label)) << c.manual_label;
    }
  }
}

// 1.125 is 112.5%, which rounds up to 113. 42949672.94 gives 4294967294, while 42949672.96 rounds
// past the largest 32-bit value and stays at 4294967295.
TEST(WholePercent, RoundsHalvesAwayFromZeroAndSaturates) {
  EXPECT_EQ(whole_percent_of(1.125f), 113u);
  EXPECT_EQ(whole_percent_of(1.375), 138u);
  EXPECT_EQ(whole_percent_of(0.0f), 0u);
  EXPECT_EQ(whole_percent_of(-0.004), 0u);
  EXPECT_EQ(whole_percent_of(-1e30f), 0u);
  EXPECT_EQ(whole_percent_of(std::numeric_limits<double>::quiet_NaN()), 0u);
  EXPECT_EQ(whole_percent_of(42949672.94), 4294967294u);
  EXPECT_EQ(whole_percent_of(42949672.96), 4294967295u);
  EXPECT_EQ(whole_percent_of(1e30f), 4294967295u);
  EXPECT_EQ(whole_percent_of(std::numeric_limits<double>::infinity()), 4294967295u);
}

}  // namespace
}  // namespace talvio::test
