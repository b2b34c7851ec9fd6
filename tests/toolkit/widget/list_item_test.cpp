// The settings row's placement: a value too long for the row leaves the title its place, and a
// wrapped subtitle is shown whole on the lines the row grows for.
#include "widget/list_item.h"

#include <gtest/gtest.h>

#include "layout/measure.h"
#include "toolkit/widget/fixed_canvas.h"
#include "widget/text.h"

namespace fenra {
namespace {

// At 412 px the row's inset is 16 and its gap 12: title and value share 412 - 32 - 12 = 368 px.
TEST(ListItemLayout, AValueTooLongForTheRowIsShortenedAndTheTitleKeepsItsPlace) {
  struct Case {
    const char* what;
    std::string title, detail;
    std::string shown_title, shown_detail;
  };
  const std::string operator_name(66, 'o'), long_title(30, 't'), long_value(30, 'v');
  const Case cases[] = {
      {"both fit", "Operator", "Telia", "Operator", "Telia"},
      // 368 - 80 for the value: 25 characters and "...".
      {"a long value beside a short title", "Operator", operator_name, "Operator",
       std::string(25, 'o') + "..."},
      // Each gets half: 184 px, 15 characters and "...".
      {"both long", long_title, long_value, std::string(15, 't') + "...",
       std::string(15, 'v') + "..."},
  };
  for (const auto& c : cases) {
    FixedCanvas canvas(412, 800);
    Element::ListItem item;
    item.title = c.title;
    item.detail = c.detail;
    const Rect row{0, 0, 412, 56};
    draw_list_item(item, canvas, row, WidgetFlags{});
    ASSERT_EQ(canvas.texts.size(), 2u) << c.what;
    const auto& title = canvas.texts[0];
    const auto& detail = canvas.texts[1];
    EXPECT_EQ(title.text, c.shown_title) << c.what;
    EXPECT_EQ(detail.text, c.shown_detail) << c.what;
    // Side by side within the row, the value ending at the inset.
    EXPECT_EQ(title.x, 16.0f) << c.what;
    EXPECT_LE(title.right() + 12, detail.x) << c.what;
    EXPECT_EQ(detail.right(), 396.0f) << c.what;
  }
}

TEST(ListItemLayout, AWrappedSubtitleIsShownWholeAndTheRowGrowsForIt) {
  FixedCanvas canvas(412, 800);
  Element::ListItem item;
  item.title = "File";
  // 380 px of room: 38 characters to a line.
  item.subtitle = "/usr/share/fenra/themes/default/branding/wallpapers/light.png";
  const float line = text_line_metrics(canvas, 13).line_height;
  EXPECT_EQ(measure_element(Element(item), canvas, 412), std::make_pair(412.0f, 68.0f));
  item.wrap_subtitle = true;
  const auto [w, h] = measure_element(Element(item), canvas, 412);
  EXPECT_EQ(w, 412.0f);
  EXPECT_FLOAT_EQ(h, 68.0f + line);
  draw_list_item(item, canvas, Rect{0, 0, 412, h}, WidgetFlags{});
  ASSERT_EQ(canvas.texts.size(), 3u);
  EXPECT_EQ(canvas.texts[0].text, "File");
  EXPECT_EQ(canvas.texts[1].text, "/usr/share/fenra/themes/default/");
  EXPECT_EQ(canvas.texts[2].text, "branding/wallpapers/light.png");
  // Title and first line where a one-line row has them; the next line below the first.
  EXPECT_FLOAT_EQ(canvas.texts[0].y, 0.35f * 68 + 0.3f * 16);
  EXPECT_FLOAT_EQ(canvas.texts[1].y, 0.62f * 68 + 0.3f * 13);
  EXPECT_FLOAT_EQ(canvas.texts[2].y, canvas.texts[1].y + line);
  EXPECT_LE(canvas.texts[2].y, h);
}

}  // namespace
}  // namespace fenra
