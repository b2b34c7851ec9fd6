// Placement rules of the containers, measurement of leaves, and clipping that must never
// widen into "no clip".
#include "layout/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "fenra/choice_group.h"
#include "software_render/software_canvas.h"
#include "layout/measure.h"
#include "toolkit/draw/scene_trees.h"
#include "toolkit/widget/fixed_canvas.h"
#include "toolkit/widget/text_scale_for.h"
#include "widget/draw_widget.h"
#include "widget/text.h"

namespace fenra {
namespace {

// A fixed-size leaf whose placement shows up as a hit region (a labelled button).
Element box(float w, float h) {
  Element::Button b;
  b.content = std::string("x");
  b.width = Length::px(w);
  b.height = Length::px(h);
  return Element(b);
}

std::vector<Rect> rects(const DrawState& st) {
  std::vector<Rect> out;
  for (const auto& r : st.hit_regions) out.push_back(r.rect);
  return out;
}

class Layout : public ::testing::Test {
 protected:
  void SetUp() override { scenes::use_builtin_theme(); }
  void TearDown() override { reset_active_theme_for_tests(); }
  FixedCanvas canvas{412, 800};
  DrawState st;
};

TEST_F(Layout, ShrinkingRowTakesWidthFromTheWidestChildrenFirst) {
  Element::Row row;
  row.shrink_widest = true;
  row.children = {box(100, 10), box(100, 10), box(250, 10)};
  draw_layout(Element(row), canvas, Rect{0, 0, 300, 10}, st, 0);
  auto r = rects(st);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].width, 100);
  EXPECT_EQ(r[1].width, 100);
  EXPECT_EQ(r[2].width, 100);
}

TEST_F(Layout, RowWithoutFlexibleChildrenIsCentredOrEndAligned) {
  Element::Row row;
  row.padding = Length::px(10);
  row.children = {box(50, 10)};
  draw_layout(Element(row), canvas, Rect{0, 0, 300, 30}, st, 0);
  EXPECT_EQ(rects(st)[0].x, 125);
  st.hit_regions.clear();
  row.align_end = true;
  draw_layout(Element(row), canvas, Rect{0, 0, 300, 30}, st, 0);
  EXPECT_EQ(rects(st)[0].x, 240);
}

// A choice's buttons stand side by side while every name fits whole, at a smaller size and with
// less side padding if need be; where one would be cut, each takes a line of the row's width,
// and a name too long for that line wraps at its blanks. The row is measured as tall as it is
// laid out. Each character is 10 px wide: a button takes its name and 24 px on either side, or
// 8 px at least.
TEST_F(Layout, AChoiceSetsItsButtonsOnePerLineRatherThanCutAName) {
  struct Case {
    const char* what;
    std::vector<const char*> names;
    float width;
    bool one_per_line;
    std::vector<std::vector<std::string>> lines;  // each button's
  } cases[] = {
      {"room to spare", {"Light", "Dark"}, 300, false, {{"Light"}, {"Dark"}}},
      {"room with less side padding",
       {"Power Save", "Balanced", "Performance"},
       360,
       false,
       {{"Power Save"}, {"Balanced"}, {"Performance"}}},
      {"no room side by side",
       {"Power Save", "Balanced", "Performance"},
       300,
       true,
       {{"Power Save"}, {"Balanced"}, {"Performance"}}},
      {"no room for a name on a line of its own",
       {"Light variant", "Dark variant"},
       120,
       true,
       {{"Light", "variant"}, {"Dark", "variant"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Choice> choices;
    for (const char* name : c.names) choices.push_back({name, Message::of(1), false});
    const Element row(choice_group(std::move(choices), 6));
    const float height = measure_element(row, canvas, c.width).second;
    canvas.texts.clear();
    st = DrawState{};
    draw_layout(row, canvas, Rect{0, 0, c.width, height}, st, 0);
    const auto r = rects(st);
    ASSERT_EQ(r.size(), c.names.size());
    float bottom = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      bottom = std::max(bottom, r[i].y + r[i].height);
      if (c.one_per_line) {
        EXPECT_EQ(r[i].x, 0) << i;
        EXPECT_EQ(r[i].width, c.width) << i;
        if (i > 0) {
          EXPECT_EQ(r[i].y, r[i - 1].y + r[i - 1].height + 6) << i;
        }
      } else {
        EXPECT_EQ(r[i].y, r[0].y) << i;
        if (i > 0) {
          EXPECT_EQ(r[i].x, r[i - 1].x + r[i - 1].width + 6) << i;
        }
      }
      // The texts drawn inside the button: its name, whole, on its lines.
      std::vector<std::string> drawn;
      for (const auto& t : canvas.texts)
        if (t.x >= r[i].x && t.right() <= r[i].x + r[i].width && t.y >= r[i].y &&
            t.y <= r[i].y + r[i].height)
          drawn.push_back(t.text);
      EXPECT_EQ(drawn, c.lines[i]) << i;
    }
    EXPECT_EQ(bottom, height) << "measured otherwise than laid out";
  }
}

TEST(RowShares, ChildrenThatDoNotFitGiveUpWidthFromTheWidestToOneCommonWidth) {
  struct Case {
    std::vector<float> widths;
    float available;
    std::vector<float> given;
  } cases[] = {
      {{50, 60}, 200, {50, 60}},              // room to spare: as measured
      {{100, 100}, 200, {100, 100}},          // exactly full
      {{200, 20, 200}, 300, {140, 20, 140}},  // the wide ones share what the narrow one leaves
      {{216, 30, 216}, 260, {115, 30, 115}},  // two time fields grown past their row
      {{150, 150}, 200, {100, 100}},          // equal ones split the row
      {{10, 10}, -5, {0, 0}},                 // nothing left to give
      {{}, 100, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(row_shares(c.widths, c.available), c.given);
}

TEST_F(Layout, ChildrenWiderThanTheirRowTakeTheirShareInsteadOfLeavingIt) {
  Element::Row row;
  row.padding = Length::px(5);
  row.spacing = Length::px(10);
  row.children = {box(200, 10), box(20, 10), box(200, 10)};
  // 310 wide: 300 inside the padding, 20 of spacing, so 280 for the children.
  const float height = measure_element(Element(row), canvas, 310).second;
  EXPECT_EQ(height, 20);
  draw_layout(Element(row), canvas, Rect{0, 0, 310, height}, st, 0);
  auto r = rects(st);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].x, 5);
  EXPECT_EQ(r[0].width, 130);
  EXPECT_EQ(r[1].x, 145);
  EXPECT_EQ(r[1].width, 20);
  EXPECT_EQ(r[2].x, 175);
  EXPECT_EQ(r[2].width, 130);
}

TEST_F(Layout, ARowChildNarrowedToItsShareIsAsTallAsItIsThere) {
  Element::Text text;
  text.text = "aaaaaa bbbbbb";  // 130 px: one line in 200, two in 100
  text.wrap = true;
  Element::Row row;
  row.children = {Element(text), box(100, 10)};
  const float two_lines = measure_element(Element(text), canvas, 100).second;
  ASSERT_GT(two_lines, measure_element(Element(text), canvas, 200).second);
  const float height = measure_element(Element(row), canvas, 200).second;
  EXPECT_EQ(height, two_lines);
  draw_layout(Element(row), canvas, Rect{0, 0, 200, height}, st, 0);
  ASSERT_EQ(canvas.texts.size(), 3u);  // two lines of the text and the box's label
  EXPECT_EQ(canvas.texts[1].text, "bbbbbb");
  EXPECT_LE(canvas.texts[1].right(), 100);
}

// A flexible child is measured at its share of the row, as it is drawn there: a text that wraps in
// its share and not in the whole row gives the row and its own box the height of its lines,
// beside a fixed child or a second flexible one alike.
TEST_F(Layout, AnExpandedRowChildIsAsTallAsItIsInItsShare) {
  Element::Text text;
  text.text = "aaaaaa bbbbbb";  // 130 px: one line in 200, two in 100
  text.wrap = true;
  Element::Expanded wide;
  wide.child = Element(text);
  Element::Expanded other;
  other.child = box(10, 10);
  Element::Row beside_box, beside_expanded;
  beside_box.children = {box(100, 10), Element(wide)};
  beside_expanded.children = {Element(wide), Element(other)};
  const float two_lines = measure_element(Element(text), canvas, 100).second;
  ASSERT_GT(two_lines, measure_element(Element(text), canvas, 200).second);
  const auto line = text_line_metrics(canvas, canvas.resolve_text_length(text.size));
  for (const auto& row : {beside_box, beside_expanded}) {
    canvas.texts.clear();
    const float height = measure_element(Element(row), canvas, 200).second;
    EXPECT_EQ(height, two_lines);
    std::optional<Rect> placed;
    st.placed = [&](const Element& e, Rect r, const Canvas&) {
      if (const auto* t = e.as<Element::Text>(); t && t->text == text.text) placed = r;
    };
    draw_layout(Element(row), canvas, Rect{0, 0, 200, height}, st, 0);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->width, 100);
    EXPECT_EQ(placed->y, 0);
    EXPECT_EQ(placed->height, two_lines);
    const auto drawn = std::find_if(canvas.texts.begin(), canvas.texts.end(),
                                    [](const auto& t) { return t.text == "bbbbbb"; });
    ASSERT_NE(drawn, canvas.texts.end());
    EXPECT_LE(drawn->y - line.ascent + line.line_height, height);
  }
}

TEST_F(Layout, ColumnCentresVerticallyOnlyWithoutFlexibleChildren) {
  Element::Column col;
  col.padding = Length::px(5);
  col.center_vertical = true;
  col.children = {box(50, 20)};
  draw_layout(Element(col), canvas, Rect{0, 0, 100, 110}, st, 0);
  EXPECT_EQ(rects(st)[0].y, 5 + 40);
  st.hit_regions.clear();
  Element::Spacer flex;
  flex.flex = 1;
  col.children.push_back(Element(flex));
  draw_layout(Element(col), canvas, Rect{0, 0, 100, 110}, st, 0);
  EXPECT_EQ(rects(st)[0].y, 5);
}

TEST_F(Layout, StoredScrollOffsetBeyondTheContentIsClampedAndStored) {
  Element::Column content;
  content.children = {box(50, 300)};
  Element::Scroll scroll;
  scroll.child = Element(content);
  st.scroll_offsets[0] = {0, 1000};
  draw_layout(Element(scroll), canvas, Rect{0, 0, 100, 100}, st, 0);
  EXPECT_EQ(st.scroll_offsets[0], (std::pair<float, float>{0, 200}));
}

TEST_F(Layout, HorizontalScrollOverAnUnboundedChildKeepsFiniteLayers) {
  // A column takes whatever width it is offered, so measured at unbounded width it reports
  // infinity; its own nested scroll must still get a layer of a real size.
  Element::Scroll inner;
  inner.child = box(40, 40);
  Element::Column col;
  col.children = {box(50, 50), Element(inner)};
  Element::Scroll outer;
  outer.axis = ScrollAxis::Horizontal;
  outer.child = Element(col);
  draw_layout(Element(outer), canvas, Rect{0, 0, 200, 120}, st, 0);
  ASSERT_TRUE(st.scroll_layers.count(0));
  EXPECT_EQ(st.scroll_layers[0].width, 200u);
  for (const auto& [i, layer] : st.scroll_layers) {
    EXPECT_LE(layer.width, kMaxLayerSide);
    EXPECT_LE(layer.height, kMaxLayerSide);
  }
  EXPECT_EQ(layer_side(std::numeric_limits<float>::infinity()), 1u);
  EXPECT_EQ(layer_side(std::numeric_limits<float>::quiet_NaN()), 1u);
}

TEST_F(Layout, WrapGridInAHorizontalScrollLaysOutRealRows) {
  Element::WrapGrid g;
  g.min_cell_width = Length::px(150);
  g.column_gap = Length::px(10);
  g.max_columns = 2;
  for (int i = 0; i < 5; ++i) g.children.push_back(box(10, 30));
  Element::Scroll sc;
  sc.axis = ScrollAxis::Horizontal;
  sc.child = Element(g);
  draw_layout(Element(sc), canvas, Rect{0, 0, 200, 300}, st, 0);
  // Two columns of 150 with a gap of 10: three rows of 30, the last cell alone.
  const std::vector<Rect> expected{
      {0, 0, 150, 30}, {160, 0, 150, 30}, {0, 30, 150, 30}, {160, 30, 150, 30}, {0, 60, 150, 30}};
  EXPECT_EQ(rects(st), expected);
}

// Measured at an unbounded width a wrap grid puts its cells side by side; drawn at the width
// that measure gave, it keeps them so, also with gaps and cells that are not whole pixels.
TEST_F(Layout, WrapGridInAHorizontalScrollIsDrawnWithTheColumnsItWasMeasuredWith) {
  struct Case {
    float cell, gap, padding;
    int children;
  } cases[] = {
      {20, 4.2f, 0, 3},    {21, 4.2f, 1.5f, 8}, {27.3f, 0.1f, 0, 3},  {132.3f, 0.1f, 0, 5},
      {76.3f, 0.1f, 0, 9}, {150, 10, 0, 4},     {50, 1.0f / 3, 2, 5}, {73.7f, 2.6f, 3.3f, 4},
  };
  for (const auto& c : cases) {
    Element::WrapGrid g;
    g.min_cell_width = Length::px(c.cell);
    g.column_gap = Length::px(c.gap);
    g.padding = Length::px(c.padding);
    for (int i = 0; i < c.children; ++i) g.children.push_back(box(10, 30));
    Element::Scroll sc;
    sc.axis = ScrollAxis::Horizontal;
    sc.child = Element(g);
    st = DrawState{};
    // A view narrower than every grid here: each is drawn at its natural width.
    draw_layout(Element(sc), canvas, Rect{0, 0, 60, 300}, st, 0);
    // Cells scrolled out of the view are recorded as hidden, in place all the same.
    std::vector<HitRegion> all = st.hit_regions;
    all.insert(all.end(), st.hidden_regions.begin(), st.hidden_regions.end());
    std::sort(all.begin(), all.end(), [](const HitRegion& a, const HitRegion& b) {
      return a.widget_index < b.widget_index;
    });
    std::vector<Rect> r;
    for (const auto& h : all) r.push_back(h.rect);
    ASSERT_EQ(r.size(), static_cast<std::size_t>(c.children));
    for (int j = 0; j < c.children; ++j) {
      EXPECT_FLOAT_EQ(r[j].y, c.padding) << "gap " << c.gap << ", cell " << j << " wrapped";
      EXPECT_NEAR(r[j].x, c.padding + static_cast<float>(j) * (c.cell + c.gap), 0.01f)
          << "gap " << c.gap << ", cell " << j;
      EXPECT_NEAR(r[j].width, c.cell, 0.01f) << "gap " << c.gap << ", cell " << j;
    }
  }
}

TEST_F(Layout, ButtonInADisabledContainerIsRecordedAsDisabled) {
  Element::Button b;
  b.content = std::string("Go");
  Element::Container c;
  c.disabled = true;
  c.child = Element(b);
  draw_layout(Element(c), canvas, Rect{0, 0, 200, 60}, st, 0);
  ASSERT_EQ(st.hit_regions.size(), 1u);
  EXPECT_TRUE(st.hit_regions[0].disabled);
  EXPECT_FALSE(st.hit_regions[0].focusable);  // Tab passes it by
  EXPECT_FALSE(outcome_message(st.hit_regions[0].interaction).has_value());
}

// A read-only field shows its text and keeps its number in the walk, but takes no input.
TEST_F(Layout, ReadOnlyFieldIsDrawnAndNumberedWithoutAHitRegion) {
  Element::TextField f;
  f.text = "shown";
  f.read_only = true;
  Element::Column c;
  c.children = {Element(f), box(10, 10)};
  draw_layout(Element(c), canvas, Rect{0, 0, 300, 200}, st, 0);
  ASSERT_EQ(st.hit_regions.size(), 1u);           // the button's alone
  EXPECT_EQ(st.hit_regions[0].widget_index, 1u);  // the field is 0
  EXPECT_TRUE(std::any_of(canvas.texts.begin(), canvas.texts.end(),
                          [](const auto& t) { return t.text == "shown"; }));
  // The same field open to input has its region, and the button keeps its number.
  st = DrawState{};
  c.children[0].as<Element::TextField>()->read_only = false;
  draw_layout(Element(c), canvas, Rect{0, 0, 300, 200}, st, 0);
  ASSERT_EQ(st.hit_regions.size(), 2u);
  EXPECT_EQ(st.hit_regions[0].widget_index, 0u);
  EXPECT_EQ(st.hit_regions[1].widget_index, 1u);
}

TEST_F(Layout, GestureAreaWithoutMessagesRecordsNothingUnlessAlways) {
  Element::GestureArea g;
  g.child = box(10, 10);
  draw_layout(Element(g), canvas, Rect{0, 0, 10, 10}, st, 0);
  EXPECT_EQ(st.hit_regions.size(), 1u);  // only the child button
  st.hit_regions.clear();
  g.always = true;
  draw_layout(Element(g), canvas, Rect{0, 0, 10, 10}, st, 0);
  ASSERT_EQ(st.hit_regions.size(), 2u);
  EXPECT_EQ(st.hit_regions[1].widget_index, 1u);
}

TEST_F(Layout, AnchoredElementWithoutItsAnchorStaysInItsOwnRectangle) {
  Element::Anchored a;
  a.anchor = "missing";
  a.child = box(20, 20);
  draw_layout(Element(a), canvas, Rect{5, 6, 20, 20}, st, 0);
  EXPECT_EQ(rects(st)[0], (Rect{5, 6, 20, 20}));
}

constexpr float kUnbounded = std::numeric_limits<float>::infinity();

struct MeasureCase {
  const char* name;
  Element element;
  float available;
  std::pair<float, float> size;
};

class Measure : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(Measure, ReportsThePreferredSize) {
  FixedCanvas canvas{412, 800};
  EXPECT_EQ(measure_element(GetParam().element, canvas, GetParam().available), GetParam().size);
}

Element labelled_button(std::string label) {
  Element::Button b;
  b.content = std::move(label);
  return Element(b);
}

Element list_item(bool subtitle) {
  Element::ListItem li;
  li.title = "t";
  if (subtitle) li.subtitle = "s";
  return Element(li);
}

Element grid(std::optional<std::uint64_t> max) {
  Element::WrapGrid g;
  g.min_cell_width = Length::px(150);
  g.column_gap = Length::px(10);
  g.max_columns = max;
  for (int i = 0; i < 5; ++i) g.children.push_back(box(10, 30));
  return Element(g);
}

Element row_of(std::vector<Element> children, bool end) {
  Element::Row r;
  r.padding = Length::px(5);
  r.spacing = Length::px(10);
  r.align_end = end;
  r.children = std::move(children);
  return Element(std::move(r));
}

Element padded_container(Element child) {
  Element::Container c;
  c.padding_left = Length::px(4);
  c.padding_right = Length::px(6);
  c.padding_top = Length::px(2);
  c.padding_bottom = Length::px(8);
  c.max_width = 100;
  c.child = std::move(child);
  return Element(std::move(c));
}

Element stack_of(Element child, bool shrink) {
  Element::StackSlot slot;
  slot.child = std::move(child);
  Element::Stack st;
  st.shrink = shrink;
  st.children.push_back(std::move(slot));
  return Element(std::move(st));
}

Element labelled_switch(float height) {
  Element::Switch sw;
  sw.label = "abc";
  sw.height = Length::px(height);
  return Element(sw);
}

Element multi_line_field(bool password) {
  Element::TextField f;
  f.multiline = true;
  f.rows = 3;
  f.password = password;
  return Element(f);
}

Element column_with_flexible_children() {
  Element::Column c;
  Element::Expanded e;
  e.child = box(10, 500);
  Element::Spacer s;
  s.flex = 1;
  c.children = {box(10, 20), Element(e), Element(s)};
  c.spacing = Length::px(0);
  return Element(c);
}

Element expanded(Element child) {
  Element::Expanded e;
  e.child = std::move(child);
  return Element(std::move(e));
}

Element spacer(std::optional<Length> width) {
  Element::Spacer s;
  s.width = width;
  return Element(s);
}

// A shrinking column of a field with a width length and one without.
Element shrinking_column_of_fields() {
  Element::TextField sized, unsized;
  sized.width = Length::px(120);
  Element::Column c;
  c.shrink = true;
  c.padding = Length::px(4);
  c.children = {Element(sized), Element(unsized)};
  return Element(std::move(c));
}

Element checkbox(std::optional<std::string> label) {
  Element::Checkbox b;
  b.label = std::move(label);
  return Element(b);
}

Element radio(std::optional<std::string> label, std::optional<Length> height) {
  Element::RadioButton b;
  b.label = std::move(label);
  b.height = height;
  return Element(b);
}

Element layer(std::optional<float> width, std::optional<float> height, Element child) {
  Element::Layer l;
  l.width = width;
  l.height = height;
  l.child = std::move(child);
  return Element(std::move(l));
}

// Pages of half the width; the grid on the second is taller the narrower it is measured.
Element pager() {
  Element::Pager p;
  p.page_width = 0.5f;
  p.children = {box(10, 30), grid(std::nullopt)};
  return Element(std::move(p));
}

Element grid_without_columns() {
  Element::WrapGrid g;
  g.columns = 0;
  g.children = {box(10, 30), box(10, 30)};
  return Element(std::move(g));
}

INSTANTIATE_TEST_SUITE_P(
    Elements, Measure,
    ::testing::Values(
        // 4 characters of 10 px plus 2 x 24 of padding, held to the available width.
        MeasureCase{"LabelledButton", labelled_button("abcd"), 300, {88, 48}},
        MeasureCase{"WideButton", labelled_button(std::string(40, 'a')), 300, {300, 48}},
        MeasureCase{"ListItem", list_item(false), 300, {300, 56}},
        MeasureCase{"ListItemWithSubtitle", list_item(true), 300, {300, 68}},
        // (10 + 500) / (10 + 150) = 3 columns; 5 children make two rows of 30, or three
        // with at most 2 columns.
        MeasureCase{"Grid", grid(std::nullopt), 500, {500, 60}},
        MeasureCase{"GridWithTwoColumns", grid(2), 500, {500, 90}},
        // Unbounded (a horizontal scroll): cells of the minimum width side by side.
        MeasureCase{"GridAtUnboundedWidth", grid(std::nullopt), kUnbounded, {790, 30}},
        MeasureCase{"GridWithTwoColumnsAtUnboundedWidth", grid(2), kUnbounded, {310, 90}},
        // 2 x 5 padding + 10 spacing + 68 + 78; end alignment takes the whole width.
        MeasureCase{"RowTakesItsContentWidth",
                    row_of({labelled_button("ab"), labelled_button("abc")}, false),
                    300,
                    {166, 58}},
        MeasureCase{"EndAlignedRowTakesAllWidth",
                    row_of({labelled_button("ab"), labelled_button("abc")}, true),
                    300,
                    {300, 58}},
        // The child gets min(300, 100) - 10 = 90 of its 148.
        MeasureCase{"ContainerHoldsItsChildToTheMaximumWidth",
                    padded_container(labelled_button(std::string(10, 'a'))),
                    300,
                    {100, 58}},
        MeasureCase{"ShrinkingStackTakesItsWidestChild",
                    stack_of(labelled_button("abcd"), true),
                    300,
                    {88, 48}},
        MeasureCase{"StackTakesAllWidth", stack_of(labelled_button("abcd"), false), 300, {300, 48}},
        // Half of the reference height: half a track (26) plus the label and its gap (30 + 12).
        MeasureCase{"LowSwitchScalesItsTrack", labelled_switch(24), 300, {68, 24}},
        MeasureCase{"FullSwitch", labelled_switch(48), 300, {94, 48}},
        MeasureCase{
            "MultiLineFieldIsRowsHigh", multi_line_field(false), 300, {300, 3 * 22.4f + 24.0f}},
        MeasureCase{"MaskedMultiLineFieldIsOneLine", multi_line_field(true), 300, {300, 48}},
        MeasureCase{"VerticalScroll", Element(Element::Scroll{}), 300, {300, 0}},
        MeasureCase{
            "ColumnIgnoresFlexibleChildren", column_with_flexible_children(), 300, {300, 20}},
        // An expanded child is measured at what is left for its height: 2 x 5 + 70.
        MeasureCase{"RowWithAnExpandedChildTakesAllWidth",
                    row_of({labelled_button("ab"), expanded(box(10, 70))}, false),
                    300,
                    {300, 80}},
        MeasureCase{"RowWithAFlexibleSpacerTakesAllWidth",
                    row_of({labelled_button("ab"), spacer(std::nullopt)}, false),
                    300,
                    {300, 58}},
        // A spacer with a width is content: 2 x 5 + 10 + 68 + 20.
        MeasureCase{"RowWithASizedSpacerTakesItsContentWidth",
                    row_of({labelled_button("ab"), spacer(Length::px(20))}, false),
                    300,
                    {108, 58}},
        MeasureCase{"EmptyRowIsItsPadding", row_of({}, false), 300, {10, 10}},
        MeasureCase{"EmptyEndAlignedRowTakesAllWidth", row_of({}, true), 300, {300, 10}},
        // The sized field gives the width (2 x 4 + 120); the other widens nothing.
        MeasureCase{"ShrinkingColumnTakesTheFieldsWidthLength",
                    shrinking_column_of_fields(),
                    300,
                    {128, 8 + 48 + 48}},
        MeasureCase{"Checkbox", checkbox(std::nullopt), 300, {24, 48}},
        // The label (30), the box (24) and the gap (12).
        MeasureCase{"LabelledCheckbox", checkbox("abc"), 300, {66, 48}},
        MeasureCase{"LabelledCheckboxHeldToTheWidth", checkbox("abc"), 50, {50, 48}},
        MeasureCase{"RadioButton", radio(std::nullopt, std::nullopt), 300, {24, 48}},
        MeasureCase{"LabelledLowRadioButton", radio("abc", Length::px(30)), 300, {66, 30}},
        MeasureCase{"RadioButtonNoLowerThanItsCircle", radio("abc", Length::px(10)), 300, {66, 24}},
        MeasureCase{"FixedLayer", layer(100.0f, 50.0f, box(10, 70)), 300, {100, 50}},
        MeasureCase{"LayerTakesItsChildsHeight",
                    layer(std::nullopt, std::nullopt, box(10, 70)),
                    300,
                    {300, 70}},
        // The grid measured at the layer's 250: one column, five rows of 30.
        MeasureCase{"LayerMeasuresItsChildAtItsWidth",
                    layer(250.0f, std::nullopt, grid(std::nullopt)),
                    500,
                    {250, 150}},
        // The pages are 250 wide: the grid there has one column and five rows.
        MeasureCase{"PagerTakesItsTallestPageAtThePageWidth", pager(), 500, {500, 150}},
        MeasureCase{"GridWithoutColumnsHasNoHeight", grid_without_columns(), 300, {300, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A widget with a label is R(48) high unless its label's line needs more, as it does at a raised
// text scale; a height the caller gives stays as given, and a widget without a label keeps R(48).
TEST(LabelledWidgetHeight, GrowsWithItsLabelsLineOnlyWhereTheLineNeedsIt) {
  Element::Switch sw;
  sw.label = "Airplane Mode";
  Element::Button low;
  low.content = std::string("Apply");
  low.height = Length::px(30);
  const std::pair<const char*, Element> labelled[] = {
      {"button", labelled_button("Apply")},
      {"switch", Element(sw)},
      {"check box", checkbox("Night Light")},
      {"radio button", radio("Light", std::nullopt)},
  };
  const std::pair<const char*, Element> kept[] = {
      {"button of a given height", Element(low)},
      {"switch without a label", Element(Element::Switch{})},
      {"check box without a label", checkbox(std::nullopt)},
  };
  const float kept_heights[] = {30, 48, 48};
  // The label's line at F(16) times the text scale, in the primary font (Sora, whose descent,
  // 0.29 of its size, decides): size - 4 + 2 descents, 1.58 size - 4. It passes R(48) from
  // text scale 2.5 on.
  const struct {
    float text_scale;
    float height;
  } scales[] = {{1.0f, 48}, {1.5f, 48}, {2.0f, 48}, {2.5f, 59.2f}, {3.0f, 71.84f}};
  for (const auto& [text_scale, height] : scales) {
    const TextScaleFor scale(text_scale);
    FixedCanvas canvas{412, 800};  // R(48) = 48 px, F(16) = 16 px times the text scale
    for (const auto& [name, e] : labelled)
      EXPECT_NEAR(measure_element(e, canvas, 412).second, height, 0.01f)
          << name << " at text scale " << text_scale;
    for (std::size_t i = 0; i < std::size(kept); ++i)
      EXPECT_FLOAT_EQ(measure_element(kept[i].second, canvas, 412).second, kept_heights[i])
          << kept[i].first << " at text scale " << text_scale;
  }
}

// What each kind adds to the widest child of a shrinking column (a list of elements) and of a
// shrinking stack (stack slots).
TEST(WidestChild, EachKindContributesByItsOwnRule) {
  FixedCanvas canvas{412, 800};
  const auto field = [](std::optional<float> width, bool multiline, bool password,
                        std::optional<bool> revealed) {
    Element::TextField f;
    if (width) f.width = Length::px(*width);
    f.multiline = multiline;
    f.password = password;
    if (revealed) {
      f.reveal_message = Message::of(1);
      f.revealed = *revealed;
    }
    return Element(f);
  };
  struct Case {
    const char* what;
    Element element;
    float given;
    float in_list, in_slots;
  };
  const Case cases[] = {
      {"scroll", Element(Element::Scroll{}), 300, 0, 0},
      {"slider", Element(Element::Slider{}), 300, 0, 0},
      {"divider", Element(Element::Divider{}), 300, 0, 0},
      {"progress bar", Element(Element::ProgressBar{}), 300, 0, 0},
      {"spacer with a width", spacer(Length::px(30)), 300, 0, 30},
      {"spacer without one", spacer(std::nullopt), 300, 0, 0},
      {"field without a width", field(std::nullopt, false, false, std::nullopt), 300, 0, 0},
      {"field with a width", field(120, false, false, std::nullopt), 300, 120, 120},
      {"field wider than given", field(120, false, false, std::nullopt), 50, 50, 50},
      {"multi-line field without a width", field(std::nullopt, true, false, std::nullopt), 300, 0,
       0},
      {"multi-line field", field(120, true, false, std::nullopt), 300, 300, 300},
      {"masked multi-line field", field(120, true, true, std::nullopt), 300, 120, 120},
      {"multi-line field shown by its toggle", field(120, true, true, true), 300, 300, 300},
      {"multi-line field hidden by its toggle", field(120, true, false, false), 300, 120, 120},
      {"any other kind: measured", labelled_button("abcd"), 300, 88, 88},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(measure_children({c.element}, canvas, c.given), c.in_list) << c.what;
    Element::StackSlot slot;
    slot.child = c.element;
    EXPECT_EQ(measure_child_slots({slot}, canvas, c.given), c.in_slots) << c.what;
  }
  EXPECT_EQ(measure_children({}, canvas, 300), 0);
  EXPECT_EQ(measure_child_slots({}, canvas, 300), 0);
  // The widest of several.
  EXPECT_EQ(measure_children({labelled_button("ab"), field(120, false, false, std::nullopt),
                              labelled_button("abcd")},
                             canvas, 300),
            120);
}

// ---- clipping that must stay within the clip in force ----

class Clipping : public ::testing::Test {
 protected:
  void SetUp() override { scenes::use_builtin_theme(); }
  void TearDown() override { reset_active_theme_for_tests(); }

  // Whether any pixel outside the 50 x 50 clip at the origin changed from white.
  bool drew_outside(const SoftwareCanvas& c) {
    for (std::uint32_t y = 0; y < c.height(); ++y)
      for (std::uint32_t x = 0; x < c.width(); ++x) {
        if (x < 50 && y < 50) continue;
        const auto* p = &c.pixels()[(std::size_t(y) * c.width() + x) * 4];
        if (p[0] != 255 || p[1] != 255 || p[2] != 255) return true;
      }
    return false;
  }
};

TEST_F(Clipping, TextFieldWhollyOutsideTheClipDrawsNothing) {
  SoftwareCanvas c(300, 200);
  c.clear(Color{1, 1, 1, 1});
  c.set_clip_rects({Rect{0, 0, 50, 50}});
  Element::TextField f;
  f.text = "Hidden text";
  f.bare = true;
  WidgetFlags fl;
  fl.focused = true;
  fl.caret = 2;
  fl.anchor = 8;
  draw_widget(Element(f), c, Rect{80, 100, 200, 48}, fl);
  f.multiline = true;
  draw_widget(Element(f), c, Rect{80, 100, 200, 90}, fl);
  EXPECT_FALSE(drew_outside(c));
  EXPECT_EQ(c.clip_rects(), (std::vector<Rect>{{0, 0, 50, 50}}));
}

TEST_F(Clipping, LevelBarWhollyOutsideTheClipDrawsNothing) {
  SoftwareCanvas c(300, 200);
  c.clear(Color{1, 1, 1, 1});
  c.set_clip_rects({Rect{0, 0, 50, 50}});
  Element::LevelBar lb;
  lb.value = 0.6f;
  draw_widget(Element(lb), c, Rect{100, 60, 40, 120}, {});
  EXPECT_FALSE(drew_outside(c));
}

TEST_F(Clipping, StackSlotClipNarrowsTheClipInForce) {
  SoftwareCanvas c(300, 200);
  c.clear(Color{1, 1, 1, 1});
  c.set_clip_rects({Rect{0, 0, 50, 50}});
  Element::Container fill;
  fill.background = Paint{Paint::Solid{Color{1, 0, 0, 1}}};
  Element::StackSlot slot;
  slot.child = Element(fill);
  slot.frame = Element::SlotFrame{0, 0, 300, 200};
  slot.clip = Element::SlotFrame{25, 25, 200, 150};
  Element::Stack stack;
  stack.children.push_back(slot);
  DrawState st;
  draw_layout(Element(stack), c, Rect{0, 0, 300, 200}, st, 0);
  EXPECT_FALSE(drew_outside(c));
  EXPECT_EQ(c.pixels()[(std::size_t(30) * 300 + 30) * 4 + 1], 0);    // red inside both
  EXPECT_EQ(c.pixels()[(std::size_t(10) * 300 + 10) * 4 + 1], 255);  // outside the slot clip
  EXPECT_EQ(c.clip_rects(), (std::vector<Rect>{{0, 0, 50, 50}}));
}

}  // namespace
}  // namespace fenra

namespace fenra {
namespace {

TEST_F(Layout, RichTextLinksRecordOneRegionPerSegment) {
  Element::RichText rt;
  rt.text = "see the docs";
  rt.links.push_back(RichTextLink{Message::of(7), 8, 12});
  auto next = draw_layout(Element(rt), canvas, Rect{5, 0, 400, 40}, st, 3);
  EXPECT_EQ(next, 4u);
  ASSERT_EQ(st.hit_regions.size(), 1u);
  // The joining space before the word comes with it.
  EXPECT_EQ(st.hit_regions[0].rect.x, 5 + 70);
  EXPECT_EQ(st.hit_regions[0].rect.width, 50);
  EXPECT_EQ(st.hit_regions[0].widget_index, 3u);
  // Broken over two lines (five characters a line), the link is two segments.
  st.hit_regions.clear();
  rt.text = "aa bbb ccc";
  rt.links = {RichTextLink{Message::of(7), 3, 10}};
  EXPECT_EQ(draw_layout(Element(rt), canvas, Rect{0, 0, 60, 40}, st, 0), 2u);
  EXPECT_EQ(st.hit_regions.size(), 2u);
  // Without links a rich text still takes one index.
  rt.links.clear();
  EXPECT_EQ(draw_layout(Element(rt), canvas, Rect{0, 0, 60, 40}, st, 0), 1u);
}

}  // namespace
}  // namespace fenra
