#include <cstdlib>
#include <limits>

#include "support/ink_record.h"
#include "page_fixture.h"
#include "ui/page_icons.h"
#include "ui/widgets.h"
#include "ui/wifi_rows.h"

namespace talvio::test {
namespace {

using fenra::Element;

class SharedWidgets : public PageTest {};

const Element::Button& back_button(const Element& header) {
  return *tree::first<Element::Button>(header);
}

TEST_F(SharedWidgets, HeaderBackButtonShowsTheThemeIconAtAResponsiveSize) {
  const auto header = page_header("Title");
  const auto& back = back_button(header);
  ASSERT_TRUE(std::holds_alternative<Element::IconContent>(back.content));
  EXPECT_EQ(back.icon_size,
            fenra::Length::percent_min(21.0f / 412.0f * 100.0f).clamped(14.7f, 31.5f));
  EXPECT_EQ(back.style, fenra::ButtonStyle::Flat);
  EXPECT_EQ(msg_of(back.message), Msg(Msg::GoHome{}));
  const auto* title = tree::all<Element::Text>(header).at(0);
  EXPECT_EQ(title->text, "Title");
  EXPECT_EQ(title->family, "sora");
  EXPECT_EQ(title->weight, 700);
  EXPECT_EQ(title->size, fenra::Length::px(20));
  EXPECT_NE(tree::first<Element::Divider>(header), nullptr);
}

TEST_F(SharedWidgets, MissingIconsFallBackToArrowsAndLeaveRowsBare) {
  fenra::set_active_theme(bare_theme());
  const auto header = page_header("Title");
  const auto& back = back_button(header);
  EXPECT_EQ(std::get<std::string>(back.content), "\u2190");
  EXPECT_FALSE(back.icon_size);
  EXPECT_EQ(msg_of(back.message), Msg(Msg::GoHome{}));

  const auto rescan = rescan_button(false, Msg::RescanWifi{});
  EXPECT_EQ(std::get<std::string>(rescan.as<Element::Button>()->content), "\u21bb");
  // A screen reader says what the button does, not the glyph it shows.
  EXPECT_EQ(rescan.as<Element::Button>()->label, std::optional<std::string>("Scan again"));

  auto row = with_chevron(with_icon(inline_row("Row", std::nullopt, std::nullopt), "general/left"));
  EXPECT_FALSE(row.leading_icon);
  EXPECT_FALSE(row.trailing_icon);
}

TEST_F(SharedWidgets, RescanButtonCarriesItsMessageOnlyWhileIdle) {
  const auto idle = rescan_button(false, Msg::RescanBluetooth{});
  EXPECT_EQ(msg_of(idle.as<Element::Button>()->message), Msg(Msg::RescanBluetooth{}));
  const auto busy = rescan_button(true, Msg::RescanBluetooth{});
  EXPECT_FALSE(busy.as<Element::Button>()->message);
  EXPECT_TRUE(std::holds_alternative<Element::IconContent>(busy.as<Element::Button>()->content));
}

TEST_F(SharedWidgets, SectionTitleIsALabelAndASwitchNamedByIt) {
  for (const std::uint32_t width : {412u, 1280u}) {
    const auto rec = draw_recorded(section_title("Wi-Fi", true, Msg::ToggleWifi{}), width, 64);
    // Drawn: the title once, and the switch beside it with no text of its own.
    std::vector<std::string> drawn;
    for (const auto& t : rec.texts) drawn.push_back(t.text);
    EXPECT_EQ(drawn, std::vector<std::string>{"Wi-Fi"}) << width;
    ASSERT_EQ(rec.hit_regions.size(), 1u);
    const auto& toggle = rec.hit_regions[0];
    const auto* sw = std::get_if<fenra::Interaction::Switch>(&toggle.interaction.kind);
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->on);
    EXPECT_EQ(msg_of(sw->message), Msg(Msg::ToggleWifi{}));
    // What a screen reader calls the switch.
    EXPECT_EQ(toggle.accessible_name, "Wi-Fi");
    ASSERT_TRUE(rec.texts[0].ink);
    EXPECT_LT(rec.texts[0].ink->x + rec.texts[0].ink->width, toggle.rect.x);
  }
}

TEST_F(SharedWidgets, ScanningIndicatorSpinsAtThePhaseWithItsCaption) {
  const auto row = scanning_indicator(2.5f);
  const auto* spinner = tree::first<Element::Spinner>(row);
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->phase, 2.5f);
  EXPECT_EQ(spinner->color, fenra::active_palette().accent);
  EXPECT_EQ(tree::texts(row), std::vector<std::string>{"Scanning…"});
}

TEST_F(SharedWidgets, IconsAreTintedInThePaletteIconColour) {
  fenra::Theme theme = icon_theme();
  theme.light.slots["icon"] = fenra::Slot{fenra::Slot::Color{{1, 0, 0, 0.5f}, {}}};
  fenra::set_active_theme(theme);
  const auto icon = themed_icon("general/left");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 24u);
  const auto& px = *icon->icon.pixels;
  // Middle of the solid square: red at half the icon's alpha.
  const std::size_t at = (12 * 24 + 12) * 4;
  EXPECT_EQ(px[at], 255);
  EXPECT_EQ(px[at + 1], 0);
  EXPECT_EQ(px[at + 3], 127);
}

TEST_F(SharedWidgets, StatusDotPixels) {
  const auto green = status_dot(0);
  ASSERT_EQ(green.width, 24u);
  const auto px = [&](const fenra::IconBitmap& b, int row, int col) {
    const auto* p = &(*b.pixels)[(row * 24 + col) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(px(green, 11, 11), (std::array<int, 4>{51, 199, 89, 255}));
  EXPECT_EQ(px(green, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(px(status_dot(1), 12, 12), (std::array<int, 4>{255, 255, 255, 255}));
  const auto clear = status_dot(2);
  for (auto b : *clear.pixels) ASSERT_EQ(b, 0);
}

TEST(SvgViewBox, ReadsWidthAndHeight) {
  struct Case {
    const char* svg;
    std::optional<std::pair<float, float>> size;
  };
  const Case cases[] = {
      {R"(<svg viewBox="0 0 48 36">)", std::pair{48.0f, 36.0f}},
      {R"(<svg viewBox="0  0	24.5 12">)", std::pair{24.5f, 12.0f}},
      {R"(<svg viewBox="0,0,48,36">)", std::nullopt},
      {R"(<svg viewBox="0 0 48">)", std::nullopt},
      {R"(<svg viewBox="0 0 48 x">)", std::nullopt},
      {R"(<svg width="4">)", std::nullopt},
      {R"(<svg viewBox="0 0 10 20)", std::pair{10.0f, 20.0f}},
  };
  for (const auto& c : cases) EXPECT_EQ(svg_view_box_size(c.svg), c.size) << c.svg;
}

// Whether the signal icons' sizes stay as the theme of the first row had them after a change to
// a theme with (or without) the icons.
bool icon_sizes_kept_from_the_first_row(bool first_with_icons) {
  State state;
  const WifiNetwork network{"Home", false, true, false, 80};
  const auto shows_icon = [&] {
    return wifi_network_row(state, network)
        .as<fenra::Element::ListItem>()
        ->leading_icon.has_value();
  };
  fenra::set_active_theme(first_with_icons ? icon_theme() : bare_theme());
  const bool first_shows = shows_icon();
  const auto first = wifi_icon_sizes();
  fenra::set_active_theme(first_with_icons ? bare_theme() : icon_theme());
  const auto again = wifi_icon_sizes();
  const bool later_shows = shows_icon();
  // Without sizes no row gets its icon, whatever theme follows; with them a row shows one as
  // long as the theme has it (the theme that follows the one with icons has none).
  return first.has_value() == first_with_icons && again == first &&
         first_shows == first_with_icons && !later_shows;
}

// The signal icons' sizes are taken once per run, from the theme in force at the first Wi-Fi
// row, and kept through theme changes: a theme without the icons then leaves every later row
// without its signal icon, one with them keeps the icons. Each case runs in a fresh process.
TEST(WifiIconSizesDeathTest, AreTakenOncePerRunFromTheFirstRowsTheme) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(icon_sizes_kept_from_the_first_row(true) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(icon_sizes_kept_from_the_first_row(false) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST(WifiIconSizes, KeepTheSignalIconsInProportionToTheFullOne) {
  const auto sizes = wifi_icon_sizes_from({{{12, 12}, {36, 24}, {48, 36}, {48, 48}}});
  EXPECT_EQ(sizes, (WifiIconSizes{6, 18, 24, 24}));
  // A tiny drawing still gets one pixel; halves round away from zero.
  EXPECT_EQ(wifi_icon_sizes_from({{{0.5f, 0.5f}, {1, 1}, {25, 2}, {48, 48}}}),
            (WifiIconSizes{1, 1, 13, 24}));
}

TEST(WifiIconSizes, AreNoneForDrawingsThatCannotBeSizedWithinTheRow) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  using Drawn = std::array<std::pair<float, float>, 4>;
  struct Case {
    const char* what;
    Drawn drawn;
  };
  const Case cases[] = {
      {"full icon of zero size", {{{8, 9}, {12, 12}, {18, 17}, {0, 0}}}},
      {"low icon of zero height", {{{8, 9}, {12, 0}, {18, 17}, {24, 24}}}},
      {"negative full icon", {{{8, 9}, {12, 12}, {18, 17}, {-24, -24}}}},
      {"negative width beside a positive height", {{{-8, 9}, {12, 12}, {18, 17}, {24, 24}}}},
      {"not-a-number width", {{{8, 9}, {kNan, 12}, {18, 17}, {24, 24}}}},
      {"infinite full icon", {{{8, 9}, {12, 12}, {18, 17}, {kInf, 24}}}},
      {"infinite medium icon", {{{8, 9}, {12, 12}, {kInf, kInf}, {24, 24}}}},
      {"tiny full icon beside normal ones", {{{8, 9}, {12, 12}, {18, 17}, {1e-30f, 1e-30f}}}},
      {"subnormal full icon", {{{8, 9}, {12, 12}, {18, 17}, {1e-45f, 1e-45f}}}},
      {"low icon larger than the full one", {{{8, 9}, {48, 48}, {18, 17}, {24, 24}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(wifi_icon_sizes_from(c.drawn), std::nullopt) << c.what;
  // Drawings that are all tiny, or all huge, still scale as a set.
  EXPECT_EQ(
      wifi_icon_sizes_from({{{1e-6f, 1e-6f}, {2e-6f, 2e-6f}, {3e-6f, 3e-6f}, {4e-6f, 4e-6f}}}),
      (WifiIconSizes{6, 12, 18, 24}));
  EXPECT_EQ(
      wifi_icon_sizes_from({{{1e30f, 1e30f}, {2e30f, 2e30f}, {3e30f, 3e30f}, {4e30f, 4e30f}}}),
      (WifiIconSizes{6, 12, 18, 24}));
}

TEST_F(SharedWidgets, WifiIconSizesAreMeasuredFromTheTheme) {
  // The table is measured once per run, by whichever view asks first: in a fresh run of this
  // test alone, that is this one.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto& sizes = wifi_icon_sizes();
        if (!sizes) std::_Exit(1);
        std::_Exit(*sizes == WifiIconSizes{6, 18, 24, 24} ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "")
      << "1: no table; 2: other sizes";
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace talvio::test
