/*
 * Checks the wallpaper, themes and language pages, each built as a pure function of the fixture
 * state. Each test sets a few state fields and renders the page. It then compares the sequence of
 * child kinds from shape(), along with the rows, button labels, highlight styles and messages it
 * finds. A choice counts as selected when its button uses the Primary style, which is what the
 * helper highlighted reads.
 */
#include "ui/appearance_pages.h"

#include "page_shape.h"
#include "ui/language_page.h"
#include "ui/page_rows.h"

namespace talvio::test {
namespace {

using fenra::Element;

class AppearancePages : public PageTest {
 protected:
  // Any style other than Primary reads as not selected.
  static bool highlighted(const Element::Button* b) {
    return b->style == fenra::ButtonStyle::Primary;
  }
};

TEST_F(AppearancePages, WallpaperShowsTheFileOrSaysItIsMissing) {
  state.wallpaper_path = "/usr/share/themes/x/branding/wallpaper-dark.png";
  const auto found = wallpaper_page(state);
  EXPECT_EQ(shape(found), "column text row row row divider text choices divider text spacer");
  EXPECT_EQ(tree::item(found, "Name")->detail, "Default");
  const auto* file = tree::item(found, "File");
  EXPECT_EQ(file->subtitle, state.wallpaper_path);
  EXPECT_FALSE(file->detail);

  // Without a file the File row goes, leaving two rows, and a notice text appears after them.
  state.wallpaper_path = std::nullopt;
  const auto missing = wallpaper_page(state);
  EXPECT_EQ(shape(missing), "column text row row text divider text choices divider text spacer");
  EXPECT_TRUE(tree::has_text(missing, "Wallpaper file not found in active theme."));
}

TEST_F(AppearancePages, WallpaperVariantChoice) {
  for (bool dark : {false, true}) {
    state.wallpaper_dark = dark;
    const auto root = wallpaper_page(state);
    EXPECT_EQ(tree::item(root, "Variant")->detail, dark ? "Dark variant" : "Light variant");
    EXPECT_EQ(tree::button_labels(root),
              (std::vector<std::string>{"Light variant", "Dark variant"}));
    const auto* light = tree::button(root, "Light variant");
    const auto* darkb = tree::button(root, "Dark variant");
    EXPECT_EQ(highlighted(light), !dark);
    EXPECT_EQ(highlighted(darkb), dark);
    // The highlighted one still sends.
    EXPECT_EQ(msg_of(light->message), Msg(Msg::SetWallpaperVariant{false}));
    EXPECT_EQ(msg_of(darkb->message), Msg(Msg::SetWallpaperVariant{true}));
  }
}

TEST_F(AppearancePages, ThemesLineFollowsPreferenceAndTimeOfDay) {
  struct Case {
    ThemePreference pref;
    std::uint32_t seconds;
    const char* line;
  };
  // Auto resolves to Light from 07:00:00 through 18:59:59 and to Dark otherwise; the cases sit on
  // both sides of each edge. Explicit Light or Dark reports itself whatever the time.
  const Case cases[] = {
      {ThemePreference::Auto, 6 * 3600 + 59 * 60 + 59, "Preference: Auto (currently Dark)"},
      {ThemePreference::Auto, 7 * 3600, "Preference: Auto (currently Light)"},
      {ThemePreference::Auto, 18 * 3600 + 59 * 60 + 59, "Preference: Auto (currently Light)"},
      {ThemePreference::Auto, 19 * 3600, "Preference: Auto (currently Dark)"},
      {ThemePreference::Dark, 12 * 3600, "Preference: Dark (currently Dark)"},
      {ThemePreference::Light, 0, "Preference: Light (currently Light)"},
  };
  for (const auto& c : cases) {
    state.theme_preference = c.pref;
    const auto root = themes_page(state, c.seconds);
    EXPECT_TRUE(tree::has_text(root, c.line)) << c.line;
    EXPECT_EQ(shape(root), "column text choices divider text text spacer");
    EXPECT_EQ(tree::button_labels(root), (std::vector<std::string>{"Auto", "Light", "Dark"}));
    const std::pair<const char*, ThemePreference> choices[] = {{"Auto", ThemePreference::Auto},
                                                               {"Light", ThemePreference::Light},
                                                               {"Dark", ThemePreference::Dark}};
    for (const auto& [label, pref] : choices) {
      const auto* b = tree::button(root, label);
      // Only the button matching the preference is Primary, yet each one sends its own preference.
      EXPECT_EQ(highlighted(b), pref == c.pref) << label;
      EXPECT_EQ(msg_of(b->message), Msg(Msg::SetThemePreference{pref}));
    }
  }
}

TEST_F(AppearancePages, LanguageRowsKeepTheirOrderAndMarkTheCurrentOne) {
  state.language = "de";
  state.system_locale = "de_DE.UTF-8";
  const auto root = language_page(state);
  EXPECT_EQ(shape(root), "column row divider text scroll");
  EXPECT_EQ(tree::item(root, "Locale")->detail, "de_DE.UTF-8");
  const auto rows = tree::all<Element::ListItem>(root);
  // The first list item is the Locale row, so language i sits at rows[i + 1], in the order of
  // LANGUAGE_NAMES.
  ASSERT_EQ(rows.size(), 11u);
  for (std::size_t i = 0; i < LANGUAGE_NAMES.size(); ++i) {
    const auto& l = LANGUAGE_NAMES[i];
    const auto* row = rows[i + 1];
    EXPECT_EQ(row->title, l.endonym);
    // The current language shows the check mark and carries no message; every other row sends
    // SetLanguage with its own code.
    if (l.code == "de") {
      EXPECT_EQ(row->detail, CHECK_MARK);
      EXPECT_FALSE(msg_of(row->message));
    } else {
      EXPECT_FALSE(row->detail);
      EXPECT_EQ(msg_of(row->message), Msg(Msg::SetLanguage{l.code}));
    }
  }
  // Rows show each language's own name rather than a translated one.
  EXPECT_EQ(rows[3]->title, "中文");
}

TEST_F(AppearancePages, UnknownLanguageMarksNoRow) {
  state.language = "xx";
  // The rows point into the page: it must outlive the loop.
  const auto page = language_page(state);
  // An unknown code matches no entry, so no row is marked and every language row stays selectable;
  // the Locale row is skipped by its title.
  for (const auto* row : tree::all<Element::ListItem>(page)) {
    if (row->title == "Locale") continue;
    EXPECT_FALSE(row->detail);
    EXPECT_TRUE(msg_of(row->message));
  }
}

}  // namespace
}  // namespace talvio::test
