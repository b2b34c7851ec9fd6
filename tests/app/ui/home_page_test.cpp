/*
 * Tests the home page builder and its search text helpers. Each test sets fields of the fixture's
 * `state`, and sometimes the current locale, then builds the page tree with `home_page` and
 * inspects it through the `tree` helpers. The `list` and `pages` helpers pull out the scrolled
 * column and the navigation target of each row, in drawing order. The last two tests check
 * `search_query` and `search_lower` against ICU's root-locale lower-casing and Unicode white-space
 * trimming.
 */
#include "ui/home_page.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "ui/page_table.h"
#include "page_fixture.h"
#include "ui/search_text.h"

namespace talvio::test {
namespace {

using fenra::Element;

class HomePage : public PageTest {
 protected:
  const Element::Column& list(const Element& root) {
    // The page's first Scroll holds a Column whose children are the rows and the dividers between
    // groups.
    return *tree::first<Element::Scroll>(root)->child->as<Element::Column>();
  }
  std::vector<Page> pages(const Element& root) {
    std::vector<Page> out;
    for (const auto* i : tree::all<Element::ListItem>(root)) {
      // Each row's message must decode to Msg::Navigate. Otherwise std::get throws
      // bad_variant_access and the test fails.
      out.push_back(std::get<Msg::Navigate>(msg_of(i->message)->value).page);
    }
    return out;
  }
};

TEST_F(HomePage, UnfilteredListShowsEveryPageInSixGroups) {
  const auto root = home_page(state);
  const auto& col = list(root);
  // The column holds 26 rows and 5 dividers, so 31 children.
  ASSERT_EQ(col.children.size(), 26u + 5u);
  // Rules after security status, more connectivity, themes, battery and location.
  std::vector<std::size_t> rules;
  for (std::size_t i = 0; i < col.children.size(); ++i) {
    if (col.children[i].as<Element::Divider>()) rules.push_back(i);
  }
  // The indices give the group sizes: rows 0–2 then a divider at 3, six rows then 10, seven then
  // 18, four then 23, two then 26, and four after it. That makes 3+6+7+4+2+4 = 26 rows.
  EXPECT_EQ(rules, (std::vector<std::size_t>{3, 10, 18, 23, 26}));
  std::vector<Page> expected;
  // Every Page value from 1 to PAGE_COUNT-1 is listed once, in enum order, so the row order
  // follows the enum.
  for (std::size_t p = 1; p < PAGE_COUNT; ++p) expected.push_back(static_cast<Page>(p));
  EXPECT_EQ(pages(root), expected);
  for (const auto* i : tree::all<Element::ListItem>(root)) {
    EXPECT_EQ(i->inset, fenra::Length::px(8));
    EXPECT_FALSE(i->height);
  }
  // Icons and chevrons come from the theme when it has them.
  EXPECT_TRUE(tree::item(root, "Wi-Fi")->leading_icon);
  EXPECT_TRUE(tree::item(root, "Wi-Fi")->trailing_icon);
  // A row whose page has no theme icon gets no leading icon.
  EXPECT_FALSE(tree::item(root, "Sound and Vibration")->leading_icon);
}

TEST_F(HomePage, TitleAndSearchField) {
  state.search = "blue";
  const auto root = home_page(state);
  const auto* page = root.as<Element::Column>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->spacing, fenra::Length::px(12));
  EXPECT_EQ(page->padding, fenra::Length::px(12));
  EXPECT_FALSE(page->center_horizontal);
  // The title Text is wrapped in a Container, which is the first child of the page column.
  const auto* title = page->children.at(0).as<Element::Container>()->child->as<Element::Text>();
  EXPECT_EQ(title->text, "Settings");
  EXPECT_EQ(title->size, fenra::Length::px(28));
  const auto* field = page->children.at(1).as<Element::TextField>();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->placeholder, "Search in Settings");
  EXPECT_EQ(field->text, "blue");
  EXPECT_FALSE(field->password);
  EXPECT_FALSE(field->submit_message);
  // Calling on_change with the edited text must yield a SetSearch carrying that same text.
  EXPECT_EQ(msg_of((*field->on_change)("bluet")), Msg(Msg::SetSearch{"bluet"}));
  EXPECT_NE(page->children.at(2).as<Element::Scroll>(), nullptr);
}

TEST_F(HomePage, StatusLines) {
  struct Case {
    bool wifi;
    std::optional<std::string> ssid;
    std::optional<std::uint8_t> battery;
    std::optional<std::string> wifi_line;
    const char* battery_title;
  };
  // The Wi-Fi subtitle is the SSID when connected, "On" when enabled with no SSID, and absent when
  // Wi-Fi is off. The battery title shows the percent whenever it is known, even 0.
  const Case cases[] = {
      {true, "Home net", 87, "Home net", "Battery (87%)"},
      {true, std::nullopt, std::nullopt, "On", "Battery"},
      {false, "Home net", 0, std::nullopt, "Battery (0%)"},
  };
  for (const auto& c : cases) {
    state.wifi_enabled = c.wifi;
    state.connected_ssid = c.ssid;
    state.battery_percent = c.battery;
    const auto root = home_page(state);
    EXPECT_EQ(tree::item(root, "Wi-Fi")->subtitle, c.wifi_line);
    // The lookup is by exact title, so a null result means the title text differs.
    const auto* battery = tree::item(root, c.battery_title);
    ASSERT_NE(battery, nullptr) << c.battery_title;
    EXPECT_EQ(msg_of(battery->message), Msg(Msg::Navigate{Page::Battery}));
  }
}

TEST_F(HomePage, SearchFiltersTranslatedTitles) {
  state.wifi_enabled = true;
  state.battery_percent = 50;
  struct Case {
    const char* locale;
    const char* search;
    std::vector<Page> pages;
  };
  // The search is trimmed of Unicode spaces and lower-cased, then matched as a substring of each
  // translated title. Hits keep list order.
  const std::vector<Case> cases = {
      {"en", "WI", {Page::Wifi}},
      {"en", "  WI\t", {Page::Wifi}},
      {"en", "fi", {Page::Wifi, Page::Notifications, Page::FingerprintAndLock}},
      {"en", "battery", {Page::Battery}},
      // Ids and keys are not searched.
      {"en", "date_time", {}},
      // German: Ü lower-cases to ü; "Bildschirm" sits inside two titles.
      {"de", "ÜBER", {Page::About}},
      {"de", "\u00a0BILDSCHIRM ", {Page::LockScreen, Page::FingerprintAndLock}},
      {"de", "wlan", {Page::Wifi}},
      // Russian capitals, trimmed of an ideographic space.
      {"ru", "\u3000ЭКРАН", {Page::LockScreen, Page::Display, Page::FingerprintAndLock}},
      {"ja", "ディスプレイ", {Page::Display}},
  };
  for (const auto& c : cases) {
    fenra::set_current_locale(c.locale);
    state.search = c.search;
    const auto root = home_page(state);
    EXPECT_EQ(pages(root), c.pages) << c.locale << " " << c.search;
    // Filtered results drop the dividers and every subtitle.
    EXPECT_EQ(tree::all<Element::Divider>(root).size(), 0u);
    for (const auto* i : tree::all<Element::ListItem>(root)) EXPECT_FALSE(i->subtitle);
    if (c.pages.empty()) {
      EXPECT_TRUE(tree::has_text(root, tr("home.no_results"))) << c.search;
    } else {
      EXPECT_FALSE(tree::has_text(root, tr("home.no_results")));
    }
  }
  // A search never shows the battery charge in the title.
  fenra::set_current_locale("en");
  state.search = "batt";
  // Even with battery_percent set to 50, the filtered row is titled plain "Battery".
  EXPECT_NE(tree::item(home_page(state), "Battery"), nullptr);
}

TEST_F(HomePage, BlankSearchShowsTheGroupedList) {
  state.search = " \u00a0\t ";
  state.wifi_enabled = true;
  const auto root = home_page(state);
  // A search made only of Unicode spaces counts as empty and shows the full grouped list.
  EXPECT_EQ(tree::all<Element::ListItem>(root).size(), 26u);
  EXPECT_EQ(tree::all<Element::Divider>(root).size(), 5u);
  EXPECT_EQ(tree::item(root, "Wi-Fi")->subtitle, "On");
}

TEST_F(HomePage, EveryTitleFindsItsPageInEveryLanguage) {
  const char* locales[] = {"en", "es", "zh", "hi", "fr", "de", "pt", "ja", "ru", "ko"};
  for (const char* locale : locales) {
    fenra::set_current_locale(locale);
    for (const auto& entry : HOME_ENTRIES) {
      const std::string title = tr(entry.title_key);
      // Typed in capitals where the capitals lower-case back to the title's letters.
      icu::UnicodeString upper = icu::UnicodeString::fromUTF8(title);
      // The root locale is used so that the upper-casing does not depend on the locale under test.
      upper.toUpper(icu::Locale::getRoot());
      std::string typed;
      upper.toUTF8String(typed);
      // The capitals are used only when lower-casing them matches the lowered title; otherwise the
      // title is typed as it is.
      if (search_lower(typed) != search_lower(title)) typed = title;
      state.search = " " + typed + " ";
      const auto root = home_page(state);
      const auto found = pages(root);
      EXPECT_NE(std::find(found.begin(), found.end(), entry.page), found.end())
          << locale << ": " << typed;
      for (const auto* i : tree::all<Element::ListItem>(root)) {
        // Every row shown must contain the searched title, so a search brings up no unrelated
        // pages.
        EXPECT_NE(search_lower(i->title).find(search_lower(title)), std::string::npos)
            << locale << ": " << i->title;
      }
    }
  }
}

TEST(SearchText, TrimsUnicodeSpaceAndLowerCases) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"  Wi-Fi ", "wi-fi"}, {"\u2003ÄÖÜ\u2003", "äöü"}, {"ΣΟΦΊΑ", "σοφία"}, {"", ""},
      {" \u00a0 ", ""},      {"İ", "i\u0307"},           {"a b", "a b"},
  };
  // Under the root locale, "İ" lowers to "i" plus a combining dot above. Em and no-break spaces
  // are trimmed at the ends, while the inner space in "a b" is kept.
  for (const auto& c : cases) EXPECT_EQ(search_query(c.in), c.out) << c.in;
}

TEST(SearchText, AsciiTextGetsTheUnicodeResult) {
  // Every ASCII character alone, between letters and at both ends, against the Unicode library.
  for (int b = 0; b < 0x80; ++b) {
    const char c = static_cast<char>(b);
    for (const std::string& text :
         {std::string(1, c), "A" + std::string(1, c) + "z", std::string(1, c) + "Wi-Fi" + c}) {
      icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
      icu::UnicodeString lowered = u;
      lowered.toLower(icu::Locale::getRoot());
      std::string want;
      lowered.toUTF8String(want);
      EXPECT_EQ(search_lower(text), want) << b;
      // The trim indices are found on the original text and then cut from the lowered copy. This
      // only lines up because lowering ASCII keeps the length.
      int32_t start = 0, end = u.length();
      while (start < end && u_isUWhiteSpace(u.char32At(start))) ++start;
      while (end > start && u_isUWhiteSpace(u.char32At(end - 1))) --end;
      // The expected query is the lowered text between the first and last non-white-space
      // characters.
      icu::UnicodeString trimmed(lowered, start, end - start);
      std::string want_query;
      trimmed.toUTF8String(want_query);
      EXPECT_EQ(search_query(text), want_query) << b;
    }
  }
}

}  // namespace
}  // namespace talvio::test
