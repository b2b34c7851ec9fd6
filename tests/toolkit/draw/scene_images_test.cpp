// Whole scenes drawn on the software canvas and compared with small expected pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "layout/layout.h"
#include "software_render/software_canvas.h"
#include "fenra/combo_state.h"
#include "support/picture.h"
#include "toolkit/draw/scene_trees.h"
#include "widget/draw_widget.h"

namespace fenra {
namespace {

using scenes::button;
using scenes::list_item;

// name is both the test suffix and the file name of the expected picture; draw fills the canvas
// the test made at width by height.
struct Scene {
  const char* name;
  std::uint32_t width, height;
  std::function<void(SoftwareCanvas&)> draw;
};

// Clearing first makes each call a full repaint, which the two-pass scenes rely on when they draw
// the same tree twice onto one canvas.
void draw_tree(SoftwareCanvas& c, const Element& e, DrawState& st) {
  c.clear(active_palette().bg_page);
  draw_layout(e, c, Rect{0, 0, float(c.width()), float(c.height())}, st, 0);
}

// Leaves side by side, each in a fixed cell, in the states given by the flags.
void draw_cells(SoftwareCanvas& c, const std::vector<std::pair<Element, WidgetFlags>>& cells,
                float cell_w, float cell_h, int columns) {
  // Cells run left to right with an 8 px margin and gap: with 3 columns of 124 by 48, cell 4 sits
  // at x = 8 + 1 * 132 = 140 and y = 8 + 1 * 56 = 64. Drawing leaves directly with explicit flags
  // puts states such as focus and press on screen without any input.
  c.clear(active_palette().bg_page);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    float x = 8 + float(i % columns) * (cell_w + 8), y = 8 + float(i / columns) * (cell_h + 8);
    draw_widget(cells[i].first, c, Rect{x, y, cell_w, cell_h}, cells[i].second);
  }
}

// Callers pass 0 and 1 for the later arguments, which convert to false and true.
WidgetFlags flags(bool focused, bool hovered, bool pressed) {
  WidgetFlags f;
  f.focused = focused;
  f.hovered = hovered;
  f.pressed = pressed;
  return f;
}

Element text_field(std::string text, std::string placeholder = {}) {
  Element::TextField f;
  f.text = std::move(text);
  f.placeholder = std::move(placeholder);
  return Element(std::move(f));
}

std::vector<Scene> all_scenes() {
  std::vector<Scene> s;
  // Hover is set by widget index before drawing.
  s.push_back({"settings_page", 412, 760, [](SoftwareCanvas& c) {
                 DrawState st;
                 st.hovered = 2;
                 auto page = scenes::settings_page();
                 draw_tree(c, page, st);
                 // The anchored element finds its anchor from the frame before.
                 st.anchor_regions = st.hit_regions;
                 // The lists are emptied so the second pass records only its own regions rather
                 // than adding to the first pass's.
                 st.hit_regions.clear();
                 st.scroll_regions.clear();
                 st.accessible_nodes.clear();
                 draw_tree(c, page, st);
               }});
  s.push_back({"leaf_widgets", 412, 560, [](SoftwareCanvas& c) {
                 std::vector<std::pair<Element, WidgetFlags>> cells;
                 cells.push_back({button("Primary", ButtonStyle::Primary), {}});
                 cells.push_back({button("Focused", ButtonStyle::Primary), flags(true, 0, 0)});
                 cells.push_back({button("Disabled", ButtonStyle::Primary, false), {}});
                 cells.push_back({button("Second", ButtonStyle::Secondary), {}});
                 cells.push_back({button("Second", ButtonStyle::Secondary, false), {}});
                 cells.push_back({button("Flat", ButtonStyle::Flat), flags(true, 0, 0)});
                 Element::Slider sl;
                 sl.value = 0.5f;
                 cells.push_back({Element(sl), {}});
                 sl.value = 1;
                 sl.thumb_style = true;
                 cells.push_back({Element(sl), {}});
                 Element::Switch sw;
                 sw.on = true;
                 cells.push_back({Element(sw), flags(true, 0, 0)});
                 sw.on = false;
                 cells.push_back({Element(sw), {}});
                 Element::Checkbox cb;
                 cb.checked = true;
                 cells.push_back({Element(cb), flags(true, 0, 0)});
                 cb.checked = false;
                 cells.push_back({Element(cb), {}});
                 Element::RadioButton rb;
                 rb.selected = true;
                 cells.push_back({Element(rb), {}});
                 rb.selected = false;
                 cells.push_back({Element(rb), flags(true, 0, 0)});
                 Element::ProgressBar pb;
                 pb.color = Color{0.2f, 0.4f, 0.9f, 1};
                 pb.fraction = 0.4f;
                 cells.push_back({Element(pb), {}});
                 Element::Spinner sp;
                 sp.phase = 0.25f;
                 cells.push_back({Element(sp), {}});
                 Element::Divider dv;
                 dv.color = Color{0, 0, 0, 0.5f};
                 cells.push_back({Element(dv), {}});
                 Element::WindowControl wc;
                 wc.message = Message::of(1);
                 cells.push_back({Element(wc), flags(false, true, false)});
                 wc.control = WindowControlKind::Maximize;
                 cells.push_back({Element(wc), flags(false, false, true)});
                 wc.control = WindowControlKind::Restore;
                 cells.push_back({Element(wc), flags(true, false, false)});
                 wc.control = WindowControlKind::Minimize;
                 wc.message = {};
                 cells.push_back({Element(wc), {}});
                 Element::LevelBar lb;
                 lb.value = 0.3f;
                 cells.push_back({Element(lb), {}});
                 // The 22 cells fill 8 rows, the last ending at 8 + 7 * 56 + 48 = 448, so the two
                 // list rows below start at 456.
                 draw_cells(c, cells, 124, 48, 3);
                 Element::ListItem li;
                 li.title = "Selected row";
                 li.detail = "On";
                 li.selected = true;
                 draw_widget(Element(li), c, Rect{8, 456, 396, 44}, {});
                 li.title = "Hovered row with a long title that must be shortened";
                 li.selected = false;
                 draw_widget(Element(li), c, Rect{8, 504, 396, 44}, flags(true, true, false));
               }});
  s.push_back(
      {"text_fields", 412, 420, [](SoftwareCanvas& c) {
         c.clear(active_palette().bg_page);
         WidgetFlags sel = flags(true, 0, 0);
         // With caret 2 and anchor 9, the field is drawn with the span between those positions
         // selected.
         sel.caret = 2;
         sel.anchor = 9;
         draw_widget(text_field("Selected text here"), c, Rect{8, 8, 396, 48}, sel);
         draw_widget(text_field("", "Placeholder"), c, Rect{8, 64, 396, 48}, flags(true, 0, 0));
         Element::TextField pw;
         pw.text = "secret";
         pw.password = true;
         WidgetFlags end = flags(true, 0, 0);
         // Caret and anchor both at 6 put the caret after the last of the six characters, with
         // nothing selected.
         end.caret = end.anchor = 6;
         draw_widget(Element(pw), c, Rect{8, 120, 396, 48}, end);
         pw.reveal_message = Message::of(5);
         pw.revealed = true;
         draw_widget(Element(pw), c, Rect{8, 176, 396, 48}, {});
         WidgetFlags scroll = flags(true, 0, 0);
         scroll.caret = scroll.anchor = 40;
         // Caret 40 lies far past what a 200 px field can show of this one-line text.
         draw_widget(text_field("A single line text much longer than the field is wide"), c,
                     Rect{8, 232, 200, 48}, scroll);
         Element::TextField ml;
         ml.multiline = true;
         ml.text = "First line of a note\nsecond line\nthird";
         WidgetFlags mlsel = flags(true, 0, 0);
         mlsel.caret = 6;
         // The first line plus its newline take 21 characters, so anchor 30 is inside the second
         // line and the selection crosses a line break.
         mlsel.anchor = 30;
         draw_widget(Element(ml), c, Rect{8, 288, 396, 120}, mlsel);
       }});
  s.push_back({"combo", 412, 420, [](SoftwareCanvas& c) {
                 ComboState st;
                 st.items = {"Automatic", "Portrait", "Landscape", "Upside down"};
                 st.label = "Orientation";
                 st.help = "How the screen turns";
                 st.id = "display/orientation";
                 st.selected = {1};
                 st.popup_width = 300;
                 st.popup_height = 160;
                 st.popup_offset = 4;
                 st.toggle_message = Message::of(1);
                 st.dismiss_message = Message::of(2);
                 // The select callback turns an item index into the message with that number.
                 st.on_select = std::make_shared<const std::function<Message(std::uint64_t)>>(
                     [](std::uint64_t i) { return Message::of(int(i)); });
                 st.open = true;
                 Element::Column col;
                 col.padding = Length::px(12);
                 col.children.push_back(combo_box(st));
                 Element::StackSlot base;
                 base.child = Element(std::move(col));
                 // Both slots stretch over the whole stack, and the popup list is added second, so
                 // it is drawn over the page.
                 base.halign = base.valign = SlotAlign::Stretch;
                 Element::Stack stack;
                 stack.children.push_back(std::move(base));
                 Element::StackSlot popup;
                 popup.child = *combo_popup_list(st);
                 popup.halign = popup.valign = SlotAlign::Stretch;
                 stack.children.push_back(std::move(popup));
                 DrawState ds;
                 Element tree(std::move(stack));
                 draw_tree(c, tree, ds);
                 // As in the settings page, the second pass takes the first pass's hit regions as
                 // anchors, so the popup can be placed against the combo box.
                 ds.anchor_regions = ds.hit_regions;
                 ds.hit_regions.clear();
                 ds.scroll_regions.clear();
                 draw_tree(c, tree, ds);
               }});
  return s;
}

class SceneImages : public ::testing::TestWithParam<Scene> {
 protected:
  void SetUp() override { scenes::use_builtin_theme(); }
  void TearDown() override { reset_active_theme_for_tests(); }
};

TEST_P(SceneImages, MatchesTheExpectedPicture) {
  const auto& scene = GetParam();
  SoftwareCanvas canvas(scene.width, scene.height);
  scene.draw(canvas);
  // The expected picture is looked up under the source tree by scene name, so renaming a scene
  // needs a picture with the new name.
  const auto reference = std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures/scenes" /
                         (std::string(scene.name) + ".png");
  const auto d = test_support::compare_with_reference(
      canvas.pixels(), static_cast<int>(canvas.width()), static_cast<int>(canvas.height()),
      reference, test_support::ColorForm::Straight, 48);
  // Both checks are fatal, because counting differing pixels has no meaning without a picture of
  // the same size.
  ASSERT_TRUE(d.reference_read) << "no expected picture " << reference;
  ASSERT_TRUE(d.same_size);
  // A few pixels of anti-aliasing may differ between rasteriser versions.
  EXPECT_LE(d.differing_pixels, d.pixels / 500) << scene.name << ", drawn: " << d.drawn;
}

// The scene list is built once when the suite is instantiated; each scene's name becomes its test
// suffix.
INSTANTIATE_TEST_SUITE_P(Scenes, SceneImages, ::testing::ValuesIn(all_scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fenra
