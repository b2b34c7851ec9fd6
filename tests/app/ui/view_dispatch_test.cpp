/*
 * Checks view, which picks the builder for state.page. Most pages get a padded column headed by a
 * back button and a title, some inside a vertical scroll. Home and Display come straight from
 * their own builders. The tests walk HOME_ENTRIES and every page number, and switch locale and
 * theme mode between builds.
 */
#include "ui/page_table.h"
#include "page_fixture.h"
#include "ui/display_page.h"
#include "ui/home_page.h"
#include "ui/view.h"

namespace talvio::test {
namespace {

using fenra::Element;

// The title shown in a page column's header.
std::string header_title(const Element::Column& page) {
  // The path is fixed: the header is the page's first child, a column whose first child is a row,
  // and the title is that row's second child. Any other nesting throws from at() or fails the
  // checks.
  const auto* header = page.children.at(0).as<Element::Column>();
  EXPECT_NE(header, nullptr);
  const auto* row = header->children.at(0).as<Element::Row>();
  EXPECT_NE(row, nullptr);
  return row->children.at(1).as<Element::Text>()->text;
}

class ViewDispatch : public PageTest {};

// A page opened from a home row is headed by that row's title, in a padded column, and its
// back button returns home.
TEST_F(ViewDispatch, EveryPageIsHeadedByItsHomeRowsTitleAndGoesBackHome) {
  for (const auto& entry : HOME_ENTRIES) {
    state.page = entry.page;
    const auto root = view(state);
    // tree::first also finds the page column where view wraps it in a scroll.
    const auto* page = tree::first<Element::Column>(root);
    ASSERT_NE(page, nullptr) << page_id(entry.page);
    EXPECT_EQ(header_title(*page), tr(entry.title_key)) << page_id(entry.page);
    EXPECT_EQ(page->padding, fenra::Length::px(24)) << page_id(entry.page);
    EXPECT_FALSE(page->center_vertical) << page_id(entry.page);
    EXPECT_FALSE(page->shrink) << page_id(entry.page);
    EXPECT_FALSE(page->max_width) << page_id(entry.page);
    // The first button in the tree is the header's back button.
    const auto* back = tree::first<Element::Button>(root);
    ASSERT_NE(back, nullptr) << page_id(entry.page);
    EXPECT_EQ(msg_of(back->message), Msg(Msg::GoHome{})) << page_id(entry.page);
  }
}

TEST_F(ViewDispatch, NotificationsSoundAndWallpaperPagesScrollAsAWhole) {
  struct Case {
    Page page;
    const char* title;
    float spacing;
  };
  const Case cases[] = {
      {Page::Notifications, "Notifications and Status bar", 8},
      {Page::Sound, "Sound and Vibration", 8},
      {Page::Wallpaper, "Wallpaper", 12},
  };
  // Wallpaper spaces its children 12 px apart and the other two pages use 8 px.
  for (const auto& [which, title, spacing] : cases) {
    state.page = which;
    const auto root = view(state);
    const auto* scroll = root.as<Element::Scroll>();
    ASSERT_NE(scroll, nullptr) << title;
    const auto* page = scroll->child->as<Element::Column>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(header_title(*page), title);
    EXPECT_EQ(page->spacing, fenra::Length::px(spacing));
    EXPECT_EQ(page->padding, fenra::Length::px(24));
  }
}

// Home and Display are compared by text against their own builders' output. Their roots are a
// column and a stack rather than the padded page.
TEST_F(ViewDispatch, PagesWithTheirOwnBuildersAreReturnedUnwrapped) {
  state.page = Page::Home;
  EXPECT_EQ(tree::texts(view(state)), tree::texts(home_page(state)));
  EXPECT_NE(view(state).as<Element::Column>(), nullptr);
  state.page = Page::Display;
  const auto display = view(state);
  EXPECT_NE(display.as<Element::Stack>(), nullptr);
  EXPECT_EQ(tree::texts(display), tree::texts(display_page(state)));
}

// Each page number leads to that page: it shows the title the home page lists it under, and no
// two pages show the same texts.
TEST_F(ViewDispatch, EveryPageShowsItsOwnTitleAndTextsNoOtherPageShows) {
  // Every index below PAGE_COUNT is cast to Page, so pages must be numbered from 0 with no gaps,
  // and each one must show some text.
  std::vector<std::vector<std::string>> shown(PAGE_COUNT);
  for (std::size_t p = 0; p < PAGE_COUNT; ++p) {
    state.page = static_cast<Page>(p);
    shown[p] = tree::texts(view(state));
    EXPECT_FALSE(shown[p].empty()) << p;
  }
  for (const auto& entry : HOME_ENTRIES) {
    state.page = entry.page;
    EXPECT_TRUE(tree::has_text(view(state), tr(entry.title_key))) << entry.title_key;
  }
  // Each pair is compared once, with b starting after a.
  for (std::size_t a = 0; a < PAGE_COUNT; ++a)
    for (std::size_t b = a + 1; b < PAGE_COUNT; ++b)
      EXPECT_NE(shown[a], shown[b]) << "pages " << a << " and " << b << " look alike";
}

// The title is looked up when the page is built: the German table gives "WLAN", and the unknown
// "xx" gives the English "Wi-Fi".
TEST_F(ViewDispatch, TitlesFollowTheLocaleWithEnglishFallback) {
  state.page = Page::Wifi;
  fenra::set_current_locale("de");
  EXPECT_EQ(header_title(*view(state).as<Element::Column>()), "WLAN");
  // A locale the table does not have falls back to English.
  fenra::set_current_locale("xx");
  EXPECT_EQ(header_title(*view(state).as<Element::Column>()), "Wi-Fi");
}

// Only the mode changes between the two builds, so the title colour comes from whichever of the
// light or dark slot is in force when view runs.
TEST_F(ViewDispatch, ThemeModeChangesColoursAtTheNextBuild) {
  fenra::Theme theme = icon_theme();
  theme.light.slots["text-primary"] = fenra::Slot{fenra::Slot::Color{{0.1f, 0.1f, 0.1f, 1}, {}}};
  theme.dark.slots["text-primary"] = fenra::Slot{fenra::Slot::Color{{0.9f, 0.9f, 0.9f, 1}, {}}};
  fenra::set_active_theme(theme);
  state.page = Page::Sound;
  fenra::set_dark(false);
  const auto light = view(state);
  fenra::set_dark(true);
  const auto dark = view(state);
  const auto title = [](const Element& root) {
    // The first text in the tree is the header title.
    return tree::all<Element::Text>(root).at(0)->color;
  };
  EXPECT_EQ(title(light), (fenra::Color{0.1f, 0.1f, 0.1f, 1}));
  EXPECT_EQ(title(dark), (fenra::Color{0.9f, 0.9f, 0.9f, 1}));
}

// state.view() must build the same page as view(state).
TEST_F(ViewDispatch, StateViewIsThePageView) {
  state.page = Page::Bluetooth;
  EXPECT_EQ(tree::texts(state.view()), tree::texts(view(state)));
}

}  // namespace
}  // namespace talvio::test
