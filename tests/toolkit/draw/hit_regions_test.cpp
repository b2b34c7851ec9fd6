// The hit regions, scroll regions and list rows that drawing a fixed tree records, at two
// buffer scales.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "layout/layout.h"
#include "software_render/software_canvas.h"
#include "toolkit/draw/scene_trees.h"

namespace fenra {
namespace {

// Builds the same tree on each call: a column with 10 px padding and 8 px spacing holding a row of
// a text button and an icon button, a 200 by 44 text field, a checkbox, a slider, a gesture area
// around a 30 px spacer and a scroll area of ten 50 px list rows, so 500 px of rows.
Element fixed_tree() {
  Element::Button label;
  label.content = std::string("OK");
  label.width = Length::px(120);
  label.height = Length::px(40);
  label.message = Message::of(1);
  label.id = "t/ok";
  Element::Button icon;
  icon.content = Element::IconContent{
      IconBitmap{std::make_shared<const std::vector<std::uint8_t>>(4 * 4 * 4, 255), 4, 4}, 4, 4};
  icon.icon_size = Length::px(32);
  icon.tooltip = "Close";
  Element::TextField field;
  field.width = Length::px(200);
  field.height = Length::px(44);
  Element::Checkbox check;
  check.checked = true;
  Element::Slider slider;
  slider.value = 0.5f;
  Element::Spacer pad;
  pad.height = Length::px(30);
  Element::GestureArea gesture;
  gesture.message = Message::of(2);
  // The spacer sets only a height, so in the expected lines the gesture region is 0 wide, and its
  // hit rect equals its rect with no margin added.
  gesture.child = Element(pad);
  Element::Row row;
  row.spacing = Length::px(8);
  row.children.push_back(Element(label));
  row.children.push_back(Element(icon));

  Element::Column rows;
  for (int i = 0; i < 10; ++i) {
    Element::ListItem li;
    li.title = "Row";
    li.height = Length::px(50);
    rows.children.push_back(Element(li));
  }
  Element::Scroll scroll;
  scroll.child = Element(std::move(rows));

  Element::Column col;
  col.padding = Length::px(10);
  col.spacing = Length::px(8);
  col.children.push_back(Element(std::move(row)));
  col.children.push_back(Element(field));
  col.children.push_back(Element(check));
  col.children.push_back(Element(slider));
  col.children.push_back(Element(std::move(gesture)));
  col.children.push_back(Element(std::move(scroll)));
  return Element(std::move(col));
}

// Lays the tree out over the whole canvas and turns what the draw recorded into one line per
// entry, in a fixed order: hit regions, then scroll regions, then the rows of the list under index
// 7. Because the test compares whole vectors, a change in recording order fails just as a change
// in geometry does.
std::vector<std::string> dump(std::uint32_t w, std::uint32_t h, float scale) {
  SoftwareCanvas canvas(w, h);
  canvas.set_scale(scale);
  DrawState st;
  // Key 7 is the widget index the scroll area gets in the expected lines; the pair is {x, y}, so
  // the list starts 75 px scrolled down.
  st.scroll_offsets[7] = {0, 75};
  // The layout rect is the buffer size even at scale 2, so the scale-2 case lays out over 824 by
  // 700.
  draw_layout(fixed_tree(), canvas, Rect{0, 0, float(w), float(h)}, st, 0);
  std::vector<std::string> out;
  for (const auto& r : st.hit_regions)
    out.push_back(fmt::format("{} {:.1f},{:.1f} {:.1f}x{:.1f} hit {:.1f},{:.1f} {:.1f}x{:.1f} c{}",
                              r.widget_index, r.rect.x, r.rect.y, r.rect.width, r.rect.height,
                              r.hit_rect.x, r.hit_rect.y, r.hit_rect.width, r.hit_rect.height,
                              int(r.cursor)));
  // At scale 1 the scroll rect is traced as 10 + 40 + 8 + 44 + 8 + 48 + 8 + 36 + 8 + 30 + 8 = 248
  // from the top, and 420 - 10 - 248 = 162 high.
  for (const auto& s : st.scroll_regions)
    out.push_back(fmt::format("scroll {} {:.1f},{:.1f} {:.1f}x{:.1f}", s.widget_index, s.rect.x,
                              s.rect.y, s.rect.width, s.rect.height));
  // Row tops are in content coordinates, from 0 to 450, and every row is listed even where it is
  // scrolled out of sight.
  for (const auto& row : st.list_rows[7])
    out.push_back(fmt::format("row {} {:.1f} {:.1f}", row.widget_index, row.top, row.height));
  return out;
}

// name becomes the test suffix; w and h size both the canvas and the layout rect; expected holds
// the lines dump must return.
struct Case {
  const char* name;
  std::uint32_t w, h;
  float scale;
  std::vector<std::string> expected;
};

// The expected geometry is taken under the built-in theme; TearDown restores the active theme so
// later tests do not inherit it.
class HitRegions : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { scenes::use_builtin_theme(); }
  void TearDown() override { reset_active_theme_for_tests(); }
};

TEST_P(HitRegions, AreRecordedInDrawingOrderWithTheirMargins) {
  auto actual = dump(GetParam().w, GetParam().h, GetParam().scale);
  // On failure the actual lines are printed quoted with trailing commas, ready to paste in as a
  // new expected list.
  EXPECT_EQ(actual, GetParam().expected) << [&] {
    std::string s;
    for (auto& l : actual) s += "\"" + l + "\",\n";
    return s;
  }();
}

// A strip of three 200 px buttons, each after a one-letter caption, in a sideways scroll area
// 300 px wide: what lies wholly beside the area takes no input and is known as hidden, and
// captions there are off screen; what the area shows, even in part, stays a hit region.
struct SidewaysCase {
  // The sideways scroll offset in px; shown, hidden and offscreen list the names expected in each
  // category, in drawing order.
  float offset;
  std::vector<std::string> shown, hidden, offscreen;
};

class SidewaysScroll : public ::testing::Test {
 protected:
  void SetUp() override { scenes::use_builtin_theme(); }
  void TearDown() override { reset_active_theme_for_tests(); }
};

// At offset 0 the 300 px area shows A and part of B, so C lies wholly beside it; at 350 A has
// passed out on the left while B and C are visible at least in part.
TEST_F(SidewaysScroll, ControlsScrolledOutSidewaysAreHidden) {
  const SidewaysCase cases[] = {
      {0, {"A", "B"}, {"C"}, {"c"}},
      {350, {"B", "C"}, {"A"}, {"a", "b"}},
  };
  for (const auto& c : cases) {
    Element::Row strip;
    strip.spacing = Length::px(0);
    for (const char* name : {"A", "B", "C"}) {
      Element::Text caption;
      // Each caption is the lower-case letter of its button, so captions and buttons can be told
      // apart in the lists.
      caption.text = std::string(1, static_cast<char>(name[0] - 'A' + 'a'));
      strip.children.push_back(Element(caption));
      Element::Button b;
      b.content = std::string(name);
      b.width = Length::px(200);
      b.height = Length::px(40);
      b.message = Message::of(1);
      strip.children.push_back(Element(b));
    }
    Element::Scroll scroll;
    scroll.axis = ScrollAxis::Horizontal;
    scroll.child = Element(std::move(strip));
    SoftwareCanvas canvas(300, 200);
    DrawState st;
    // The scroll area is the root here and gets key 0; the offset goes in x because the axis is
    // horizontal.
    st.scroll_offsets[0] = {c.offset, 0};
    draw_layout(Element(std::move(scroll)), canvas, Rect{0, 0, 300, 200}, st, 0);
    std::vector<std::string> shown, hidden, offscreen;
    // A missing name becomes an empty string, so it still takes a slot and shifts the comparison.
    for (const auto& r : st.hit_regions) shown.push_back(r.accessible_name.value_or(""));
    for (const auto& r : st.hidden_regions) hidden.push_back(r.accessible_name.value_or(""));
    for (const auto& item : st.accessible_nodes)
      if (item.offscreen) offscreen.push_back(item.text.value_or(""));
    EXPECT_EQ(shown, c.shown) << c.offset;
    EXPECT_EQ(hidden, c.hidden) << c.offset;
    EXPECT_EQ(offscreen, c.offscreen) << c.offset;
  }
}

// A row is read with what it shows beside its title, as a slider is read with its value.
using RowNames = SidewaysScroll;  // the built-in theme, as there

// The expected names join title, detail and subtitle with ", " in that order. An absent part is
// skipped, and so is an empty detail, as the Wi-Fi row shows. When the title is empty, the label
// takes its place.
TEST_F(RowNames, RowsAreReadWithTheirDetailAndSubtitle) {
  struct RowCase {
    const char* title;
    std::optional<std::string> detail, subtitle, label;
    std::string name;
  };
  const RowCase rows[] = {
      {"Used", "20.2 GB", std::nullopt, std::nullopt, "Used, 20.2 GB"},
      {"Headphones", std::nullopt, "Connected", std::nullopt, "Headphones, Connected"},
      {"Monitor (HDMI-A-1)", "Primary", "1920 × 1080", std::nullopt,
       "Monitor (HDMI-A-1), Primary, 1920 × 1080"},
      {"", std::nullopt, "Paired", "00:11:22:33:44:55", "00:11:22:33:44:55, Paired"},
      {"Wi-Fi", "", std::nullopt, std::nullopt, "Wi-Fi"},
  };
  Element::Column column;
  for (const auto& r : rows) {
    Element::ListItem item;
    item.title = r.title;
    item.detail = r.detail;
    item.subtitle = r.subtitle;
    item.label = r.label;
    // Giving every row a message makes each one a hit region, so names come out in row order, one
    // per row.
    item.message = Message::of(1);
    column.children.push_back(Element(item));
  }
  SoftwareCanvas canvas(400, 600);
  DrawState st;
  draw_layout(Element(std::move(column)), canvas, Rect{0, 0, 400, 600}, st, 0);
  std::vector<std::string> names, want;
  // A region with no name shows as "-", which matches none of the wanted names.
  for (const auto& r : st.hit_regions) names.push_back(r.accessible_name.value_or("-"));
  for (const auto& r : rows) want.push_back(r.name);
  EXPECT_EQ(names, want);
}

// At scale 1 the list area ends at 410: row 9 spans 223 to 273, and its hit rect of 221 to 275 is
// cut to 248 to 275, which is 27 high. Row 12's hit rect, 371 to 425, is cut to 371 to 410, which
// is 39 high. Row 8 and rows 13 to 17 lie wholly outside and record no hit region. The expected
// lines also show margins that differ by widget: 2 px for the field and rows, 7.5 px for the text
// button and 14.5 px for the 32 px icon.
INSTANTIATE_TEST_SUITE_P(
    Scales, HitRegions,
    ::testing::Values(Case{"scale1",
                           412,
                           420,
                           1,
                           {
                               "0 10.0,10.0 120.0x40.0 hit 2.5,2.5 135.0x55.0 c3",
                               "1 138.0,14.0 32.0x32.0 hit 123.5,-0.5 61.0x61.0 c3",
                               "2 10.0,58.0 200.0x44.0 hit 8.0,56.0 204.0x48.0 c8",
                               "3 10.0,110.0 24.0x48.0 hit 2.5,102.5 39.0x63.0 c3",
                               "4 10.0,166.0 392.0x36.0 hit 8.0,164.0 396.0x40.0 c3",
                               "5 10.0,210.0 0.0x30.0 hit 10.0,210.0 0.0x30.0 c3",
                               "9 10.0,223.0 392.0x50.0 hit 10.0,248.0 392.0x27.0 c3",
                               "10 10.0,273.0 392.0x50.0 hit 10.0,271.0 392.0x54.0 c3",
                               "11 10.0,323.0 392.0x50.0 hit 10.0,321.0 392.0x54.0 c3",
                               "12 10.0,373.0 392.0x50.0 hit 10.0,371.0 392.0x39.0 c3",
                               "scroll 7 10.0,248.0 392.0x162.0",
                               "row 8 0.0 50.0",
                               "row 9 50.0 50.0",
                               "row 10 100.0 50.0",
                               "row 11 150.0 50.0",
                               "row 12 200.0 50.0",
                               "row 13 250.0 50.0",
                               "row 14 300.0 50.0",
                               "row 15 350.0 50.0",
                               "row 16 400.0 50.0",
                               "row 17 450.0 50.0",
                           }},
                      Case{"scale2",
                           824,
                           700,
                           2,
                           {
                               "0 10.0,10.0 120.0x40.0 hit 2.5,2.5 135.0x55.0 c3",
                               "1 138.0,14.0 32.0x32.0 hit 123.5,-0.5 61.0x61.0 c3",
                               "2 10.0,58.0 200.0x44.0 hit 8.0,56.0 204.0x48.0 c8",
                               "3 10.0,110.0 40.8x81.6 hit 2.5,102.5 55.8x96.6 c3",
                               "4 10.0,199.6 804.0x61.2 hit 8.0,197.6 808.0x65.2 c3",
                               "5 10.0,268.7 0.0x30.0 hit 10.0,268.7 0.0x30.0 c3",
                               "9 10.0,281.0 804.0x50.0 hit 10.0,306.7 804.0x26.3 c3",
                               "10 10.0,331.0 804.0x50.0 hit 10.0,329.0 804.0x54.0 c3",
                               "11 10.0,381.0 804.0x50.0 hit 10.0,379.0 804.0x54.0 c3",
                               "12 10.0,431.0 804.0x50.0 hit 10.0,429.0 804.0x54.0 c3",
                               "13 10.0,481.0 804.0x50.0 hit 10.0,479.0 804.0x54.0 c3",
                               "14 10.0,531.0 804.0x50.0 hit 10.0,529.0 804.0x54.0 c3",
                               "15 10.0,581.0 804.0x50.0 hit 10.0,579.0 804.0x54.0 c3",
                               "16 10.0,631.0 804.0x50.0 hit 10.0,629.0 804.0x54.0 c3",
                               "17 10.0,681.0 804.0x50.0 hit 10.0,679.0 804.0x11.0 c3",
                               "scroll 7 10.0,306.7 804.0x383.3",
                               "row 8 0.0 50.0",
                               "row 9 50.0 50.0",
                               "row 10 100.0 50.0",
                               "row 11 150.0 50.0",
                               "row 12 200.0 50.0",
                               "row 13 250.0 50.0",
                               "row 14 300.0 50.0",
                               "row 15 350.0 50.0",
                               "row 16 400.0 50.0",
                               "row 17 450.0 50.0",
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fenra
