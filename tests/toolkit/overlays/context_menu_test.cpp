// The text-field context menu: how it looks in each state, and what its entries do to the
// field when tapped.
#include "draw/context_menu_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../input/keyboard/key_rig.h"
#include "input/text_editing/context_menu_action.h"
#include "input/text_editing/cursor.h"
#include "input/text_editing/selection.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "input/hold/hold.h"
#include "software_render/software_canvas.h"
#include "text/canvas_text.h"
#include "theme/active.h"

namespace fenra {
namespace {

// A canvas that keeps every drawing call as a line of text.
class RecordingCanvas final : public Canvas {
 public:
  // One entry per fill, stroke, line or text call, in call order, so a test can compare the whole
  // drawing sequence with one equality check.
  std::vector<std::string> calls;
  // The base canvas is 1000 x 800, the same size the action tests give the main surface.
  RecordingCanvas() : Canvas(1000, 800) {}
  CanvasKind kind() const override { return CanvasKind::Software; }
  const char* kind_name() const override { return "RecordingCanvas"; }
  void set_clip_rects(std::vector<Rect>) override {}
  std::vector<Rect> clip_rects() const override { return {}; }
  void clear_clip() override {}
  void clear(Color) override {}
  void clear_rects(std::span<const Rect>) override {}
  // Only the top-left corner radius is recorded, so a menu whose other corners differed would
  // still match.
  void fill_rounded_rect(Rect r, Color c, CornerRadii k) override {
    calls.push_back("fill " + rect(r) + " " + colour(c) + " r" + num(k.top_left));
  }
  void stroke_rounded_rect(Rect r, Color c, CornerRadii k, float w) override {
    calls.push_back("stroke " + rect(r) + " " + colour(c) + " r" + num(k.top_left) + " w" + num(w));
  }
  void draw_line(Color c, float x1, float y1, float x2, float y2, float w) override {
    calls.push_back("line " + num(x1) + "," + num(y1) + "-" + num(x2) + "," + num(y2) + " " +
                    colour(c) + " w" + num(w));
  }
  // Images, clips and clears are dropped, so the recorded list holds only the shapes, lines and
  // labels the menu draws.
  void draw_image_data(std::span<const std::uint8_t>, std::uint32_t, std::uint32_t, Rect,
                       float) override {}
  void draw_text_with_font(std::string_view t, Color c, const std::optional<FontHandle>&, float x,
                           float y, float size) override {
    calls.push_back("text " + std::string(t) + " " + num(x) + "," + num(y) + " " + colour(c) +
                    " s" + num(size));
  }
  // Every character measures 10 wide, so any layout that depends on text width is deterministic,
  // e.g. "Paste" measures 50.
  float measure_text_with_font(std::string_view t, const std::optional<FontHandle>&,
                               float) override {
    return 10.0f * static_cast<float>(t.size());
  }
  void set_theme_fonts(std::shared_ptr<const FontSet>) override {}
  FontHandle font_for_family(std::string_view, std::uint16_t, FontStyle) override {
    return nullptr;
  }
  GlyphMetrics glyph_metrics(char32_t, float) override { return GlyphMetrics{0, 0, 0, 0, 10, 0}; }
  // A layer gets its own fresh recorder, so anything drawn into it never reaches this canvas's
  // calls.
  std::unique_ptr<Canvas> new_layer(std::uint32_t, std::uint32_t) override {
    return std::make_unique<RecordingCanvas>();
  }
  void blit_layer(const Canvas&, std::int32_t, std::int32_t, float) override {}
  void resize(std::uint32_t w, std::uint32_t h) override {
    width_ = w;
    height_ = h;
  }

  // std::to_string always writes six decimals; trailing zeros and then a bare point are cut, so
  // 40.0 becomes "40" and 2.5 becomes "2.5".
  static std::string num(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
  static std::string rect(Rect r) {
    return num(r.x) + "," + num(r.y) + " " + num(r.width) + "x" + num(r.height);
  }
  // Colours are named by exact RGBA equality with the active palette, tried in list order, so if
  // two palette entries are equal the earlier name wins; anything else is "other".
  static std::string colour(Color c) {
    const Palette p = active_palette();
    const std::pair<const char*, Color> named[] = {{"surface", p.surface},
                                                   {"surface-alt", p.surface_alt},
                                                   {"divider", p.divider},
                                                   {"text-primary", p.text_primary},
                                                   {"text-secondary", p.text_secondary}};
    for (auto [name, v] : named)
      if (v.r == c.r && v.g == c.g && v.b == c.b && v.a == c.a) return name;
    return "other";
  }
};

// Builds the menu directly, without open_context_menu, so its position and size are exactly the
// values given and are never clamped or scaled.
ContextMenu menu_at(bool selection, bool paste, bool secret) {
  ContextMenu m;
  m.position = {100, 40};
  m.size = {180, 176};  // rows of 44
  m.has_selection = selection;
  m.can_paste = paste;
  m.secret = secret;
  return m;
}

// Expected order: box fill, box outline, highlight, the four labels top to bottom, then the three
// separators. The highlight is inset 4 across and 2 down, e.g. row 2 gives 104, 40 + 88 + 2 = 130,
// 172 x 40.
TEST(ContextMenuDrawing, SurfaceRoundedEightHighlightedRowSeparatorsAndFourteenPixelLabels) {
  set_current_locale("en");
  struct Case {
    const char* name;
    ContextMenu menu;
    // Enabled entries are drawn in text-primary and unavailable ones in text-secondary; the lit
    // row is the first entry that acts, or the paste row when none does.
    const char* highlight;  // the highlighted row's rectangle
    const char* label_colours[4];
  } cases[] = {
      // The paste row stays lit, drawn unavailable like the others.
      {"nothing to act on",
       menu_at(false, false, false),
       "104,130 172x40",
       {"text-secondary", "text-secondary", "text-secondary", "text-secondary"}},
      {"clipboard only",
       menu_at(false, true, false),
       "104,130 172x40",
       {"text-secondary", "text-secondary", "text-primary", "text-secondary"}},
      {"a selection",
       menu_at(true, false, false),
       "104,42 172x40",
       {"text-primary", "text-primary", "text-secondary", "text-primary"}},
      // Copy and cut do nothing here, so the first row that acts is lit.
      {"a password field's selection",
       menu_at(true, true, true),
       "104,130 172x40",
       {"text-secondary", "text-secondary", "text-primary", "text-primary"}},
      {"a password field's selection and nothing to paste",
       menu_at(true, false, true),
       "104,174 172x40",
       {"text-secondary", "text-secondary", "text-secondary", "text-primary"}},
  };
  // Each label starts 16 in from the box and sits 5 below its row's centre, e.g. row 0 at 116, 40
  // + 22 + 5 = 67.
  const char* labels[] = {"Copy", "Cut", "Paste", "Delete"};
  for (const auto& c : cases) {
    RecordingCanvas canvas;
    draw_context_menu(canvas, c.menu);
    std::vector<std::string> want = {
        "fill 100,40 180x176 surface r8",
        "stroke 100,40 180x176 divider r8 w1",
    };
    want.push_back(std::string("fill ") + c.highlight + " surface-alt r6");
    for (int i = 0; i < 4; ++i)
      want.push_back(std::string("text ") + labels[i] + " 116," +
                     RecordingCanvas::num(40 + 44 * static_cast<float>(i) + 22 + 5) + " " +
                     c.label_colours[i] + " s14");
    // Separators run only between rows, 8 in from each side, at y = 84, 128 and 172; there is no
    // line above the first row.
    for (int i = 1; i < 4; ++i)
      want.push_back("line 108," + RecordingCanvas::num(40 + 44 * static_cast<float>(i)) + "-272," +
                     RecordingCanvas::num(40 + 44 * static_cast<float>(i)) + " divider w1");
    // The case name is printed on failure so the failing state can be identified.
    EXPECT_EQ(canvas.calls, want) << c.name;
  }
}

// At scale 2 and 3 the menu is opened that many times larger in buffer pixels and its labels
// are drawn that many times larger: corners, insets, row height and lines grow with them.
TEST(ContextMenuDrawing, BoxInsetsRowsAndLinesGrowWithTheLabelsAtEveryScale) {
  set_current_locale("en");
  // A scale of 1 must give exactly the numbers of the unscaled test, so it is checked alongside 2
  // and 3.
  for (int k : {1, 2, 3}) {
    const float u = static_cast<float>(k);
    test::KeyRig rig;
    test::FieldSpec field;
    field.text = "hello world";
    rig.add_field(1, field);
    rig.app.surfaces.main.width = 1000;
    rig.app.surfaces.main.height = 800;
    rig.app.surfaces.main.buffer_scale = k;
    // The menu is opened through the real entry point, so its size comes from the surface's buffer
    // scale; the rig sets no selection and no clipboard text, so every entry is unavailable.
    open_context_menu(rig.app.input_context, SurfaceId::main(), 1, 100, 40);
    ASSERT_TRUE(rig.app.surfaces.main.context_menu);
    const ContextMenu& m = *rig.app.surfaces.main.context_menu;
    // At scale 2 the box is 360 x 352 with rows of 88.
    EXPECT_EQ(m.size, (Point{180 * u, 176 * u})) << k;
    RecordingCanvas canvas;
    // The label size in the calls stays 14 at every scale, while positions, widths and line widths
    // are passed already multiplied by the scale.
    canvas.set_scale(u);
    draw_context_menu(canvas, m);
    auto n = [](float v) { return RecordingCanvas::num(v); };
    const float rh = 44 * u;
    // Worked for scale 2: box 360 x 352 with radius 16 and outline width 2; highlight at 108, 40 +
    // 176 + 4 = 220, sized 344 x 84 with radius 12.
    std::vector<std::string> want = {
        "fill 100,40 " + n(180 * u) + "x" + n(176 * u) + " surface r" + n(8 * u),
        "stroke 100,40 " + n(180 * u) + "x" + n(176 * u) + " divider r" + n(8 * u) + " w" + n(u),
        // Nothing selected, nothing to paste: the paste row is lit.
        "fill " + n(100 + 4 * u) + "," + n(40 + 2 * rh + 2 * u) + " " + n(172 * u) + "x" +
            n(rh - 4 * u) + " surface-alt r" + n(6 * u),
    };
    const char* labels[] = {"Copy", "Cut", "Paste", "Delete"};
    // At scale 2 the first label is at 132, 40 + 44 + 10 = 94.
    for (int i = 0; i < 4; ++i)
      want.push_back(std::string("text ") + labels[i] + " " + n(100 + 16 * u) + "," +
                     n(40 + rh * static_cast<float>(i) + rh / 2 + 5 * u) + " text-secondary s14");
    // At scale 2 the separators run from 116 to 444 with width 2.
    for (int i = 1; i < 4; ++i)
      want.push_back("line " + n(100 + 8 * u) + "," + n(40 + rh * static_cast<float>(i)) + "-" +
                     n(100 + 172 * u) + "," + n(40 + rh * static_cast<float>(i)) + " divider w" +
                     n(u));
    EXPECT_EQ(canvas.calls, want) << "scale " << k;
  }
}

// Drawn in pixels in the built-in black-and-white theme, where only the labels are darker than
// the dividers: each label's ink lies inside the menu and inside its own row, clear of the
// separators, at every scale.
TEST(ContextMenuDrawing, EachLabelsInkStaysInsideItsOwnRowAtEveryScale) {
  set_current_locale("en");
  // The built-in theme is restored, since an earlier test may have left a different palette
  // active.
  reset_active_theme_for_tests();
  for (int k : {1, 2, 3}) {
    const float u = static_cast<float>(k);
    test::KeyRig rig;
    test::FieldSpec field;
    field.text = "hello world";
    rig.add_field(1, field);
    rig.app.surfaces.main.width = 300;
    rig.app.surfaces.main.height = 300;
    rig.app.surfaces.main.buffer_scale = k;
    open_context_menu(rig.app.input_context, SurfaceId::main(), 1, 20, 20);
    ASSERT_TRUE(rig.app.surfaces.main.context_menu);
    const ContextMenu& m = *rig.app.surfaces.main.context_menu;
    // The canvas is the buffer size, 300 x 300 at scale 1 and 900 x 900 at scale 3, while the
    // menu's position and size are used directly as pixel coordinates.
    SoftwareCanvas canvas(300 * static_cast<std::uint32_t>(k), 300 * static_cast<std::uint32_t>(k));
    canvas.set_scale(u);
    // White background, so any pixel whose red value is below 200 counts as ink.
    canvas.clear(Color{1, 1, 1, 1});
    draw_context_menu(canvas, m);
    const auto [x, y] = m.position;
    const auto [w, h] = m.size;
    // The row height is derived from the opened menu's size, e.g. 176 / 4 = 44 at scale 1 and 132
    // at scale 3.
    const float rh = h / 4;
    int inked_rows[4] = {0, 0, 0, 0};
    std::size_t strays = 0;
    const auto px = canvas.pixels();
    for (std::uint32_t py = 0; py < canvas.height(); ++py) {
      for (std::uint32_t pxl = 0; pxl < canvas.width(); ++pxl) {
        // Pixels are four bytes each, with red first, read row by row.
        if (px[(std::size_t{py} * canvas.width() + pxl) * 4] >= 200) continue;
        const float fy = static_cast<float>(py) + 0.5f, fx = static_cast<float>(pxl) + 0.5f;
        const float into = fy - y;
        // Ink above the box gives a negative offset, so floor yields row -1 and the pixel counts
        // as a stray.
        const int row = static_cast<int>(std::floor(into / rh));
        const float within = into - rh * static_cast<float>(row);
        // Clear of the row's separators (a line of width u at each row's top) by a pixel.
        const bool inside =
            fx > x && fx < x + w && row >= 0 && row < 4 && within > u + 1 && within < rh - 1;
        if (!inside) {
          ++strays;
          continue;
        }
        ++inked_rows[row];
      }
    }
    EXPECT_EQ(strays, 0u) << "scale " << k << ": label ink outside its row";
    // Every row must show some ink, which rules out labels drawn nowhere, or all drawn in one row.
    for (int i = 0; i < 4; ++i) EXPECT_GT(inked_rows[i], 0) << "scale " << k << ", row " << i;
  }
}

// A drawn field "hello world" with its context menu open, as a long press leaves it.
struct MenuRig {
  test::KeyRig rig;
  explicit MenuRig(bool password = false) {
    // The field spec is positional; the third value marks the field as a password field.
    rig.add_field(1, {"hello world", false, password});
    rig.app.surfaces.main.width = 1000;
    rig.app.surfaces.main.height = 800;
  }
  // rig.focus takes the end before the start, so select(0, 5) calls focus(1, 5, 0).
  void select(std::uint64_t from, std::uint64_t to) { rig.focus(1, to, from); }
  // Fills the menu by hand from the rig's state instead of calling open_context_menu, so the
  // position is not clamped and the menu keeps its default size.
  void open(float x, float y) {
    ContextMenu m;
    m.field = 1;
    m.position = {x, y};
    // Copy, cut and delete are available only when the surface reports selected text; paste needs
    // non-empty clipboard text.
    m.has_selection = selected_text(rig.app.surfaces.main).has_value();
    m.can_paste = !rig.app.clipboard.text.empty();
    // std::get throws unless the first hit region is a text edit, so the field added in the
    // constructor must be the surface's first hit region.
    m.secret =
        std::get<Interaction::TextEdit>(rig.app.surfaces.main.hit_regions[0].interaction.kind)
            .secret;
    // The paste case uses this caret: with no selection "big " goes in at offset 5, giving
    // "hellobig  world".
    m.caret = 5;  // between "hello" and " world"
    rig.app.surfaces.main.context_menu = m;
  }
  // Taps the middle of a row (0 copy, 1 cut, 2 paste, 3 delete).
  void tap(int row) {
    // Assumes scale-1 geometry: x + 90 is the middle of a 180-wide menu and each row is 44 high,
    // so row 3 is hit at y + 154.
    const auto& m = *rig.app.surfaces.main.context_menu;
    run_context_menu_action(rig.app.input_context, SurfaceId::main(), m.position.first + 90,
                            m.position.second + 22 + 44 * static_cast<float>(row));
  }
  std::string text() { return current_text(rig.app.surfaces.main, 1); }
};

// A tap on an available entry closes the menu; a tap on an unavailable entry changes nothing and
// keeps the menu open. Only edits that change the text send a "change:" message, so copy sends
// none.
TEST(ContextMenuActions, EachEntryActsOnTheFieldAndUnavailableOnesKeepTheMenuOpen) {
  struct Case {
    const char* name;
    bool password;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> selection;
    std::string clipboard;
    int row;
    std::string want_text, want_clipboard;
    std::vector<std::string> want_messages;
    bool stays_open;
  } cases[] = {
      {"copy", false, std::pair{0, 5}, "", 0, "hello world", "hello", {}, false},
      {"cut", false, std::pair{0, 6}, "", 1, "world", "hello ", {"change:world"}, false},
      {"paste at the caret",
       false,
       std::nullopt,
       "big ",
       2,
       "hellobig  world",
       "big ",
       {"change:hellobig  world"},
       false},
      {"delete", false, std::pair{5, 11}, "", 3, "hello", "", {"change:hello"}, false},
      {"copy without a selection", false, std::nullopt, "x", 0, "hello world", "x", {}, true},
      {"cut without a selection", false, std::nullopt, "x", 1, "hello world", "x", {}, true},
      {"delete without a selection", false, std::nullopt, "", 3, "hello world", "", {}, true},
      {"paste with nothing to paste", false, std::nullopt, "", 2, "hello world", "", {}, true},
      {"a password field's text is not copied",
       true,
       std::pair{0, 5},
       "x",
       0,
       "hello world",
       "x",
       {},
       true},
      {"nor cut", true, std::pair{0, 5}, "x", 1, "hello world", "x", {}, true},
  };
  for (const auto& c : cases) {
    MenuRig m(c.password);
    m.rig.app.clipboard.text = c.clipboard;
    // With no selection the caret is put at the end, 11, so no text is selected.
    if (c.selection)
      m.select(c.selection->first, c.selection->second);
    else
      m.rig.focus(1, 11, 11);
    // The menu is placed at 300, 200, well inside the 1000 x 800 surface, so tap's fixed offsets
    // land on the intended rows.
    m.open(300, 200);
    m.tap(c.row);
    EXPECT_EQ(m.text(), c.want_text) << c.name;
    EXPECT_EQ(m.rig.app.clipboard.text, c.want_clipboard) << c.name;
    EXPECT_EQ(m.rig.take_messages(), c.want_messages) << c.name;
    // A closed menu is an empty optional on the surface.
    EXPECT_EQ(m.rig.app.surfaces.main.context_menu.has_value(), c.stays_open) << c.name;
  }
}

// At scale 3 the menu is drawn 540 x 528 buffer pixels with rows of 132: a tap in the middle
// of a drawn row runs that row's entry.
TEST(ContextMenuActions, AtScaleThreeATapOnADrawnRowRunsThatRow) {
  // A selection of "hello" is made in every case. Paste replaces that selection, so "big " in
  // place of "hello" gives "big  world".
  struct Case {
    int row;
    std::string clipboard;
    std::string want_text, want_clipboard;
  } cases[] = {
      {0, "", "hello world", "hello"},
      {1, "", " world", "hello"},
      {2, "big ", "big  world", "big "},
      {3, "", " world", ""},
  };
  for (const auto& c : cases) {
    MenuRig m;
    m.rig.app.surfaces.main.buffer_scale = 3;
    m.rig.app.clipboard.text = c.clipboard;
    m.select(0, 5);
    // The real open path is used here, so the size is scaled to 540 x 528.
    open_context_menu(m.rig.app.input_context, SurfaceId::main(), 1, 300, 200);
    ASSERT_TRUE(m.rig.app.surfaces.main.context_menu);
    const auto [x, y] = m.rig.app.surfaces.main.context_menu->position;
    // The tap is placed at half the scaled width, 270, and half a 132 row down; unscaled offsets
    // would hit the wrong row or miss the menu.
    run_context_menu_action(m.rig.app.input_context, SurfaceId::main(), x + 270,
                            y + 132 * (static_cast<float>(c.row) + 0.5f));
    EXPECT_EQ(m.text(), c.want_text) << "row " << c.row;
    EXPECT_EQ(m.rig.app.clipboard.text, c.want_clipboard) << "row " << c.row;
    EXPECT_FALSE(m.rig.app.surfaces.main.context_menu) << "row " << c.row;
  }
}

TEST(ContextMenuActions, AMenuOpenedAtTheBottomEdgeIsKeptInsideAndItsRowsStillAct) {
  MenuRig m;
  m.select(0, 5);
  open_context_menu(m.rig.app.input_context, SurfaceId::main(), 1, 990, 790);
  ASSERT_TRUE(m.rig.app.surfaces.main.context_menu);
  // The menu is pulled back so its edges sit 4 inside the surface: 1000 − 180 − 4 = 816 and 800 −
  // 176 − 4 = 620.
  EXPECT_EQ(m.rig.app.surfaces.main.context_menu->position, (Point{816, 620}));
  // After clamping, tap's offsets still land on row 3 at 620 + 154 = 774, which deletes the
  // selected "hello".
  m.tap(3);  // the bottom row, delete
  EXPECT_EQ(m.text(), " world");
  EXPECT_FALSE(m.rig.app.surfaces.main.context_menu);
}

TEST(ContextMenuActions, APasswordFieldsMenuShowsCopyAndCutUnavailableRevealedOrNot) {
  for (bool revealed : {false, true}) {
    test::KeyRig rig;
    Element::TextField field;
    field.text = "secret";
    field.password = true;
    field.revealed = revealed;
    field.reveal_message = Message::of(std::string("reveal"));
    Element::Column column;
    column.children.emplace_back(std::move(field));
    test::draw_frame(rig.app.surfaces.main, Element(std::move(column)), 400, 300);
    // The drawn field is the frame's first hit region, and its widget index is the key for focus
    // and for the caret maps.
    const auto key = rig.app.surfaces.main.hit_regions.front().widget_index;
    rig.app.surfaces.main.text_edit.focused = key;
    // Anchor 0 and caret 6 select all of "secret", so only the password rule can disable copy and
    // cut.
    rig.app.surfaces.main.text_edit.anchors[key] = 0;
    rig.app.surfaces.main.text_edit.carets[key] = 6;
    open_context_menu(rig.app.input_context, SurfaceId::main(), key, 10, 10);
    ASSERT_TRUE(rig.app.surfaces.main.context_menu);
    EXPECT_TRUE(rig.app.surfaces.main.context_menu->secret);
    // The entries are ordered copy, cut, paste, delete. Paste is off because the fresh rig's
    // clipboard is empty.
    const auto enabled = context_menu_entries_enabled(*rig.app.surfaces.main.context_menu);
    EXPECT_EQ(enabled, (std::array<bool, 4>{false, false, false, true})) << revealed;
    // The lit row is one that acts: delete, as there is nothing to paste.
    EXPECT_EQ(context_menu_highlighted_row(*rig.app.surfaces.main.context_menu), 3) << revealed;
  }
}

}  // namespace
}  // namespace fenra
