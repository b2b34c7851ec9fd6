/*
 * Checks the battery page and its helper functions. It covers the fallback when no battery exists
 * and the full page's texts, controls and messages. It also covers scrolling in a laptop-sized
 * window and the formatting of colour, duration, percentage and health figures. The fixture turns
 * battery_present on, so each test starts from a page with a battery, and page_column_of unwraps
 * the page root to its column. The scroll test drives the real layout and software renderer and
 * reads the scroll regions and accessible nodes that draw_layout records in its DrawState.
 */
#include "ui/battery_page.h"

#include "layout/layout.h"
#include "software_render/software_canvas.h"
#include "page_fixture.h"
#include "page_shape.h"
#include "ui/view.h"

namespace talvio::test {
namespace {

using fenra::Element;

class BatteryPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // Each test starts with a battery present; only the notice test switches it off.
    state.battery_present = true;
  }
};

// Takes 0–255 channel values and scales them to the 0–1 floats Color holds, with full alpha:
// rgb(255, 149, 0) becomes {1, about 0.584, 0, 1}.
fenra::Color rgb(float r, float g, float b) {
  return fenra::Color{r / 255, g / 255, b / 255, 1};
}

TEST_F(BatteryPage, WithoutABatteryOnlyTheNoticeShows) {
  state.battery_present = false;
  // Figures set while no battery is present must not reach the page: only the notice stands
  // between the header and a spacer.
  state.battery_percent = 80;
  state.battery_cycle_count = 12;
  const auto root = battery_page(state);
  const auto* page = root.as<Element::Column>();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->children.size(), 3u);
  EXPECT_EQ(page->spacing, fenra::Length::px(16));
  const auto* notice = page->children[1].as<Element::Text>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text, "No battery detected");
  EXPECT_EQ(notice->size, fenra::Length::px(14));
  EXPECT_EQ(notice->align, fenra::TextAlign::Center);
  EXPECT_NE(page->children[2].as<Element::Spacer>(), nullptr);
}

TEST_F(BatteryPage, FullPageTextsControlsAndMessages) {
  state.battery_percent = 80;
  // 5400 s on battery gives "1h 30m until empty"; a full capacity of 3600 against a design of 4000
  // gives 90 % health and a 0.9 bar.
  state.battery_time_estimate_s = 5400;
  state.battery_design_capacity = 4000;
  state.battery_full_capacity = 3600;
  state.battery_cycle_count = 321;
  state.power_profile = "performance";
  state.battery_warn_percent = 15;
  state.battery_suspend_percent = 0;
  const auto root = battery_page(state);
  const auto* page = &page_column_of(root);
  EXPECT_EQ(page->children.size(), 25u);
  EXPECT_EQ(page->spacing, fenra::Length::px(12));
  // "20%" is the free share, 100 minus the 80 % level.
  for (const char* t :
       {"80%", "On battery", "1h 30m until empty", "Used", "Free", "20%", "Power Mode", "Alerts",
        "Low battery warning: 15%", "Suspend at: Never", "Battery Health", "Maximum capacity: 90%",
        "Cycle count: 321", "Power source: Battery"}) {
    EXPECT_TRUE(tree::has_text(root, t)) << t;
  }
  EXPECT_EQ(tree::first<Element::ProgressBar>(root)->fraction, 0.9f);

  const auto labels = tree::button_labels(root);
  EXPECT_EQ(labels, (std::vector<std::string>{"Power Save", "Balanced", "Performance"}));
  const std::pair<const char*, const char*> modes[] = {
      {"Power Save", "power-saver"}, {"Balanced", "balanced"}, {"Performance", "performance"}};
  for (const auto& [label, profile] : modes) {
    const auto* b = tree::button(root, label);
    EXPECT_EQ(msg_of(b->message), Msg(Msg::SetPowerProfile{profile}));
    EXPECT_EQ(b->style, std::string(profile) == "performance" ? fenra::ButtonStyle::Primary
                                                              : fenra::ButtonStyle::Secondary);
  }

  // on_change maps a slider position to a Preview message and on_second to the matching Set
  // message. A warning position of 1.0 yields 30, so its seven steps run 0 to 30 by 5; the suspend
  // slider tops out at 10, and its 0 ("Never") sits at 0.0.
  const auto sliders = tree::all<Element::Slider>(root);
  ASSERT_EQ(sliders.size(), 2u);
  EXPECT_FLOAT_EQ(sliders[0]->value, 0.5f);  // 15 is the fourth of seven warning steps
  EXPECT_FLOAT_EQ(sliders[1]->value, 0.0f);
  EXPECT_EQ(msg_of((*sliders[0]->on_change)(1.0f)), Msg(Msg::PreviewBatteryWarn{30}));
  EXPECT_EQ(msg_of((*sliders[0]->on_second)(0.0f)), Msg(Msg::SetBatteryWarn{0}));
  EXPECT_EQ(msg_of((*sliders[1]->on_change)(1.0f)), Msg(Msg::PreviewBatterySuspend{10}));
  EXPECT_EQ(msg_of((*sliders[1]->on_second)(1.0f)), Msg(Msg::SetBatterySuspend{10}));
}

TEST_F(BatteryPage, ScrollsSoThatHealthAndPowerSourceStayReachable) {
  state.battery_percent = 80;
  state.battery_time_estimate_s = 5400;
  state.battery_design_capacity = 4000;
  state.battery_full_capacity = 3600;
  state.battery_cycle_count = 321;
  const auto root = battery_page(state);
  const auto* scroll = root.as<Element::Scroll>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->axis, fenra::ScrollAxis::Vertical);
  // In a laptop's window the last line lies below the window, inside the scroll area: turning
  // the page to its end brings it in.
  fenra::SoftwareCanvas canvas(1280, 800);
  fenra::DrawState st;
  const fenra::Rect window{0, 0, 1280, 800};
  fenra::draw_layout(root, canvas, window, st, 0);
  // One scroll region covers the whole 800-pixel window height.
  ASSERT_EQ(st.scroll_regions.size(), 1u);
  EXPECT_EQ(st.scroll_regions[0].rect.height, 800.0f);
  // Looks for the power-source line among the accessible nodes, counting it only when it is not
  // offscreen; otherwise it returns no rect.
  const auto source_at = [&] {
    for (const auto& n : st.accessible_nodes)
      if (n.text == "Power source: Battery" && !n.offscreen) return std::optional(n.rect);
    return std::optional<fenra::Rect>();
  };
  EXPECT_FALSE(source_at());
  // An offset far past any content asks for the page's end; the region's widget_index keys the
  // offset map.
  st.scroll_offsets[st.scroll_regions[0].widget_index] = {0.0f, 1e9f};
  // Each draw appends to these lists, so they are emptied before redrawing; scroll_offsets stays
  // because it carries the new offset.
  st.hit_regions.clear();
  st.scroll_regions.clear();
  st.accessible_nodes.clear();
  fenra::draw_layout(root, canvas, window, st, 0);
  const auto source = source_at();
  ASSERT_TRUE(source);
  // The line's bottom edge must lie inside the window, not merely inside the scroll content.
  EXPECT_LE(source->y + source->height, 800.0f);
}

TEST_F(BatteryPage, ChargedFullWithoutHealthFacts) {
  state.battery_percent = 100;
  state.battery_charging = true;
  state.ac_online = true;
  // battery_duration drops the sign, and -59 s, under a minute, prints "0m"; while charging the
  // wording is "until full".
  state.battery_time_estimate_s = -59;
  const auto root = battery_page(state);
  const auto* page = &page_column_of(root);
  EXPECT_EQ(page->children.size(), 23u);  // no capacity bar, no cycle count
  for (const char* t : {"100%", "Charging", "0m until full", "0%", "Capacity data unavailable",
                        "Power source: AC adapter"}) {
    EXPECT_TRUE(tree::has_text(root, t)) << t;
  }
  // With the capacities left at their fixture values the health section reads "Capacity data
  // unavailable" and has no progress bar.
  EXPECT_EQ(tree::first<Element::ProgressBar>(root), nullptr);
  // Both segments of the level bar stay, the free one empty.
  const auto containers = tree::all<Element::Container>(root);
  ASSERT_GE(containers.size(), 2u);
  const auto width = [](const Element::Container* c) {
    return *c->child->as<Element::Spacer>()->width;
  };
  EXPECT_EQ(width(containers[0]), fenra::Length::percent_width(80));
  // At full charge the free segment keeps its place in the tree with zero width.
  EXPECT_EQ(width(containers[1]), fenra::Length::percent_width(0));
  // Charging paints the used segment blue whatever the level.
  EXPECT_EQ(containers[0]->background, fenra::Paint::solid(rgb(0, 122, 255)));
}

TEST_F(BatteryPage, LevelColourAndTexts) {
  struct Case {
    bool charging;
    std::uint32_t pct;
    fenra::Color colour;
  };
  // While discharging, levels split at 20 and 50: below 20 red, 20 to 49 orange, from 50 green.
  // Charging is blue even at 5 %.
  const Case cases[] = {{false, 19, rgb(255, 59, 48)},
                        {false, 20, rgb(255, 149, 0)},
                        {false, 49, rgb(255, 149, 0)},
                        {false, 50, rgb(52, 199, 89)},
                        {true, 5, rgb(0, 122, 255)}};
  for (const auto& c : cases) EXPECT_EQ(battery_level_colour(c.charging, c.pct), c.colour) << c.pct;

  // Hours are not rolled into days here: 26 h 5 m stays "26h 5m". Seconds are truncated, so 3599
  // reads "59m".
  const std::pair<std::int64_t, const char*> durations[] = {
      {59, "0m"}, {3599, "59m"}, {5400, "1h 30m"}, {3600, "1h 0m"}, {-(26 * 3600 + 300), "26h 5m"}};
  for (const auto& [s, text] : durations) EXPECT_EQ(battery_duration(s), text) << s;
  // Zero turns the threshold off and reads "Never".
  EXPECT_EQ(percent_or_never(0), "Never");
  EXPECT_EQ(percent_or_never(15), "15%");
}

// The capacity bar shows the full charge against the design charge, never past full.
TEST_F(BatteryPage, CapacityBarShowsFullAgainstDesignAndStopsAtFull) {
  struct Case {
    std::uint64_t full, design;
    const char* text;
    float fraction;
  };
  // 3.5 M of 4 M is 87.5 %, printed as 87 % and drawn as 0.87, so the bar uses the truncated
  // percent. A zero design reads as 100 %, and above design the text passes 100 % while the bar
  // stops at 1.0.
  const Case cases[] = {
      {3500000, 4000000, "Maximum capacity: 87%", 0.87f},
      {1234, 0, "Maximum capacity: 100%", 1.0f},
      {5000000, 4000000, "Maximum capacity: 125%", 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    state.battery_full_capacity = c.full;
    state.battery_design_capacity = c.design;
    const auto root = battery_page(state);
    EXPECT_TRUE(tree::has_text(root, c.text));
    ASSERT_NE(tree::first<Element::ProgressBar>(root), nullptr);
    EXPECT_FLOAT_EQ(tree::first<Element::ProgressBar>(root)->fraction, c.fraction);
  }
}

// The legend's bullets: the level's colour beside the used (or charging) share, surface-alt
// beside the free one.
TEST_F(BatteryPage, LegendBulletsTakeTheLevelColourAndSurfaceAlt) {
  struct Case {
    bool charging;
    std::uint32_t pct;
    const char* first_label;
  };
  const Case cases[] = {
      {false, 15, "Used"}, {false, 40, "Used"}, {false, 80, "Used"}, {true, 40, "Charging"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first_label << " " << c.pct);
    state.battery_charging = c.charging;
    state.battery_percent = c.pct;
    const auto root = battery_page(state);
    // A legend row starts with a bullet-glyph Text followed by its label Text; rows of any other
    // form are skipped.
    std::vector<std::pair<std::string, fenra::Color>> bullets;  // label beside each bullet
    for (const auto* row : tree::all<Element::Row>(root)) {
      if (row->children.size() < 2) continue;
      const auto* bullet = row->children[0].as<Element::Text>();
      const auto* label = row->children[1].as<Element::Text>();
      if (bullet && label && bullet->text == "\u25cf")
        bullets.emplace_back(label->text, bullet->color);
    }
    ASSERT_EQ(bullets.size(), 2u);
    // While charging, the first bullet is labelled "Charging" instead of "Used".
    EXPECT_EQ(bullets[0].first, c.first_label);
    EXPECT_EQ(bullets[0].second, battery_level_colour(c.charging, c.pct));
    EXPECT_EQ(bullets[1].first, "Free");
    EXPECT_EQ(bullets[1].second, fenra::active_palette().surface_alt);
  }
}

TEST(BatteryHealth, PercentOfDesignNeverWraps) {
  struct Case {
    std::uint64_t full, design;
    std::uint32_t pct;
  };
  // The result is full × 100 / design, truncated, so 1 of 3 gives 33. A zero design reads as 100,
  // and a result too large for 32 bits is pinned at UINT32_MAX. The large cases check that the
  // true ratio is kept where full × 100 would not fit in 64 bits.
  const Case cases[] = {
      {3600, 4000, 90},
      {4000, 4000, 100},
      {4100, 4000, 102},
      {1, 3, 33},
      {5, 0, 100},
      // A corrupt full figure whose × 100 wraps in 64 bits to 300084, which read as 75 %.
      {184467440737101517ull, 4000, UINT32_MAX},
      {0x0290000000000000ull, 0x4000000000000000ull, 4},
      {UINT64_MAX, 1, UINT32_MAX},
      {UINT64_MAX, UINT64_MAX, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(battery_health_percent(c.full, c.design), c.pct) << c.full << "/" << c.design;
}

TEST_F(BatteryPage, TheViewShowsIt) {
  state.page = Page::Battery;
  // With page set to Battery, the top-level view shows exactly the battery page's texts.
  EXPECT_EQ(tree::texts(view(state)), tree::texts(battery_page(state)));
}

}  // namespace
}  // namespace talvio::test
