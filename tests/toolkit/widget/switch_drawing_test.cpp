// A switch's own label stays beside its track: shortened with "..." when the switch is given
// less than its width, never running under the track.
#include <gtest/gtest.h>

#include "toolkit/widget/fixed_canvas.h"
#include "widget/draw_widget.h"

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

TEST(SwitchDrawing, ANamedSwitchDrawsNoText) {
  FixedCanvas canvas(412, 800);
  Element::Switch s;
  s.name = "Wi-Fi";
  draw_widget(Element(s), canvas, Rect{0, 0, 52, 48}, WidgetFlags{});
  EXPECT_TRUE(canvas.texts.empty());
}

}  // namespace
}  // namespace fenra
