/*
 * Tests the process-wide active theme: what the first read does when nothing is installed, how
 * set_active_theme and set_dark replace the state, how a mode's slots become a Palette and surface
 * styles, and the fixed texts of ThemeError. The fixture points theme lookup at an empty home and
 * resets the active theme before and after each test, because that state outlives a test. A
 * ThemeHandle taken earlier keeps its theme after another is installed. A throw during a write
 * poisons the state, and every later access then dies.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/temp_env.h"
#include "theme/active.h"

namespace fenra {
namespace {

// The active theme is process-wide; every test starts from "nothing installed".
// No theme folder of the machine or of the developer's environment may be found.
class ActiveTheme : public testing::Test {
 protected:
  talvio::test::TempDir home_{"fenra-active-theme"};
  talvio::test::ScopedEnv themes_{"FENRA_THEMES_DIR", std::nullopt};
  talvio::test::ScopedEnv xdg_{"XDG_DATA_HOME", std::nullopt};
  // Members are built in declaration order, so home_ exists before HOME is pointed at its
  // directory.
  talvio::test::ScopedEnv home_env_{"HOME", home_.path().string()};
  // Resetting on both sides keeps one test's theme, dark flag or poisoned state from reaching the
  // next.
  void SetUp() override { reset_active_theme_for_tests(); }
  void TearDown() override { reset_active_theme_for_tests(); }
};

Slot color_slot(Color c) {
  return Slot{Slot::Color{c, {}}};
}

// Only accent is set, with different light and dark colours, so a read shows both which theme and
// which mode it came from.
Theme one_colour_theme(const char* id, Color accent_light, Color accent_dark) {
  Theme t;
  t.id = id;
  t.name = id;
  t.light.slots.emplace("accent", color_slot(accent_light));
  t.dark.slots.emplace("accent", color_slot(accent_dark));
  return t;
}

TEST_F(ActiveTheme, FirstUseWithoutAnyThemeWarnsOnceAndGivesTheBlackAndWhitePalette) {
  testing::internal::CaptureStderr();
  const Palette p = active_palette();
  const Palette again = active_palette();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[fenra] default theme not found (theme `default` not found in any search path); using "
            "embedded B/W fallback. Install the `fenra-theme-default` Debian package (Provides: "
            "fenra-theme) or set `FENRA_THEMES_DIR` to a directory containing `default/theme.json` "
            "to get the real theme back.\n");
  // The second call prints nothing more (the captured text holds the warning once) and gives the
  // same palette.
  EXPECT_EQ(p, again);
  EXPECT_EQ(p.bg_page, (Color{1, 1, 1, 1}));
  EXPECT_EQ(p.text_primary, (Color{0, 0, 0, 1}));
  EXPECT_EQ(p.divider, (Color{0, 0, 0, 0.1f}));
  EXPECT_EQ(p.surface_alt, (Color{0.95f, 0.95f, 0.95f, 1}));
  EXPECT_EQ(p.danger, (Color{168.0f / 255.0f, 0, 16.0f / 255.0f, 1}));
  const ThemeHandle h = active_theme();
  EXPECT_TRUE(h.is_fallback);
  EXPECT_FALSE(h.dark);
  // The fallback theme is built in, so it has no folder on disk.
  EXPECT_EQ(h.theme->id, "fallback");
  EXPECT_EQ(h.theme->name, "Fallback (B/W)");
  EXPECT_FALSE(h.theme->folder.has_value());
}

TEST_F(ActiveTheme, SetDarkFirstInstallsTheFallbackAndSwitchesToItsDarkPalette) {
  testing::internal::CaptureStderr();
  // Setting the mode before any theme installs the fallback first, which prints the warning.
  set_dark(true);
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  const Palette p = active_palette();
  EXPECT_EQ(p.bg_page, (Color{0, 0, 0, 1}));
  EXPECT_EQ(p.text_secondary, (Color{1, 1, 1, 0.6f}));
  EXPECT_EQ(p.surface_alt, (Color{0.1f, 0.1f, 0.1f, 1}));
  EXPECT_EQ(p.danger_bg, (Color{1, 0.85f, 0.88f, 1}));  // same default in both modes
  EXPECT_TRUE(active_theme().dark);
}

TEST_F(ActiveTheme, InstallingATheme) {
  // As the very first call: light mode, no load of "default", no warning.
  testing::internal::CaptureStderr();
  set_active_theme(one_colour_theme("a", {1, 0, 0, 1}, {0, 1, 0, 1}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(active_palette().accent, (Color{1, 0, 0, 1}));
  EXPECT_FALSE(active_theme().is_fallback);

  // The dark flag survives a replacement; a handle taken before keeps the old theme.
  set_dark(true);
  const ThemeHandle before = active_theme();
  set_active_theme(one_colour_theme("b", {0, 0, 1, 1}, {1, 1, 0, 1}));
  // The dark flag from before is kept, so the new theme's dark accent is read.
  EXPECT_EQ(active_palette().accent, (Color{1, 1, 0, 1}));
  // before.mode() still resolves against theme a in dark mode, giving its green accent.
  EXPECT_EQ(palette_from_slots(before.mode()).accent, (Color{0, 1, 0, 1}));
  EXPECT_EQ(before.theme->id, "a");
}

TEST_F(ActiveTheme, InstallingAfterTheFallbackClearsTheFallbackMark) {
  testing::internal::CaptureStderr();
  set_dark(true);
  (void)testing::internal::GetCapturedStderr();
  set_active_theme(one_colour_theme("a", {1, 0, 0, 1}, {0, 1, 0, 1}));
  const ThemeHandle h = active_theme();
  EXPECT_FALSE(h.is_fallback);
  EXPECT_TRUE(h.dark);
}

TEST_F(ActiveTheme, AFailureDuringAnUpdateStopsEveryLaterUse) {
  set_active_theme(one_colour_theme("a", {1, 0, 0, 1}, {0, 1, 0, 1}));
  // The callback runs while the state is being written; throwing midway leaves it poisoned.
  EXPECT_THROW(with_active_theme_written_for_tests([] { throw std::runtime_error("half-done"); }),
               std::runtime_error);
  // Each death check runs the call in a child process, so all three aborts can be checked in one
  // test.
  EXPECT_DEATH(active_theme(), "theme: ACTIVE poisoned");
  EXPECT_DEATH(set_dark(true), "theme: ACTIVE poisoned");
  EXPECT_DEATH(set_active_theme(Theme{}), "theme: ACTIVE poisoned");
}

TEST(Palette, OnlyColourTokensWithTheExactNameCount) {
  ThemeMode m;
  m.slots.emplace(
      "accent",
      Slot{Slot::Paint{Paint{Paint::Linear{{{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, 90}}, {}}});
  m.slots.emplace("Divider", color_slot({1, 0, 0, 1}));  // letter case differs
  m.slots.emplace("icon", color_slot({0.2f, 0.3f, 0.4f, 0.5f}));
  // Names match exactly: "Divider" does not set divider, and the gradient slot is no colour token,
  // so accent is neither of its stops.
  const Palette p = palette_from_slots(m);
  const Palette defaults;
  EXPECT_EQ(p.accent, (Color{0, 206.0f / 255.0f, 177.0f / 255.0f, 1}));
  EXPECT_EQ(p.divider, defaults.divider);
  EXPECT_EQ(p.icon, (Color{0.2f, 0.3f, 0.4f, 0.5f}));
}

TEST_F(ActiveTheme, SurfaceStylesResolveTokenKindsAndNamedShadows) {
  const Shadow card_shadow{0, 2, 8, 1, {0, 0, 0, 0.2f}, BlendMode::Normal};
  const Paint gradient{Paint::Linear{{{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, 45}};
  Theme t;
  auto& m = t.light.slots;
  m.emplace("accent", Slot{Slot::Paint{gradient, {}}});
  m.emplace("card", Slot{Slot::Shadows{{card_shadow}, {}}});
  m.emplace("flat", color_slot({0, 0, 0, 1}));
  m.emplace("panel", Slot{Slot::Surface{Paint{Paint::Solid{{1, 1, 1, 1}}},
                                        ShadowsRef{ShadowsRef::Named{"card"}},
                                        {card_shadow},
                                        {}}});
  m.emplace("panel-missing",
            Slot{Slot::Surface{
                Paint{Paint::Solid{{1, 1, 1, 1}}}, ShadowsRef{ShadowsRef::Named{"flat"}}, {}, {}}});
  m.emplace("heading", Slot{Slot::Typography{}});
  set_active_theme(std::move(t));

  // A paint slot gives a fill and no shadows; a colour slot gives a solid fill; a surface slot
  // takes outer shadows from the shadow slot it names.
  const auto accent = surface_style("accent");
  ASSERT_TRUE(accent);
  EXPECT_EQ(accent->fill, gradient);
  EXPECT_TRUE(accent->shadows.empty());

  const auto panel = surface_style("panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->shadows, std::vector<Shadow>{card_shadow});
  // Inset shadows come from the surface's own list, not through the named reference.
  EXPECT_EQ(panel->inset_shadows, std::vector<Shadow>{card_shadow});

  const auto missing = surface_style("panel-missing");
  ASSERT_TRUE(missing);
  // A name that points to a non-shadow slot still gives a style, only without shadows.
  EXPECT_TRUE(missing->shadows.empty());

  // Shadow and typography slots have no fill, and an unknown name gives nothing.
  EXPECT_FALSE(surface_style("card"));
  EXPECT_FALSE(surface_style("heading"));
  EXPECT_FALSE(surface_style("nothing"));
  const auto flat = surface_style("flat");
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->fill, (Paint{Paint::Solid{{0, 0, 0, 1}}}));
}

TEST(ThemeError, DisplaysTheFixedTexts) {
  struct Case {
    ThemeError error;
    const char* text;
  };
  const Case cases[] = {
      {{ThemeError::Io{"/t/default/theme.json", "No such file"}},
       "reading /t/default/theme.json: No such file"},
      {{ThemeError::Parse{"/t/default", "expected value at line 1 column 1"}},
       "parsing /t/default: expected value at line 1 column 1"},
      {{ThemeError::NotFound{"default"}}, "theme `default` not found in any search path"},
      {{ThemeError::InvalidColour{"#12"}},
       "invalid colour `#12` (expected #RRGGBB, #RRGGBBAA or rgb[a](…))"},
      {{ThemeError::UnknownReference{"brand"}},
       "unknown reference `@brand` (not defined in top-level `colors`, `gradients` or "
       "`inset_stacks`)"},
  };
  // display() must give each fixed text exactly, including the quoting and punctuation.
  for (const auto& k : cases) EXPECT_EQ(k.error.display(), k.text);
}

}  // namespace
}  // namespace fenra
