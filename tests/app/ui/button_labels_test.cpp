// Choice buttons of the battery and monitors pages read in full at narrow window widths: the
// real view, laid out and drawn as the window draws it, leaves every label uncut.
#include <gtest/gtest.h>

#include <algorithm>

#include "layout/layout.h"
#include "software_render/software_canvas.h"
#include "page_fixture.h"
#include "ui/view.h"
#include "widget/draw_widget.h"

namespace talvio::test {
namespace {

using fenra::Element;

Output screen(std::string connector, bool primary, std::pair<std::int32_t, std::int32_t> at) {
  Output o;
  o.connector = std::move(connector);
  o.primary = primary;
  o.enabled = true;
  o.position = at;
  o.current_mode = "1920x1080@60";
  o.modes = {"1920x1080@60"};
  o.logical_size = std::pair{1920, 1080};
  return o;
}

class ButtonLabels : public PageTest, public testing::WithParamInterface<std::uint32_t> {};

// Every labelled button the view shows, with the label it draws at its laid-out width.
std::vector<std::pair<std::string, std::string>> drawn_labels(const Element& root,
                                                              std::uint32_t width) {
  fenra::SoftwareCanvas canvas(width, 900);
  fenra::DrawState st;
  fenra::draw_layout(root, canvas, fenra::Rect{0, 0, float(width), 900}, st, 0);
  const auto labels = tree::button_labels(root);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& r : st.hit_regions) {
    if (!r.accessible_name || r.rect.width <= 0) continue;
    if (std::find(labels.begin(), labels.end(), *r.accessible_name) == labels.end()) continue;
    const auto shown = fenra::fit_button_label(canvas, *r.accessible_name,
                                               canvas.responsive_font_size(16), r.rect.width);
    out.emplace_back(*r.accessible_name, shown.text);
  }
  return out;
}

TEST_P(ButtonLabels, PowerModesReadInFull) {
  state.page = Page::Battery;
  state.battery_present = true;
  state.battery_percent = 80;
  state.power_profile = "balanced";
  const auto shown = drawn_labels(view(state), GetParam());
  ASSERT_GE(shown.size(), 3u);
  for (const auto& [label, text] : shown) EXPECT_EQ(text, label);
}

TEST_P(ButtonLabels, MonitorChoicesReadInFull) {
  state.page = Page::Monitors;
  state.outputs = {screen("eDP-1", true, {0, 0}), screen("HDMI-A-1", false, {1920, 0})};
  state.extend_displays = true;
  state.selected_output = "HDMI-A-1";
  const auto shown = drawn_labels(view(state), GetParam());
  ASSERT_GE(shown.size(), 6u);
  for (const auto& [label, text] : shown) EXPECT_EQ(text, label);
}

INSTANTIATE_TEST_SUITE_P(NarrowWindows, ButtonLabels, testing::Values(540u, 412u),
                         [](const auto& info) { return std::to_string(info.param) + "px"; });

}  // namespace
}  // namespace talvio::test
