/*
 * Checks that widget colour roles read from the active theme's palette for the mode in force.
 * Window-control colours come from a mode's window_controls block when it has one; otherwise they
 * come from palette slots plus fixed colours. The fixture resets the process-wide active theme
 * before and after each test, so a theme set here never reaches another test.
 */
#include "widget/colors.h"

#include <gtest/gtest.h>

#include "theme/active.h"

namespace fenra {
namespace {

class WidgetColours : public testing::Test {
 protected:
  void SetUp() override { reset_active_theme_for_tests(); }
  void TearDown() override { reset_active_theme_for_tests(); }
};

Slot colour(Color c) {
  return Slot{Slot::Color{c, {}}};
}

// Light mode has only palette slots and dark mode only an accent and a control block, so each
// getter shows which source it reads.
Theme two_mode_theme() {
  Theme t;
  t.id = t.name = "two";
  t.light.slots.emplace("accent", colour({0.2f, 0.4f, 0.6f, 1}));
  t.light.slots.emplace("text-primary", colour({0.1f, 0.1f, 0.1f, 1}));
  t.light.slots.emplace("surface-alt", colour({0.9f, 0.9f, 0.9f, 1}));
  t.light.slots.emplace("divider", colour({0, 0, 0, 0.2f}));
  t.light.slots.emplace("icon", colour({0.3f, 0.3f, 0.3f, 1}));
  t.dark.slots.emplace("accent", colour({0.8f, 0.6f, 0.4f, 1}));
  t.dark.window_controls =
      WindowControlColors{{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 1},
                          {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};
  return t;
}

TEST_F(WidgetColours, RolesDeriveFromThePaletteOfTheModeInForce) {
  set_active_theme(two_mode_theme());
  EXPECT_EQ(accent_color(), (Color{0.2f, 0.4f, 0.6f, 1}));
  // The shade scales the accent's red, green and blue by 0.55 and keeps alpha, so 0.2 becomes
  // 0.11.
  EXPECT_EQ(accent_shade_color(), (Color{0.2f * 0.55f, 0.4f * 0.55f, 0.6f * 0.55f, 1}));
  // Selection keeps the accent's colour at alpha 0.35; the hover and press washes are text-primary
  // at alphas 0.06 and 0.12.
  EXPECT_EQ(selection_color(), (Color{0.2f, 0.4f, 0.6f, 0.35f}));
  EXPECT_EQ(hover_wash_color(), (Color{0.1f, 0.1f, 0.1f, 0.06f}));
  EXPECT_EQ(press_wash_color(), (Color{0.1f, 0.1f, 0.1f, 0.12f}));
  EXPECT_EQ(themed_divider().color, (Color{0, 0, 0, 0.2f}));
  EXPECT_FALSE(themed_divider().thickness.has_value());
  set_dark(true);
  EXPECT_EQ(accent_color(), (Color{0.8f, 0.6f, 0.4f, 1}));
}

TEST_F(WidgetColours, WindowControlsTakeTheBlockWholeOrTheFallbackColumn) {
  set_active_theme(two_mode_theme());
  // Light mode has no block: palette colours and fixed ones.
  EXPECT_EQ(window_control_icon_color(), (Color{0.3f, 0.3f, 0.3f, 1}));
  EXPECT_EQ(window_control_hover_color(), (Color{0.9f, 0.9f, 0.9f, 1}));
  EXPECT_EQ(window_control_pressed_color(), (Color{0, 0, 0, 0.2f}));
  EXPECT_EQ(window_control_focus_color(), (Color{0.2f, 0.4f, 0.6f, 1}));
  // The close-hover red and the white close icon are fixed values, not palette slots.
  EXPECT_EQ(window_control_close_hover_color(), (Color{0.92f, 0.18f, 0.18f, 0.9f}));
  EXPECT_EQ(window_control_close_icon_color(), (Color{1, 1, 1, 1}));
  set_dark(true);
  // The block's entries map in order: the second is the icon, third hover, fourth pressed, fifth
  // close hover, sixth close icon, seventh focus; none of these getters reads the first.
  EXPECT_EQ(window_control_icon_color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(window_control_hover_color(), (Color{0, 0, 0, 0}));  // transparent stays transparent
  EXPECT_EQ(window_control_pressed_color(), (Color{0, 1, 0, 1}));
  EXPECT_EQ(window_control_close_hover_color(), (Color{0, 0, 1, 1}));
  EXPECT_EQ(window_control_close_icon_color(), (Color{1, 1, 0, 1}));
  EXPECT_EQ(window_control_focus_color(), (Color{0, 1, 1, 1}));
}

}  // namespace
}  // namespace fenra
