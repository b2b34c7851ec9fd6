// Time-entry builders: stepping, typed-digit parsers, the field's fallback and the spinner's
// buttons.
#include "fenra/time_entry.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "fenra/icon_names.h"
#include "fenra/icons.h"
#include "fenra/theme.h"
#include "canvas/length_pixels.h"
#include "support/temp_env.h"
#include "toolkit/draw/scene_trees.h"

namespace fenra {
namespace {

// A message that carries a time, so the tests can read back what a control would send.
struct Picked {
  TimeOfDay time;
};

// Reads back the time a control's message carries. A message without a Picked payload fails the
// running test through EXPECT_NE and yields 255:255:255, which no expectation in this file uses.
TimeOfDay picked(const Message& m) {
  const auto* p = m.get<Picked>();
  EXPECT_NE(p, nullptr);
  return p ? p->time : TimeOfDay{255, 255, 255};
}

// Each time the control reports is wrapped in a Picked message, so that picked() can read it back
// from a button's message or a field's on_change result.
TimeChangeCallback recorder() {
  return make_time_change_callback([](TimeOfDay t) { return Message::of(Picked{t}); });
}

// SetUp installs the built-in theme, which has no arrow icons, so the spinner tests see the glyph
// fallback. TearDown resets the active theme so that no later test inherits it.
class TimeEntry : public ::testing::Test {
 protected:
  void SetUp() override { scenes::use_builtin_theme(); }
  void TearDown() override { reset_active_theme_for_tests(); }
};

// Steps wrap within one day of 86400 seconds. For example, 23:15:40 plus 3600 is 24:15:40, which
// becomes 0:15:40, and 0:00:10 minus 60 becomes 23:59:10. A step of 86400*3+1 adds three whole
// days and one second, so 12:00:00 becomes 12:00:01.
TEST_F(TimeEntry, StepsWrapWithinOneDay) {
  struct Case {
    TimeOfDay from;
    std::int64_t step;
    TimeOfDay to;
  };
  const Case cases[] = {
      {{23, 15, 40}, 3600, {0, 15, 40}},       {{10, 59, 5}, 60, {11, 0, 5}},
      {{0, 0, 10}, -60, {23, 59, 10}},         {{0, 30, 0}, -3600, {23, 30, 0}},
      {{12, 0, 0}, 86400 * 3 + 1, {12, 0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(step_time(c.from, c.step), c.to) << c.step;
}

TEST_F(TimeEntry, HourAndMinuteParsersKeepTheOtherParts) {
  const TimeOfDay now{10, 20, 30};
  struct Case {
    bool twelve;
    TimeOfDay current;
    const char* typed;
    std::optional<TimeOfDay> hour;
  };
  // On the 24-hour clock, "99" is held at 23, the digits of "1a2" read as 12, and text with no
  // digits or no text at all gives nullopt. On the 12-hour clock, the typed hour stays in the
  // current half of the day: at 9:00, "12" is midnight, while at 15:00 it is noon, "3" is 15 and
  // "11" is 23.
  const Case cases[] = {
      {false, now, "7", TimeOfDay{7, 20, 30}},
      {false, now, "99", TimeOfDay{23, 20, 30}},
      {false, now, "1a2", TimeOfDay{12, 20, 30}},
      {false, now, "ab", std::nullopt},
      {false, now, "", std::nullopt},
      {true, {9, 0, 0}, "12", TimeOfDay{0, 0, 0}},
      {true, {15, 0, 0}, "12", TimeOfDay{12, 0, 0}},
      {true, {15, 0, 0}, "3", TimeOfDay{15, 0, 0}},
      {true, {15, 0, 0}, "11", TimeOfDay{23, 0, 0}},
      {true, {9, 0, 0}, "11", TimeOfDay{11, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_hour(c.twelve, c.current, c.typed), c.hour) << c.typed;
  // Minutes are held at 59, so "75" at 10:20:30 gives 10:59:30, and the hour and second are kept.
  EXPECT_EQ(parse_minute(now, "75"), (TimeOfDay{10, 59, 30}));
  EXPECT_EQ(parse_minute(now, "x"), std::nullopt);
}

TEST_F(TimeEntry, FieldSendsTheParsedTimeOrTheCurrentOne) {
  const TimeOfDay now{8, 5, 9};
  // The field parses what is typed as a 24-hour hour against `now`, keeping its minute and second.
  auto e = time_field(recorder(), now, "08",
                      [now](const std::string& s) { return parse_hour(false, now, s); });
  const auto* field = e.as<Element::TextField>();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text, "08");
  EXPECT_TRUE(field->bare);
  EXPECT_TRUE(field->select_all_on_focus);
  EXPECT_EQ(field->align, TextAlign::Center);
  // "14" parses to 14:05:09. "--" does not parse, so the field sends the current time unchanged
  // rather than nothing.
  EXPECT_EQ(picked((*field->on_change)("14")), (TimeOfDay{14, 5, 9}));
  EXPECT_EQ(picked((*field->on_change)("--")), now);

  // Read-only: plain centred text.
  auto ro = time_field(nullptr, now, "08", nullptr);
  // Without a callback there is nothing to send, so time_field builds a Text element instead of an
  // editable field.
  ASSERT_NE(ro.as<Element::Text>(), nullptr);
  EXPECT_EQ(ro.as<Element::Text>()->text, "08");

  // The field's width and both text sizes follow the viewport's shorter side: 72 and 28 px at
  // 412, held within 0.7 and 1.5 times that.
  ASSERT_TRUE(field->width && field->text_size);
  struct Size {
    const char* what;
    Length length;
    float nominal;
  };
  // Each length is checked against its nominal size at a 412 px shorter side: 72 px for the width
  // and 28 px for both text sizes.
  const Size sizes[] = {{"field width", *field->width, 72},
                        {"field text", *field->text_size, 28},
                        {"read-only text", ro.as<Element::Text>()->size, 28}};
  struct Viewport {
    float width, height, factor;
  };
  // The factor is the shorter side over 412, clamped to 0.7..1.5. For 1280x500 it is 500/412,
  // about 1.21. For 1280x800 it is 800/412, about 1.94, held at 1.5. For 200x300 it is 200/412,
  // about 0.49, raised to 0.7.
  const Viewport viewports[] = {
      {412, 800, 1}, {1280, 500, 500 / 412.0f}, {1280, 800, 1.5f}, {200, 300, 0.7f}};
  for (const auto& s : sizes) {
    EXPECT_EQ(s.length.mode, LengthMode::PercentMin) << s.what;
    for (const auto& v : viewports)
      EXPECT_NEAR(resolve_length(LengthViewport{v.width, v.height, 1, std::nullopt}, s.length),
                  s.nominal * v.factor, 0.01f)
          << s.what << " at " << v.width << "x" << v.height;
  }
}

TEST_F(TimeEntry, SpinnerButtonsCarryTheSteppedTimeAndFallBackToGlyphs) {
  const TimeOfDay now{23, 59, 10};
  // The up step is +60 s and the down step is -60 s. The column holds the up button, the given
  // middle element and the down button, in that order.
  auto col = spinner_column(recorder(), now, Element(Element::Text{}), 60, -60);
  ASSERT_EQ(col.children.size(), 3u);
  EXPECT_EQ(col.spacing, Length::px(4));
  EXPECT_TRUE(col.center_horizontal);
  const auto* up = col.children[0].as<Element::Button>();
  const auto* down = col.children[2].as<Element::Button>();
  ASSERT_TRUE(up && down);
  // The built-in theme has no arrow icons.
  EXPECT_EQ(std::get<std::string>(up->content), "\u25b2");
  EXPECT_EQ(std::get<std::string>(down->content), "\u25bc");
  EXPECT_FALSE(up->icon_size);
  EXPECT_TRUE(up->repeat);
  EXPECT_EQ(up->style, ButtonStyle::Flat);
  // 23:59:10 plus 60 s wraps to 0:00:10. The down button gives 23:58:10.
  EXPECT_EQ(picked(up->message), (TimeOfDay{0, 0, 10}));
  EXPECT_EQ(picked(down->message), (TimeOfDay{23, 58, 10}));

  // With a null callback the buttons are still built, but they carry no message.
  auto silent = spinner_column(nullptr, now, Element(Element::Text{}), 60, -60);
  EXPECT_FALSE(silent.children[0].as<Element::Button>()->message.has_value());

  // With no icon in the theme, the navigation button shows its glyph. Unlike the spinner arrows,
  // it does not repeat while held.
  const auto nav = icon_or_glyph_button("multimedia/next", "\u203a");
  EXPECT_EQ(std::get<std::string>(nav.content), "\u203a");
  EXPECT_FALSE(nav.icon_size);
  EXPECT_FALSE(nav.repeat);
  EXPECT_EQ(nav.style, ButtonStyle::Flat);
  EXPECT_TRUE(nav.focusable);
}

// With a theme that has the arrow icons, the spinner's buttons and the month navigation show
// them, sized and tinted in the text colour: 16 px for spinner arrows, which repeat while held,
// 18 px for the navigation, which does not.
TEST(TimeEntryIcons, ButtonsShowTheThemeArrowsInTheTextColour) {
  // The theme is reset before loading, so the test does not depend on whatever an earlier test
  // left active.
  reset_active_theme_for_tests();
  {
    // The environment variable is set only inside this block, while load_theme reads it. The
    // loaded theme stays active after the block ends.
    talvio::test::ScopedEnv dir("FENRA_THEMES_DIR", std::string(TALVIO_SOURCE_DIR) + "/themes");
    auto theme = load_theme("default");
    ASSERT_TRUE(theme.ok());
    set_active_theme(std::move(theme.value()));
  }
  // The palette's primary text colour is what every icon pixel is expected to be tinted with.
  const Color ink = active_palette().text_primary;
  auto col = spinner_column(recorder(), TimeOfDay{8, 0, 0}, Element(Element::Text{}), 60, -60);
  const auto next = icon_or_glyph_button("multimedia/next", "\u203a");
  struct Case {
    std::string_view name;
    const Element::Button* button;
    std::uint32_t px;
    bool repeat;
  };
  // The spinner arrows are 16 px and repeat; the month navigation is 18 px and does not.
  const Case cases[] = {{icon_names::kUpSimple, col.children[0].as<Element::Button>(), 16, true},
                        {icon_names::kDownSimple, col.children[2].as<Element::Button>(), 16, true},
                        {"multimedia/next", &next, 18, false}};
  for (const auto& [name, b, side, repeat] : cases) {
    SCOPED_TRACE(name);
    ASSERT_NE(b, nullptr);
    const auto* icon = std::get_if<Element::IconContent>(&b->content);
    ASSERT_NE(icon, nullptr) << "a glyph although the theme has the icon";
    ASSERT_TRUE(icon->icon.pixels);
    // The theme's own icon for this button, loaded at the button's side, and a square of it.
    const auto theirs = load_tinted_icon(name, side, ink);
    ASSERT_TRUE(theirs && theirs->pixels);
    EXPECT_EQ(*icon->icon.pixels, *theirs->pixels);
    EXPECT_EQ(icon->icon.width, side);
    EXPECT_EQ(icon->icon.height, side);
    EXPECT_EQ(b->icon_size, Length::px(static_cast<float>(side)));
    EXPECT_EQ(b->repeat, repeat);
    EXPECT_EQ(b->style, ButtonStyle::Flat);
    EXPECT_TRUE(b->focusable);
    // This fails only for the navigation button carrying a message; the spinner arrows may carry
    // one.
    EXPECT_FALSE(b->message.has_value() && name == "multimedia/next");
    int inked = 0;
    const auto& px = *icon->icon.pixels;
    // Pixels are read as groups of four bytes with alpha last. Fully transparent pixels are
    // skipped, and each other pixel must match the ink colour, scaled to 0..255, within 1.5. The k
    // + 3 bound stops at the last whole group.
    for (std::size_t k = 0; k + 3 < px.size(); k += 4) {
      if (px[k + 3] == 0) continue;
      ++inked;
      EXPECT_NEAR(px[k], ink.r * 255, 1.5);
      EXPECT_NEAR(px[k + 1], ink.g * 255, 1.5);
      EXPECT_NEAR(px[k + 2], ink.b * 255, 1.5);
    }
    // A blank icon would pass the colour loop, so at least one visible pixel is required.
    EXPECT_GT(inked, 0);
  }
  // 8:00:00 plus 60 s is 8:01:00.
  EXPECT_EQ(picked(col.children[0].as<Element::Button>()->message), (TimeOfDay{8, 1, 0}));
  // This test loaded its own theme outside any fixture, so it resets the theme itself before the
  // next test runs.
  reset_active_theme_for_tests();
}

}  // namespace
}  // namespace fenra
