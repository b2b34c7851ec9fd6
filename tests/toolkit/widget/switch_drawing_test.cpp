// A switch's own label stays beside its track: shortened with "..." when the switch is given
// less than its width, never running under the track; a label that shows a value is never
// shortened, and wraps onto lines the switch grows for.
#include <gtest/gtest.h>

#include "layout/measure.h"
#include "toolkit/widget/fixed_canvas.h"
#include "widget/draw_widget.h"
#include "widget/text.h"

namespace fenra {
namespace {

// At 412 px the track is 52 px wide and the label keeps 12 px from it.
TEST(SwitchDrawing, ALabelLongerThanItsRoomEndsInDotsBeforeTheTrack) {
  struct Case {
    std::string label;
    float width;
    std::string shown;
  };
  const std::string channel = "Reminders for events shared with you by other calendar users";
  const Case cases[] = {
      {"Airplane mode", 300, "Airplane mode"},
      // 300 - 52 - 12 = 236 px: 20 characters and "...".
      {channel, 300, channel.substr(0, 20) + "..."},
  };
  for (const auto& c : cases) {
    FixedCanvas canvas(412, 800);
    Element::Switch s;
    s.label = c.label;
    draw_widget(Element(s), canvas, Rect{0, 0, c.width, 48}, WidgetFlags{});
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, c.shown);
    ASSERT_FALSE(canvas.fills.empty());
    const Rect track = canvas.fills.front();
    EXPECT_EQ(track.x, c.width - 52);
    EXPECT_LE(canvas.texts[0].right() + 12, track.x) << c.label;
  }
}

// 300 - 52 - 12 = 236 px of room: 23 characters to a line.
TEST(SwitchDrawing, ALabelShowingAValueWrapsWholeAndTheSwitchGrowsForIt) {
  struct Case {
    std::string label;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Adjust automatically (125%)", {"Adjust automatically", "(125%)"}},
      {"Automatically (125%)", {"Automatically (125%)"}},
  };
  for (const auto& c : cases) {
    FixedCanvas canvas(412, 800);
    Element::Switch s;
    s.label = c.label;
    s.label_is_value = true;
    const auto [w, h] = measure_element(Element(s), canvas, 300);
    const float line = text_line_metrics(canvas, canvas.responsive_font_size(16)).line_height;
    if (c.lines.size() == 1) {
      EXPECT_EQ(h, 48.0f) << c.label;
    } else {
      EXPECT_EQ(w, 300.0f) << c.label;
      EXPECT_GE(h, line * static_cast<float>(c.lines.size())) << c.label;
    }
    draw_widget(Element(s), canvas, Rect{0, 0, 300, h}, WidgetFlags{});
    std::vector<std::string> drawn;
    for (const auto& t : canvas.texts) {
      drawn.push_back(t.text);
      EXPECT_LE(t.right() + 12, 300 - 52) << c.label;
      EXPECT_GT(t.y, 0) << c.label;
      EXPECT_LE(t.y, h) << c.label;
    }
    EXPECT_EQ(drawn, c.lines);
  }
}

TEST(SwitchDrawing, ANamedSwitchDrawsNoText) {
  FixedCanvas canvas(412, 800);
  Element::Switch s;
  s.name = "Wi-Fi";
  draw_widget(Element(s), canvas, Rect{0, 0, 52, 48}, WidgetFlags{});
  EXPECT_TRUE(canvas.texts.empty());
}

}  // namespace
}  // namespace fenra
