/*
 * Tests the monitors settings page by filling the fixture's state with outputs, building the page
 * with monitors_page, and reading the resulting element tree through the tree helpers and msg_of.
 * The tests cover the empty and busy list, a single screen, Extend versus Mirror, the guard that
 * keeps the last lit screen from being switched off, scale controls and percent clamping, the
 * resolution menu layer, and the side and primary-height helpers. Once outputs exist, the page
 * sits inside a Stack and a Scroll, which page_of unwraps. Several loops reuse the fixture state,
 * so each iteration sets every field it depends on.
 */
#include "ui/monitors_page.h"

#include <functional>

#include "page_fixture.h"
#include "ui/percent.h"
#include "ui/view.h"

namespace talvio::test {
namespace {

using fenra::Element;

// Builds an enabled output with a 1920×1080@60 current mode, a second 1280×720 mode and a
// 1920×1080 logical size. Only the connector, model, primary flag and position vary.
Output monitor(std::string connector, std::string model, bool primary,
               std::optional<std::pair<std::int32_t, std::int32_t>> position) {
  Output o;
  o.connector = std::move(connector);
  o.model = std::move(model);
  o.primary = primary;
  o.enabled = true;
  o.position = position;
  o.current_mode = "1920x1080@60";
  o.modes = {"1920x1080@60", "1280x720@60"};
  o.logical_size = std::pair{1920, 1080};
  return o;
}

class MonitorsPage : public PageTest {
 protected:
  // Assumes the root is a Stack whose first layer is a Scroll holding a Column. Use it only on
  // pages that list outputs, because the empty page is a bare Column, as the next test shows.
  static const Element::Column& page_of(const Element& root) {
    const auto& stack = *root.as<Element::Stack>();
    return *stack.children.at(0).child->as<Element::Scroll>()->child->as<Element::Column>();
  }
};

TEST_F(MonitorsPage, EmptyListIsABareColumn) {
  // Both busy states give a three-child column, and only the middle text differs.
  for (bool busy : {true, false}) {
    state.outputs_busy = busy;
    const auto root = monitors_page(state);
    const auto* page = root.as<Element::Column>();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->children.size(), 3u);
    EXPECT_EQ(page->children[1].as<Element::Text>()->text,
              busy ? "Looking for screens\u2026" : "No screens found");
  }
}

TEST_F(MonitorsPage, OneMonitorHasNoModeChoiceOrButtonRow) {
  state.outputs = {monitor("eDP-1", "", true, std::pair{0, 0})};
  state.extend_displays = true;
  const auto root = monitors_page(state);
  const auto& page = page_of(root);
  ASSERT_EQ(page.children.size(), 3u);  // header, row, spacer
  const auto* row = page.children[1].as<Element::ListItem>();
  EXPECT_EQ(row->title, "eDP-1");
  EXPECT_TRUE(row->title_is_value) << "the name tells screens apart: it is shown whole";
  EXPECT_EQ(row->subtitle, "1920 \u00d7 1080 \u00b7 60 Hz");
  EXPECT_EQ(row->detail, "Primary");
  EXPECT_EQ(msg_of(row->message), Msg(Msg::SelectOutput{"eDP-1"}));
  // No menu is open, so the Stack holds only the page layer.
  EXPECT_EQ(root.as<Element::Stack>()->children.size(), 1u);
}

// Monitor buttons follow position: eDP-1 at x 0, then HDMI-A-1 at x 1920, then DP-2, which has no
// position. List rows keep the order of state.outputs. A monitor with a model is labelled as model
// followed by the connector in brackets.
TEST_F(MonitorsPage, ExtendShowsMonitorButtonsByPositionAndRowsInListOrder) {
  state.outputs = {monitor("HDMI-A-1", "Dell U2720", false, std::pair{1920, 0}),
                   monitor("eDP-1", "", true, std::pair{0, 0}),
                   monitor("DP-2", "", false, std::nullopt)};
  state.outputs[2].enabled = false;
  state.extend_displays = true;
  state.selected_output = "HDMI-A-1";
  const auto root = monitors_page(state);
  EXPECT_TRUE(tree::has_text(root, "Multiple screens"));
  EXPECT_EQ(tree::button_labels(root),
            (std::vector<std::string>{"Extend", "Mirror", "eDP-1", "Dell U2720 (HDMI-A-1)", "DP-2",
                                      "Left", "Right", "Above", "Below"}));
  EXPECT_EQ(tree::button(root, "Extend")->style, fenra::ButtonStyle::Primary);
  EXPECT_EQ(tree::button(root, "Mirror")->style, fenra::ButtonStyle::Secondary);
  EXPECT_EQ(msg_of(tree::button(root, "Mirror")->message), Msg(Msg::SetDisplayMode{false}));
  EXPECT_EQ(tree::button(root, "Dell U2720 (HDMI-A-1)")->style, fenra::ButtonStyle::Primary);
  EXPECT_EQ(tree::button(root, "eDP-1")->style, fenra::ButtonStyle::Secondary);
  EXPECT_EQ(tree::titles(root),
            (std::vector<std::string>{"Dell U2720 (HDMI-A-1)", "eDP-1", "DP-2"}));
  EXPECT_EQ(tree::item(root, "DP-2")->detail, "Off");
  // The selected monitor stands right of the primary one.
  EXPECT_EQ(tree::button(root, "Right")->style, fenra::ButtonStyle::Primary);
  // Placement messages carry the same side numbers as current_side: HDMI-A-1 at (1920, 0) is side
  // 1, so Right is highlighted, and Below sends 3.
  EXPECT_EQ(msg_of(tree::button(root, "Below")->message), Msg(Msg::PlaceOutput{3}));
  const auto switches = tree::all<Element::Switch>(root);
  // The scale test reads the first switch as the automatic-scale one, so the Screen enabled switch
  // is the second.
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_EQ(switches[1]->label, "Screen enabled");
  EXPECT_TRUE(switches[1]->on);
  EXPECT_EQ(msg_of(switches[1]->message), Msg(Msg::SetOutputEnabled{false}));
}

TEST_F(MonitorsPage, TheLastLitScreensSwitchTakesNoTap) {
  // Only the selected, non-primary monitor is lit: switching it off would leave no screen.
  state.outputs = {monitor("eDP-1", "", true, std::pair{0, 0}),
                   monitor("HDMI-A-1", "", false, std::pair{1920, 0})};
  state.outputs[0].enabled = false;
  state.extend_displays = true;
  state.selected_output = "HDMI-A-1";
  auto page = monitors_page(state);
  auto switches = tree::all<Element::Switch>(page);
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_TRUE(switches[1]->on);
  // With no message attached, tapping the switch does nothing.
  EXPECT_FALSE(switches[1]->message.has_value());
  // It is drawn insensitive: inside a disabled, faded container, alone.
  auto insensitive = [](const Element& root) -> const Element::Container* {
    for (const auto* c : tree::all<Element::Container>(root))
      if (c->disabled) return c;
    return nullptr;
  };
  const auto* faded = insensitive(page);
  ASSERT_NE(faded, nullptr);
  EXPECT_LT(faded->opacity, 1.0f);
  EXPECT_EQ(faded->child->as<Element::Switch>(), switches[1]);

  // A dark monitor beside it can still be switched on, and looks like it.
  state.outputs[0].enabled = true;
  state.outputs[1].enabled = false;
  page = monitors_page(state);
  switches = tree::all<Element::Switch>(page);
  ASSERT_EQ(switches.size(), 2u);
  EXPECT_EQ(msg_of(switches[1]->message), Msg(Msg::SetOutputEnabled{true}));
  EXPECT_EQ(insensitive(page), nullptr);
}

TEST_F(MonitorsPage, AScreenWhoseSwitchOffIsOnItsWayOrInDoubtCountsAsDark) {
  // Two ways HDMI-A-1 counts as dark even though it is still listed as enabled: a switch-off write
  // accepted by setting_writes.ask, or an entry in switch_offs_in_doubt.
  const std::pair<const char*, std::function<void(State&)>> cases[] = {
      {"on its way",
       [](State& s) {
         ASSERT_TRUE(s.setting_writes.ask({SettingKind::OutputEnabled, "HDMI-A-1"}, false, true));
       }},
      {"answered while listed lit",
       [](State& s) { s.switch_offs_in_doubt["HDMI-A-1"] = Instant{}; }},
  };
  for (const auto& [what, go_dark] : cases) {
    SCOPED_TRACE(what);
    // The panel is off and two external monitors are lit; the second one is selected.
    State s;
    s.outputs = {monitor("eDP-1", "", true, std::pair{0, 0}),
                 monitor("HDMI-A-1", "", false, std::pair{1920, 0}),
                 monitor("DP-1", "", false, std::pair{3840, 0})};
    s.outputs[0].enabled = false;
    s.extend_displays = true;
    s.selected_output = "DP-1";
    auto own_switch = [](const Element& page) { return tree::all<Element::Switch>(page).back(); };
    auto page = monitors_page(s);
    EXPECT_EQ(msg_of(own_switch(page)->message), Msg(Msg::SetOutputEnabled{false}));

    // The other lit monitor's switch-off: its listing still shows it lit, and so does its row,
    // but this switch would leave no screen on, so it takes no tap and is drawn insensitive.
    go_dark(s);
    page = monitors_page(s);
    // A null detail means the row shows no "Off", so the row still reads as lit.
    EXPECT_EQ(tree::item(page, "HDMI-A-1")->detail, std::nullopt);
    EXPECT_TRUE(own_switch(page)->on);
    EXPECT_FALSE(own_switch(page)->message.has_value());
    const Element::Container* faded = nullptr;
    for (const auto* c : tree::all<Element::Container>(page))
      if (c->disabled) faded = c;
    ASSERT_NE(faded, nullptr);
    EXPECT_LT(faded->opacity, 1.0f);
    EXPECT_EQ(faded->child->as<Element::Switch>(), own_switch(page));
  }
}

TEST_F(MonitorsPage, MirrorHidesButtonsAndPlacement) {
  state.outputs = {monitor("eDP-1", "", true, std::pair{0, 0}),
                   monitor("HDMI-A-1", "", false, std::pair{1920, 0})};
  state.extend_displays = false;
  state.selected_output = "HDMI-A-1";
  const auto root = monitors_page(state);
  // Mirror leaves only the two mode buttons: there are no monitor or placement buttons.
  EXPECT_EQ(tree::button_labels(root), (std::vector<std::string>{"Extend", "Mirror"}));
  EXPECT_EQ(tree::button(root, "Mirror")->style, fenra::ButtonStyle::Primary);
  EXPECT_EQ(tree::all<Element::Switch>(root).size(), 1u);
}

TEST_F(MonitorsPage, ScaleControlsFollowTheStoredScaleAndThePreview) {
  struct Case {
    double scale;
    std::optional<float> preview;
    double auto_scale;
    const char* auto_label;
    const char* caption;  // null: automatic, no slider
    std::optional<float> knob;
  };
  // The automatic label rounds auto_scale to whole percent, so 1.375 shows 138%. The caption shows
  // the preview when there is one, otherwise the stored scale: 1.5 stored with a 2.25 preview
  // gives 225%, and 1.125 gives 113%. Knob positions are checked in sixths, and a nullopt knob is
  // not checked.
  const Case cases[] = {
      {0, std::nullopt, 1.375, "Adjust automatically (138%)", nullptr, 0},
      {1.5, std::nullopt, 0, "Adjust automatically (0%)", "Scale: 150%", 2.0f / 6},
      {1.5, 2.25f, 1, "Adjust automatically (100%)", "Scale: 225%", 4.0f / 6},
      {1.125, std::nullopt, 1, "Adjust automatically (100%)", "Scale: 113%", 0},
      // Figures no compositor means show the largest percent, never a wrapped or negative one.
      {1e30, std::nullopt, 1e30, "Adjust automatically (4294967295%)", "Scale: 4294967295%",
       std::nullopt},
      {1.5, 1e30f, -1e30, "Adjust automatically (0%)", "Scale: 4294967295%", std::nullopt},
  };
  for (const auto& c : cases) {
    state.outputs = {monitor("eDP-1", "", true, std::pair{0, 0})};
    state.outputs[0].scale = c.scale;
    state.outputs[0].auto_scale = c.auto_scale;
    state.output_scale_preview = c.preview;
    state.selected_output = "eDP-1";
    const auto root = monitors_page(state);
    const auto* automatic = tree::first<Element::Switch>(root);
    EXPECT_EQ(automatic->label, c.auto_label);
    // The automatic switch is on exactly when the stored scale is zero or below.
    EXPECT_EQ(automatic->on, c.scale <= 0);
    EXPECT_EQ(msg_of(automatic->message), Msg(Msg::ToggleOutputAutoScale{}));
    const auto sliders = tree::all<Element::Slider>(root);
    if (!c.caption) {
      EXPECT_TRUE(sliders.empty());
      continue;
    }
    EXPECT_TRUE(tree::has_text(root, c.caption)) << c.caption;
    ASSERT_EQ(sliders.size(), 1u);
    if (c.knob) {
      EXPECT_FLOAT_EQ(sliders[0]->value, *c.knob);
    }
    // Whatever the case, the slider's ends map to fixed scales: knob 1.0 previews 3.0, and 0.0
    // commits 1.0.
    EXPECT_EQ(msg_of((*sliders[0]->on_change)(1.0f)), Msg(Msg::PreviewOutputScale{3.0f}));
    EXPECT_EQ(msg_of((*sliders[0]->on_second)(0.0f)), Msg(Msg::SetOutputScale{1.0f}));
  }
}

TEST_F(MonitorsPage, OpenResolutionListAddsALayer) {
  state.outputs = {monitor("eDP-1", "", true, std::pair{0, 0})};
  state.selected_output = "eDP-1";
  // Mode index 1 is the 1280×720 entry from monitor().
  state.mode_combo.selected = {1};
  state.mode_menu_open = true;
  const auto root = monitors_page(state);
  ASSERT_EQ(root.as<Element::Stack>()->children.size(), 2u);
  EXPECT_TRUE(tree::has_text(root, "Resolution"));
  bool found = false;
  for (const auto* item : tree::all<Element::ListItem>(root)) {
    if (item->title == "1280 \u00d7 720 \u00b7 60 Hz") {
      found = true;
      EXPECT_EQ(msg_of(item->message), Msg(Msg::SelectOutputMode{1}));
    }
  }
  EXPECT_TRUE(found);
  // A connector no longer listed selects nothing.
  state.selected_output = "gone";
  EXPECT_EQ(monitors_page(state).as<Element::Stack>()->children.size(), 1u);
}

TEST_F(MonitorsPage, SideAndPrimaryHeight) {
  struct Case {
    std::optional<std::pair<std::int32_t, std::int32_t>> pos;
    std::int32_t height;
    std::uint8_t side;
  };
  // From these cases, a missing position gives 1. A negative x gives 0 whatever y is, as (-5, -5)
  // shows. A y at or below minus the height gives 2. A y at or above the height gives 3, so 1079
  // gives 1 but 1080 gives 3. Everything else gives 1. These numbers match the Left, Right, Above,
  // Below button order.
  const Case cases[] = {
      {std::nullopt, 1080, 1},        {std::pair{-1920, 0}, 1080, 0}, {std::pair{-5, -5}, 1080, 0},
      {std::pair{0, -1080}, 1080, 2}, {std::pair{1920, 0}, 1080, 1},  {std::pair{0, 1079}, 1080, 1},
      {std::pair{0, 1080}, 1080, 3},  {std::pair{0, 0}, 1, 1},        {std::pair{0, 1}, 1, 3}};
  for (const auto& c : cases) {
    Output o;
    o.position = c.pos;
    EXPECT_EQ(current_side(o, c.height), c.side);
  }
  // Without a primary output, or when the primary has no logical size, primary_height falls back
  // to 1. Otherwise it uses the primary's logical height.
  std::vector<Output> outputs = {monitor("a", "", false, std::nullopt)};
  EXPECT_EQ(primary_height(outputs), 1);
  outputs.push_back(monitor("b", "", true, std::nullopt));
  EXPECT_EQ(primary_height(outputs), 1080);
  outputs[1].logical_size.reset();
  EXPECT_EQ(primary_height(outputs), 1);
  // whole_percent_of clamps to the unsigned 32-bit range: negative input gives 0 and huge input
  // gives 4294967295, the figures the extreme scale cases expect.
  EXPECT_EQ(whole_percent_of(-1.0), 0u);
  EXPECT_EQ(whole_percent_of(1e12), 4294967295u);
}

TEST_F(MonitorsPage, TheViewShowsIt) {
  // With the Monitors page chosen, the full view must carry the same texts as the page built on
  // its own.
  state.page = Page::Monitors;
  EXPECT_EQ(tree::texts(view(state)), tree::texts(monitors_page(state)));
}

}  // namespace
}  // namespace talvio::test
