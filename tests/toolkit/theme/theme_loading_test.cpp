/*
 * Checks how build_theme turns a folder's theme.json into a Theme and how load_theme finds that
 * folder. build_theme resolves named colours, gradients and inset stacks, and it joins relative
 * paths onto the folder. It reports faults as display text that the tests compare whole: parse
 * faults start with "parsing <folder>", read faults name the file, and reference faults carry no
 * path. The ThemeSearch fixture sets FENRA_THEMES_DIR, XDG_DATA_HOME and HOME, so
 * theme_search_path() can be checked case by case and load_theme followed folder by folder. The
 * last test checks that active_theme() finds the repository's default theme on first use.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fenra/theme.h"
#include "support/temp_env.h"
#include "theme/active.h"
#include "theme/schema/mod.h"
#include "theme/search.h"

namespace fenra {
namespace {

namespace fs = std::filesystem;
using talvio::test::ScopedEnv;
using talvio::test::TempDir;

// Creates any missing parent folders first, since theme files sit one or more levels below the
// temporary root.
void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  talvio::test::write_file(path, text);
}

// Fixture themes live in the source tree, split into valid/ and broken/ folders.
const fs::path kFixtures = fs::path(TALVIO_SOURCE_DIR) / "tests/fixtures/themes";

// Turns a build result into one string, so case tables can compare success and failure alike;
// "(built)" marks an unexpected success.
std::string error_of(const fs::path& folder) {
  const auto r = build_theme(folder);
  return r.ok() ? "(built)" : r.error().display();
}

// A theme folder holding the given theme.json text.
fs::path theme_folder(const TempDir& dir, const std::string& text) {
  // Every theme goes into subfolder t, so each case's folder path, and with it any "parsing"
  // prefix, has the same shape.
  const auto folder = dir.path() / "t";
  write_file(folder / "theme.json", text);
  return folder;
}

// at() throws on a missing slot name, so the test fails instead of reading a default.
const Slot& slot(const ThemeMode& m, const char* name) {
  return m.slots.at(name);
}

TEST(ThemeFile, SmallThemeResolvesNamesReferencesPathsAndFonts) {
  const auto folder = kFixtures / "valid/small";
  const auto r = build_theme(folder);
  ASSERT_TRUE(r.ok()) << r.error().display();
  const Theme& t = *r;
  EXPECT_EQ(t.id, "small");
  EXPECT_EQ(t.name, "Small");
  EXPECT_EQ(t.folder, folder);

  // Channel bytes divided by 255 give the normalized floats that Color holds; ink80 and ink share
  // their RGB channels and differ only in alpha, 0x80 against 0xCC.
  const Color brand{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1};
  const Color ink80{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 0x80 / 255.0f};
  const Color ink{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 0xCC / 255.0f};
  const auto& accent = std::get<Slot::Color>(slot(t.light, "accent").v);
  EXPECT_EQ(accent.color, brand);
  EXPECT_EQ(accent.meta.usage, "buttons");

  const auto& hero = std::get<Slot::Surface>(slot(t.light, "hero").v);
  // The hero fill is a linear gradient from brand at 0 to ink80 at 1, at 90 degrees in sRGB, so
  // references inside gradient stops are resolved.
  EXPECT_EQ(hero.fill, (Paint{Paint::Linear{{{brand, 0}, {ink80, 1}}, 90, ColorSpace::Srgb}}));
  // A named shadow stack stays a name rather than being expanded into shadows.
  EXPECT_EQ(hero.shadows, ShadowsRef{ShadowsRef::Named{"card"}});
  EXPECT_EQ(hero.inset_shadows, (std::vector<Shadow>{Shadow{0, 1, 2, 0, ink, BlendMode::Normal}}));

  const auto& title = std::get<Slot::Typography>(slot(t.light, "title").v).fields;
  EXPECT_EQ(title.family, "body");
  EXPECT_EQ(title.weight, 600);
  EXPECT_EQ(title.color, "#336699");

  ASSERT_TRUE(t.light.wallpaper.has_value());
  // A relative wallpaper path is joined onto the theme folder.
  EXPECT_EQ(t.light.wallpaper->path, folder.string() + "/wall.png");
  EXPECT_EQ(t.light.wallpaper->fit, WallpaperFit::Contain);
  EXPECT_FALSE(t.light.lockscreen.has_value());
  ASSERT_TRUE(t.light.launcher.has_value());
  EXPECT_EQ(t.light.launcher->background, (Color{1, 1, 1, 0.5f}));
  EXPECT_FLOAT_EQ(t.light.launcher->border_radius, 12.0f);
  ASSERT_TRUE(t.light.window_controls.has_value());
  EXPECT_EQ(t.light.window_controls->focus_ring, brand);
  EXPECT_EQ(t.light.window_controls->hover_bg, (Color{0, 0, 0, 0.08f}));
  // An empty dark mode stays empty; nothing is copied over from light.
  EXPECT_TRUE(t.dark.slots.empty());
  EXPECT_FALSE(t.dark.window_controls.has_value());

  const auto& body = t.font_families.at("body");
  EXPECT_EQ(body.name, "Body Sans");
  EXPECT_EQ(body.fallbacks, std::vector<std::string>{"mono"});
  ASSERT_EQ(body.sources.size(), 2u);
  // Relative font paths are joined onto the folder, while absolute ones such as /abs/bold.ttf pass
  // through unchanged.
  EXPECT_EQ(body.sources[0].path, folder.string() + "/fonts/body.ttf");
  EXPECT_EQ(body.sources[0].style, FontStyle::Normal);
  EXPECT_EQ(body.sources[1].path, "/abs/bold.ttf");
  EXPECT_EQ(body.sources[1].style, FontStyle::Italic);
  EXPECT_TRUE(t.font_families.at("mono").sources.empty());
}

TEST(ThemeFile, BrokenFixturesFailWithTheirMessages) {
  struct Case {
    const char* folder;
    std::string message;
  };
  const fs::path b = kFixtures / "broken";
  // Parse-level faults carry "parsing <folder>: ", and reference faults carry no folder.
  const Case cases[] = {
      {"bad-colour",
       "parsing " + (b / "bad-colour").string() +
           ": invalid colour `#12345` (expected `#RRGGBB`, `#RRGGBBAA` or `rgb[a](…)`)"},
      {"unknown-ref",
       "unknown reference `@brandx` (not defined in top-level `colors`, `gradients` or "
       "`inset_stacks`)"},
      // Two gradients naming each other end with an error instead of expanding forever.
      {"cycle",
       "unknown reference `@b` (not defined in top-level `colors`, `gradients` or "
       "`inset_stacks`)"},
      {"missing-mode", "parsing " + (b / "missing-mode").string() + ": missing field `dark`"},
  };
  // Each case is checked on its own folder, and the folder name shows which case failed.
  for (const auto& c : cases) EXPECT_EQ(error_of(b / c.folder), c.message) << c.folder;
}

TEST(ThemeFile, NamedTableAndReferenceFaults) {
  struct Case {
    const char* tables;  // top-level keys before "theme"
    const char* value;   // the accent token's value
    const char* message;
  };
  // Each case adds its top-level tables to a minimal theme and gives the accent colour slot the
  // value shown. Faults found in the tables are reported inside an invalid colour message, while
  // undefined names give the unknown reference message. The case with the empty reference `@`
  // shows that a bare sigil is taken as a name that is not defined.
  const Case cases[] = {
      {R"j("colors":{"x":"rgb(1,2,3)"})j", "#000000",
       "invalid colour ``colors.x` = `rgb(1,2,3)` (expected #RRGGBB or #RRGGBBAA)` (expected "
       "#RRGGBB, #RRGGBBAA or rgb[a](…))"},
      {R"("colors":{"x":5})", "#000000",
       "invalid colour ``colors.x` must be a hex string` (expected #RRGGBB, #RRGGBBAA or "
       "rgb[a](…))"},
      {R"("colors":[])", "#000000",
       "invalid colour ``colors` must be an object` (expected #RRGGBB, #RRGGBBAA or rgb[a](…))"},
      {R"("colors":{"brand":"#abcdef"})", "@brand/8",
       "invalid colour `@brand/8 (alpha must be two hex digits)` (expected #RRGGBB, #RRGGBBAA or "
       "rgb[a](…))"},
      {R"("gradients":{"g":{"type":"linear","angle_deg":0,"stops":[]}})", "@g/80",
       "invalid colour `@g is a paint/inset token — alpha override `/80` is not applicable` "
       "(expected #RRGGBB, #RRGGBBAA or rgb[a](…))"},
      {R"("gradients":{"g":{}},"inset_stacks":{"g":[]})", "#000000",
       "invalid colour `name `g` is defined in both `gradients` and `inset_stacks`` (expected "
       "#RRGGBB, #RRGGBBAA or rgb[a](…))"},
      // An unused gradient that names an undefined colour still fails.
      {R"("gradients":{"g":{"stops":[{"color":"@nope"}]}})", "#000000",
       "unknown reference `@nope` (not defined in top-level `colors`, `gradients` or "
       "`inset_stacks`)"},
      {"", "@",
       "unknown reference `@` (not defined in top-level `colors`, `gradients` or "
       "`inset_stacks`)"},
  };
  for (const auto& c : cases) {
    TempDir dir("fenra-theme");
    std::string text = "{";
    // Table text is added only when there is some, together with the comma that separates it from
    // "theme".
    if (*c.tables) text += std::string(c.tables) + ",";
    // Completes the document as "theme" plus "modes", with light holding one accent slot of type
    // color and dark empty.
    text +=
        R"("theme":{"id":"t","name":"T"},"modes":{"light":{"slots":{"accent":{"type":"color","value":")";
    text += c.value;
    text += R"("}}},"dark":{}}})";
    // A fresh TempDir for each case keeps every theme.json apart.
    EXPECT_EQ(error_of(theme_folder(dir, text)), c.message) << text;
  }
}

TEST(ThemeFile, ColourReferenceTakesAnAlphaOverrideAndGradientWinsOverColour) {
  TempDir dir("fenra-theme");
  // "g" is both a colour and a gradient: @g as a fill resolves to the radial gradient, while
  // @brand/80 replaces brand's alpha with 0x80.
  const auto r = build_theme(theme_folder(dir, R"({
    "colors": {"brand": "#abcdef", "g": "#000000"},
    "gradients": {"g": {"type": "radial", "center": [0.5, 0.5], "radius": 1, "stops": []}},
    "theme": {"id": "t", "name": "T"},
    "modes": {"light": {"slots": {
      "a": {"type": "color", "value": "@brand/80"},
      "s": {"type": "surface", "fill": "@g"}}}, "dark": {}}})"));
  ASSERT_TRUE(r.ok()) << r.error().display();
  // The override's two hex digits become alpha 0x80/255.
  EXPECT_EQ(std::get<Slot::Color>(r->light.slots.at("a").v).color.a, 0x80 / 255.0f);
  EXPECT_TRUE(std::holds_alternative<Paint::Radial>(
      std::get<Slot::Surface>(r->light.slots.at("s").v).fill.kind));
}

TEST(ThemeFile, GradientKeepsAtMostSixtyFourStopsWithAWarning) {
  // 64 is the largest stop count kept unchanged, and 65 is one past it.
  for (int n : {64, 65}) {
    std::string stops;
    // Joins n copies of [0,"#000000"] with commas, putting none before the first.
    for (int i = 0; i < n; ++i) stops += std::string(i ? "," : "") + R"([0,"#000000"])";
    TempDir dir("fenra-theme");
    const auto folder = theme_folder(
        dir,
        R"({"theme":{"id":"t","name":"T"},"modes":{"light":{"slots":{"g":{"type":"linear","angle_deg":0,"stops":[)" +
            stops + "]}}},\"dark\":{}}}");
    testing::internal::CaptureStderr();
    const auto r = build_theme(folder);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok()) << r.error().display();
    const auto& p =
        std::get<Paint::Linear>(std::get<Slot::Paint>(r->light.slots.at("g").v).paint.kind);
    EXPECT_EQ(p.stops.size(), 64u);
    // Only the 65-stop build writes the truncation warning; at 64, stderr stays empty.
    EXPECT_EQ(err, n == 65 ? "[fenra theme] gradient declares 65 stops, truncating to 64\n" : "");
  }
}

TEST(ThemeFile, UnreadableTextAndSyntaxAndDepthFaultsNameTheirPaths) {
  TempDir dir("fenra-theme");
  // Byte 0xff never occurs in valid UTF-8, so reading fails before parsing, and the message names
  // the theme.json file, not the folder.
  const auto bad_utf8 = theme_folder(dir, "{\"theme\": \"\xff\"}");
  EXPECT_EQ(error_of(bad_utf8), "reading " + (bad_utf8 / "theme.json").string() +
                                    ": stream did not contain valid UTF-8");

  TempDir dir2("fenra-theme");
  // Only the prefix is checked, because the parser's own wording follows it.
  const auto syntax = theme_folder(dir2, "{\"theme\": } trailing");
  EXPECT_TRUE(error_of(syntax).starts_with("parsing " + syntax.string() + ": "))
      << error_of(syntax);

  TempDir dir3("fenra-theme");
  // Brackets nested 100000 deep against a 128-level limit give a depth error rather than unbounded
  // nesting.
  const auto deep = theme_folder(dir3, std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_EQ(error_of(deep), "parsing " + deep.string() + ": nesting deeper than 128 levels");
}

// ---- search path

class ThemeSearch : public testing::Test {
 protected:
  // root is declared first because home's value is built from root.path(), and members are
  // initialized in declaration order.
  TempDir root{"fenra-theme-search"};
  // Both theme variables start unset and HOME points inside the temporary root, so the machine's
  // own settings cannot steer the search.
  ScopedEnv themes{"FENRA_THEMES_DIR", std::nullopt};
  ScopedEnv xdg{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv home{"HOME", root.path().string() + "/home"};

  // Writes <dir>/default/theme.json with the given id and empty modes, so loaded_id shows which
  // folder won.
  void put_theme(const fs::path& dir, const std::string& id) {
    write_file(dir / "default/theme.json",
               R"({"theme":{"id":")" + id + R"(","name":"N"},"modes":{"light":{},"dark":{}}})");
  }
  // Returns the loaded theme's id or, on failure, the error text, so tests can compare either
  // against a single string.
  std::string loaded_id() {
    const auto r = load_theme("default");
    return r.ok() ? r->id : r.error().display();
  }
};

TEST_F(ThemeSearch, PathOrderFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> themes, xdg, home;
    std::vector<std::string> path;
  };
  // Traced: with "/t", "/x" and "/home/u" the path is /t, then /x/fenra/themes in place of the
  // folder under HOME, then /usr/share/fenra/themes, which ends every list. An empty XDG_DATA_HOME
  // and a trailing slash on HOME give the same list as the first case, and a relative
  // XDG_DATA_HOME falls back to HOME.
  const Case cases[] = {
      {std::nullopt,
       std::nullopt,
       "/home/u",
       {"/home/u/.local/share/fenra/themes", "/usr/share/fenra/themes"}},
      {"/t", "/x", "/home/u", {"/t", "/x/fenra/themes", "/usr/share/fenra/themes"}},
      {std::nullopt,
       "",
       "/home/u/",
       {"/home/u/.local/share/fenra/themes", "/usr/share/fenra/themes"}},
      // Relative folders name nothing: the variable counts as unset.
      {"rel/dir", std::nullopt, std::nullopt, {"/usr/share/fenra/themes"}},
      {"/t",
       "rel/x",
       "/home/u",
       {"/t", "/home/u/.local/share/fenra/themes", "/usr/share/fenra/themes"}},
      {std::nullopt, std::nullopt, "rel/home", {"/usr/share/fenra/themes"}},
      {std::nullopt, "rel/x", "", {"/usr/share/fenra/themes"}},
  };
  for (const auto& c : cases) {
    // Declared inside the loop body, so each case's values replace the fixture's for that
    // iteration only.
    ScopedEnv t("FENRA_THEMES_DIR", c.themes), x("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
    std::vector<std::string> got;
    for (const auto& p : theme_search_path()) got.push_back(p.string());
    EXPECT_EQ(got, c.path);
  }
}

TEST_F(ThemeSearch, FirstFolderHoldingTheThemeWinsEvenWhenBroken) {
  const auto env_dir = root.path() / "env", xdg_dir = root.path() / "xdg",
             home_dir = root.path() / "home";
  // Nothing has been written yet, so no folder on the path holds default.
  EXPECT_EQ(loaded_id(), "theme `default` not found in any search path");

  put_theme(home_dir / ".local/share/fenra/themes", "from-home");
  EXPECT_EQ(loaded_id(), "from-home");

  // With XDG_DATA_HOME set the folder under HOME is not searched.
  ScopedEnv x("XDG_DATA_HOME", xdg_dir.string());
  EXPECT_EQ(loaded_id(), "theme `default` not found in any search path");
  put_theme(xdg_dir / "fenra/themes", "from-xdg");
  EXPECT_EQ(loaded_id(), "from-xdg");

  ScopedEnv t("FENRA_THEMES_DIR", env_dir.string());
  // A folder without theme.json, or with a directory in its place, holds no theme.
  fs::create_directories(env_dir / "default/theme.json");
  EXPECT_EQ(loaded_id(), "from-xdg");
  fs::remove(env_dir / "default/theme.json");
  // A broken file in the first folder stops the search with its parse error instead of falling
  // through to from-xdg.
  write_file(env_dir / "default/theme.json", "{");
  EXPECT_TRUE(loaded_id().starts_with("parsing " + (env_dir / "default").string() + ": "));
  put_theme(env_dir, "from-env");
  EXPECT_EQ(loaded_id(), "from-env");
}

TEST_F(ThemeSearch, RepositoryDefaultThemeLoadsWithFullPalettesInBothModes) {
  ScopedEnv t("FENRA_THEMES_DIR", std::string(TALVIO_SOURCE_DIR) + "/themes");
  const auto r = load_theme("default");
  ASSERT_TRUE(r.ok()) << r.error().display();
  // Both modes must define each of these ten colour tokens.
  for (const ThemeMode* m : {&r->light, &r->dark}) {
    for (const char* token : {"bg-page", "surface", "surface-alt", "text-primary", "text-secondary",
                              "accent", "divider", "icon", "danger", "danger-bg"}) {
      EXPECT_TRUE(find_color_slot(*m, token).has_value()) << token;
    }
  }
  // The palettes built from the two modes differ at least in bg_page.
  EXPECT_NE(palette_from_slots(r->light).bg_page, palette_from_slots(r->dark).bg_page);
}

TEST_F(ThemeSearch, FirstUseOfTheActiveThemeFindsTheDefaultThemeWithoutWarning) {
  ScopedEnv t("FENRA_THEMES_DIR", std::string(TALVIO_SOURCE_DIR) + "/themes");
  // Resetting before and after keeps another test's active theme from being reused here, and keeps
  // this one from reaching the next test.
  reset_active_theme_for_tests();
  testing::internal::CaptureStderr();
  const ThemeHandle h = active_theme();
  const std::string err = testing::internal::GetCapturedStderr();
  reset_active_theme_for_tests();
  EXPECT_EQ(err, "");
  // The theme came from the search path, not from the built-in fallback.
  EXPECT_FALSE(h.is_fallback);
  EXPECT_EQ(h.theme->id, "default");
}

}  // namespace
}  // namespace fenra
