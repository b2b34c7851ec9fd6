/*
 * Tests build_accessibility_tree, which turns drawn surfaces into one tree update. The main
 * surface and its overlays supply hit regions, items, hidden regions, lists, edited text, carets,
 * focus and pressed state. The function also takes the index of the surface holding keyboard focus
 * and the window label. Every node under the root is addressed by a11y_node_id(surface, kind,
 * key), which packs 1<<48, the surface index shifted by 40, the kind shifted by 32 and the low 32
 * bits of the key. Roles, disabled flags, actions and toggles follow each region's Interaction.
 * Bounds are converted to logical pixels, and password text is never published.
 */
#include "a11y/tree.h"

#include <gtest/gtest.h>

#include "draw/interaction_records.h"

namespace fenra {
namespace {

// Gives the test messages a payload; only the fact that a message exists matters to the tree.
struct Marker {
  int n = 0;
};

using InteractionKind = decltype(Interaction::kind);

// rect is x, y, width, height. The default {10, 20, 30, 40} becomes bounds {10, 20, 40, 60},
// because the published bounds are left, top, right and bottom.
HitRegion region(InteractionKind kind, std::uint64_t key, Rect rect = {10, 20, 30, 40}) {
  HitRegion r;
  r.interaction.kind = std::move(kind);
  r.widget_index = key;
  r.rect = rect;
  return r;
}

// A 400x300 main surface, which makes the root's bounds {0, 0, 400, 300}.
A11ySurface main_surface(std::vector<HitRegion> regions) {
  A11ySurface s;
  s.is_main = true;
  s.width = 400;
  s.height = 300;
  s.hit_regions = std::move(regions);
  return s;
}

// A linear search that returns nullptr for an absent id, so callers must check before
// dereferencing.
const A11yNode* find(const A11yTreeUpdate& u, std::uint64_t id) {
  for (const auto& [nid, n] : u.nodes)
    if (nid == id) return &n;
  return nullptr;
}

using A = A11yAction;

struct WidgetCase {
  const char* name;
  InteractionKind kind;
  A11yRole role;
  bool disabled;
  std::vector<A11yAction> actions;
  std::optional<bool> toggled;
};

// A widget is disabled when it has nothing to send: a Press or RadioButton without a message, a
// TextEdit without callbacks, or an Interaction::None. A radio button stays toggled even when it
// is disabled. Only Switch, Checkbox and RadioButton carry a toggle, and only a slider gets
// Decrement and Increment.
TEST(AccessibilityTree, WidgetRolesStatesAndActionsFollowTheInteraction) {
  Message m = Message::of(Marker{});
  auto value_cb = make_value_callback([](float) { return Message::of(Marker{}); });
  std::vector<WidgetCase> cases{
      {"none", Interaction::None{}, A11yRole::GenericContainer, true, {}, std::nullopt},
      {"tap", Interaction::Press{m}, A11yRole::Button, false, {A::Click, A::Focus}, std::nullopt},
      {"tap without messages",
       Interaction::Press{},
       A11yRole::Button,
       true,
       {A::Click, A::Focus},
       std::nullopt},
      {"switch on",
       Interaction::Switch{m, true},
       A11yRole::Switch,
       false,
       {A::Click, A::Focus},
       true},
      {"check box off",
       Interaction::Checkbox{m, false},
       A11yRole::CheckBox,
       false,
       {A::Click, A::Focus},
       false},
      {"radio without message",
       Interaction::RadioButton{{}, true},
       A11yRole::RadioButton,
       true,
       {A::Click, A::Focus},
       true},
      {"list item",
       Interaction::ListItem{m},
       A11yRole::ListItem,
       false,
       {A::Click, A::Focus},
       std::nullopt},
      {"window control",
       Interaction::WindowControl{m},
       A11yRole::Button,
       false,
       {A::Click, A::Focus},
       std::nullopt},
      {"text field without callbacks",
       Interaction::TextEdit{"hi"},
       A11yRole::TextInput,
       true,
       {A::Focus, A::SetValue},
       std::nullopt},
      {"multi-line field",
       Interaction::TextEdit{.submit_message = m, .multiline = true},
       A11yRole::MultilineTextInput,
       false,
       {A::Focus, A::SetValue},
       std::nullopt},
      {"slider",
       Interaction::Slider{.on_change = value_cb, .value = 0.25f},
       A11yRole::Slider,
       false,
       {A::Focus, A::Decrement, A::Increment, A::SetValue},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each region uses key 7 on surface 0, and surface 0 also holds keyboard focus.
    auto u = build_accessibility_tree({main_surface({region(c.kind, 7)})}, 0, "talvio-settings");
    const A11yNode* n = find(u, a11y_node_id(0, A11yNodeKind::Widget, 7));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role, c.role);
    EXPECT_EQ(n->disabled, c.disabled);
    EXPECT_EQ(n->actions, c.actions);
    EXPECT_EQ(n->toggled, c.toggled);
    EXPECT_EQ(n->bounds, (A11yBounds{10, 20, 40, 60}));
  }
}

// The region's own disabled flag wins even though a Switch with a message would otherwise be
// enabled.
TEST(AccessibilityTree, AWidgetDrawnInsideADisabledContainerIsNotSensitive) {
  Message m = Message::of(Marker{});
  for (bool disabled : {false, true}) {
    auto r = region(Interaction::Switch{m, true}, 7);
    r.disabled = disabled;
    auto u = build_accessibility_tree({main_surface({r})}, 0, "talvio-settings");
    const A11yNode* n = find(u, a11y_node_id(0, A11yNodeKind::Widget, 7));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->disabled, disabled);
  }
}

// Only the low 32 bits of the key 0x1'0000'0005 reach the id, giving base|5. Items are keyed by
// their position (0 and 1) with kind 1. The overlay's dialog node uses surface 1, kind 3 and key
// 0.
TEST(AccessibilityTree, RootListsWidgetsItemsThenOverlays) {
  auto main = main_surface({region(Interaction::Press{}, 0x1'0000'0005)});
  main.items.push_back(AccessibleNode{"Title", AccessibleRole::Text, 0, {1, 2, 3, 4}});
  main.items.push_back(AccessibleNode{{}, AccessibleRole::ProgressIndicator, 0.5f, {}});
  A11ySurface overlay;
  overlay.index = 1;
  overlay.width = 100;
  overlay.height = 50;
  overlay.offset_x = 20;
  overlay.offset_y = 30;
  overlay.hit_regions.push_back(region(Interaction::ListItem{}, 9, {1, 1, 10, 10}));

  auto u = build_accessibility_tree({main, overlay}, 0, "talvio-settings");
  ASSERT_FALSE(u.nodes.empty());
  EXPECT_EQ(u.nodes[0].first, kA11yRootId);
  const A11yNode& root = u.nodes[0].second;
  EXPECT_EQ(root.role, A11yRole::Window);
  EXPECT_EQ(root.label, "talvio-settings");
  EXPECT_EQ(root.bounds, (A11yBounds{0, 0, 400, 300}));
  std::uint64_t base = std::uint64_t{1} << 48;
  EXPECT_EQ(root.children, (std::vector<std::uint64_t>{
                               base | 5,                           // widget key's low 32 bits
                               base | (1ull << 32) | 0,            // first item
                               base | (1ull << 32) | 1,            // second item
                               base | (1ull << 40) | (3ull << 32)  // the overlay
                           }));

  const A11yNode* dialog = find(u, base | (1ull << 40) | (3ull << 32));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role, A11yRole::Dialog);
  // The dialog spans from its offset (20, 30) to the offset plus its size, (120, 80).
  EXPECT_EQ(dialog->bounds, (A11yBounds{20, 30, 120, 80}));
  EXPECT_EQ(dialog->children, (std::vector<std::uint64_t>{base | (1ull << 40) | 9}));
  const A11yNode* in_overlay = find(u, base | (1ull << 40) | 9);
  ASSERT_NE(in_overlay, nullptr);
  // An overlay region at {1, 1, 10, 10} is shifted by the overlay's offset to {21, 31, 31, 41}.
  EXPECT_EQ(in_overlay->bounds, (A11yBounds{21, 31, 31, 41}));

  const A11yNode* progress = find(u, base | (1ull << 32) | 1);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->role, A11yRole::ProgressIndicator);
  EXPECT_EQ(progress->numeric_value, 0.5);
  // The item's 0.5 is published on a scale whose maximum is 1.0.
  EXPECT_EQ(progress->max_numeric_value, 1.0);
  // No surface has a focused widget here, so focus falls back to the root.
  EXPECT_EQ(u.focus, kA11yRootId);
}

struct TextCase {
  const char* name;
  std::string text;
  bool secret;
  std::optional<std::uint64_t> caret;
  std::string published;
  std::vector<std::uint8_t> lengths;
  std::size_t caret_index;
};

// lengths are the UTF-8 byte count of each code point: a=1, é=2, €=3. A caret at byte 3 lands just
// after "é", which is code-point index 2. The end-of-text marker, or no caret at all, puts the
// caret after the last code point.
TEST(AccessibilityTree, TextFieldsPublishTheirTextRunAndCaret) {
  std::vector<TextCase> cases{
      {"caret at end-of-text marker", "aé€", false, kEndOfText, "aé€", {1, 2, 3}, 3},
      {"caret inside multibyte text", "aé€", false, 3, "aé€", {1, 2, 3}, 2},
      {"no caret", "ab", false, std::nullopt, "ab", {1, 1}, 2},
      {"password", "hunter2", true, 2, "", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The region's own "stale" text is overridden by edited_text for the same key.
    auto s = main_surface({region(Interaction::TextEdit{.text = "stale", .secret = c.secret}, 4)});
    s.edited_text[4] = c.text;
    if (c.caret) s.carets[4] = *c.caret;
    auto u = build_accessibility_tree({s}, 0, "app");
    std::uint64_t run_id = a11y_node_id(0, A11yNodeKind::TextRun, 4);
    const A11yNode* field = find(u, a11y_node_id(0, A11yNodeKind::Widget, 4));
    const A11yNode* run = find(u, run_id);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(field->value, c.published);
    EXPECT_EQ(run->value, c.published);
    EXPECT_EQ(run->role, A11yRole::TextRun);
    EXPECT_EQ(run->character_lengths, c.lengths);
    // The field has exactly one child, its text run, and the caret position refers to that run's
    // id.
    EXPECT_EQ(field->children, std::vector<std::uint64_t>{run_id});
    ASSERT_TRUE(field->text_selection);
    EXPECT_EQ(field->text_selection->first, (A11yTextPosition{run_id, c.caret_index}));
    EXPECT_EQ(field->text_selection->second, field->text_selection->first);
    if (c.secret) {
      EXPECT_EQ(field->label, "password");
    }
  }
}

// Focus goes to the focused widget of the surface named as holding keyboard focus, not to just any
// focused widget.
TEST(AccessibilityTree, FocusFollowsTheSurfaceHoldingKeyboardFocus) {
  auto main = main_surface({region(Interaction::None{}, 3)});
  main.focused = 3;
  A11ySurface overlay;
  overlay.index = 1;
  overlay.width = overlay.height = 10;
  overlay.hit_regions.push_back(region(Interaction::Press{}, 6));
  overlay.focused = 6;

  struct Case {
    std::uint8_t focused_surface;
    std::uint64_t focus;
  };
  for (auto c : {Case{0, a11y_node_id(0, A11yNodeKind::Widget, 3)},
                 Case{1, a11y_node_id(1, A11yNodeKind::Widget, 6)}}) {
    auto u = build_accessibility_tree({main, overlay}, c.focused_surface, "app");
    EXPECT_EQ(u.focus, c.focus);
  }
  // The focused widget on a surface without keyboard focus leaves the focus on the root.
  overlay.focused.reset();
  // The main surface still has widget 3 focused, yet focus lands on the root, because surface 1
  // holds the keyboard focus and has no focused widget.
  auto u = build_accessibility_tree({main, overlay}, 1, "app");
  EXPECT_EQ(u.focus, kA11yRootId);
  // A focused generic container still offers the focus action.
  EXPECT_EQ(find(u, a11y_node_id(0, A11yNodeKind::Widget, 3))->actions,
            std::vector<A11yAction>{A11yAction::Focus});
}

// The accessible name is preferred over the tooltip, and with neither the label stays empty.
TEST(AccessibilityTree, LabelsComeFromTheAccessibleNameThenTheTooltip) {
  auto a = region(Interaction::Press{}, 1);
  a.accessible_name = "Wi-Fi";
  a.tooltip = "tip";
  auto b = region(Interaction::Press{}, 2);
  b.tooltip = "tip";
  auto c = region(Interaction::Press{}, 3);
  auto u = build_accessibility_tree({main_surface({a, b, c})}, 0, "app");
  EXPECT_EQ(find(u, a11y_node_id(0, A11yNodeKind::Widget, 1))->label, "Wi-Fi");
  EXPECT_EQ(find(u, a11y_node_id(0, A11yNodeKind::Widget, 2))->label, "tip");
  EXPECT_EQ(find(u, a11y_node_id(0, A11yNodeKind::Widget, 3))->label, std::nullopt);
}

// Setting pressed to the region's key makes a Press toggled, which changes its role name. Clearing
// pressed turns it back into a push button.
TEST(AccessibilityTree, PressedTapIsPublishedAsToggleButton) {
  auto s = main_surface({region(Interaction::Press{}, 2)});
  s.pressed = 2;
  auto u = build_accessibility_tree({s}, 0, "app");
  const A11yNode* n = find(u, a11y_node_id(0, A11yNodeKind::Widget, 2));
  EXPECT_EQ(n->toggled, true);
  EXPECT_STREQ(atspi_role_name(*n), "toggle button");
  s.pressed.reset();
  u = build_accessibility_tree({s}, 0, "app");
  EXPECT_STREQ(atspi_role_name(*find(u, a11y_node_id(0, A11yNodeKind::Widget, 2))), "push button");
}

// An overlay counts only if it has positive width and height and overlaps the 400x300 surface.
// Touching an edge is not enough: x=400, y=300 and the rect ending exactly at 0 are all rejected,
// while the rect from -5 to 5 passes.
TEST(AccessibilityTree, OverlaysArePublishedOnlyWhenNonEmptyAndOverlapping) {
  struct Case {
    float x, y, w, h;
    bool visible;
  };
  for (auto c : {Case{10, 10, 50, 50, true}, Case{0, 0, 0, 0, false}, Case{10, 10, 0, 5, false},
                 Case{400, 0, 10, 10, false}, Case{-10, -10, 10, 10, false},
                 Case{-5, -5, 10, 10, true}, Case{0, 300, 10, 10, false}}) {
    EXPECT_EQ(a11y_overlay_visible(c.x, c.y, c.w, c.h, 400, 300), c.visible)
        << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  // The overlay index is the list position plus one, capped at 255 so it still fits the surface
  // field of an id.
  EXPECT_EQ(a11y_overlay_index(0), 1);
  EXPECT_EQ(a11y_overlay_index(253), 254);
  EXPECT_EQ(a11y_overlay_index(254), 255);
  EXPECT_EQ(a11y_overlay_index(1000), 255);
}

TEST(AccessibilityTree, NodeIdsDecodeBackToSurfaceKindAndKey) {
  // The key 0xabcdef12345 loses its bits above 32, so decoding returns 0xdef12345.
  auto id = a11y_node_id(255, A11yNodeKind::TextRun, 0xabcdef12345ull);
  EXPECT_EQ(id, (1ull << 48) | (255ull << 40) | (2ull << 32) | 0xdef12345ull);
  auto d = a11y_decode_id(id);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->surface_index, 255);
  EXPECT_EQ(d->kind, A11yNodeKind::TextRun);
  EXPECT_EQ(d->key, 0xdef12345ull);
  // The root id has no surface, kind or key, so it does not decode.
  EXPECT_FALSE(a11y_decode_id(kA11yRootId));
}

TEST(AccessibilityTree, InitialTreeIsOneWindowNode) {
  // Before any surface exists, the update is a single Window node with id 1, which is both the
  // root and the focus.
  auto u = initial_accessibility_tree();
  ASSERT_EQ(u.nodes.size(), 1u);
  EXPECT_EQ(u.nodes[0].first, 1u);
  EXPECT_EQ(u.nodes[0].second.role, A11yRole::Window);
  EXPECT_EQ(u.nodes[0].second.label, "fenra");
  EXPECT_EQ(u.root, 1u);
  EXPECT_EQ(u.focus, 1u);
}

}  // namespace
}  // namespace fenra

namespace fenra {
namespace {

// Positions are divided by the surface scale, and overlays then add their logical offset. At scale
// 2 the region (20, 40, 60, 80) gives left 10, top 20, right (20+60)/2=40 and bottom (40+80)/2=60.
// The overlay then adds (100, 50) to reach {110, 70, 140, 110}. The item (8, 8, 4, 2) becomes {4,
// 4, 6, 5} at scale 2, and {104, 54, 106, 55} on the overlay.
TEST(AccessibilityTree, BoundsAreLogicalPixelsOnEverySurface) {
  struct Case {
    const char* name;
    float scale;
    bool is_main;
    float offset_x, offset_y;
    A11yBounds widget, item;
  };
  // Regions and items come in buffer pixels: (20, 40, 60, 80) and (8, 8, 4, 2).
  std::vector<Case> cases{
      {"main at scale 1", 1, true, 0, 0, {20, 40, 80, 120}, {8, 8, 12, 10}},
      {"main at scale 2", 2, true, 0, 0, {10, 20, 40, 60}, {4, 4, 6, 5}},
      {"overlay at scale 2", 2, false, 100, 50, {110, 70, 140, 110}, {104, 54, 106, 55}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    A11ySurface main = main_surface({});
    // The main case copies main_surface's fields, while the overlay case starts from a default
    // surface.
    A11ySurface s = c.is_main ? main : A11ySurface{};
    s.width = s.height = 200;
    s.index = c.is_main ? 0 : 1;
    s.is_main = c.is_main;
    s.scale = c.scale;
    s.offset_x = c.offset_x;
    s.offset_y = c.offset_y;
    s.hit_regions = {region(Interaction::Press{}, 3, {20, 40, 60, 80})};
    s.items = {AccessibleNode{"x", AccessibleRole::Text, 0, {8, 8, 4, 2}}};
    std::vector<A11ySurface> list{s};
    // The main surface must come first so that the overlay, with index 1, is built beside it.
    if (!c.is_main) list.insert(list.begin(), main);
    auto u = build_accessibility_tree(list, 0, "app");
    const A11yNode* w = find(u, a11y_node_id(s.index, A11yNodeKind::Widget, 3));
    const A11yNode* i = find(u, a11y_node_id(s.index, A11yNodeKind::Item, 0));
    ASSERT_TRUE(w && i);
    EXPECT_EQ(w->bounds, c.widget);
    EXPECT_EQ(i->bounds, c.item);
  }
}

// Neither the edited text nor a caret at byte 8 reaches the tree. The value and the run are empty
// and the caret index is 0.
TEST(AccessibilityTree, PasswordFieldNeverPublishesItsContent) {
  A11ySurface s =
      main_surface({region(Interaction::TextEdit{.text = "hunter2", .secret = true}, 4)});
  s.edited_text[4] = "hunter22";
  s.carets[4] = 8;
  auto u = build_accessibility_tree({s}, 0, "app");
  const A11yNode* field = find(u, a11y_node_id(0, A11yNodeKind::Widget, 4));
  const A11yNode* run = find(u, a11y_node_id(0, A11yNodeKind::TextRun, 4));
  ASSERT_TRUE(field && run);
  EXPECT_EQ(field->label, "password");
  EXPECT_EQ(field->value, "");
  EXPECT_EQ(run->value, "");
  EXPECT_TRUE(run->character_lengths.empty());
  EXPECT_EQ(field->text_selection->first.character_index, 0u);
}

// The rows that are not drawn (10 and 13) come from hidden_regions and are placed in the list's
// order, around the drawn rows 11 and 12. Rows 10 and 13 are marked offscreen and keep their own
// bounds: the rect (0, 400, 400, 50) becomes {0, 400, 400, 450}.
TEST(AccessibilityTree, EveryRowOfAListIsPublishedInOrderWithTheHiddenOnesNotShowing) {
  // A list of four rows of which rows 11 and 12 are drawn; a button before it and after it.
  auto main = main_surface({region(Interaction::Press{}, 1), region(Interaction::ListItem{}, 11),
                            region(Interaction::ListItem{}, 12), region(Interaction::Press{}, 2)});
  main.hidden_regions = {region(Interaction::ListItem{}, 10, {0, -50, 400, 50}),
                         region(Interaction::ListItem{}, 13, {0, 400, 400, 50})};
  main.lists = {{10, 11, 12, 13}};
  main.scroll_axis = ScrollAxis::Vertical;
  auto u = build_accessibility_tree({main}, 0, "talvio-settings");
  auto id = [](std::uint64_t key) { return a11y_node_id(0, A11yNodeKind::Widget, key); };
  const A11yNode& root = u.nodes[0].second;
  EXPECT_EQ(root.children,
            (std::vector<std::uint64_t>{id(1), id(10), id(11), id(12), id(13), id(2)}));
  for (auto [key, offscreen] :
       {std::pair{10, true}, std::pair{11, false}, std::pair{12, false}, std::pair{13, true}}) {
    const A11yNode* row = find(u, id(key));
    ASSERT_NE(row, nullptr) << key;
    EXPECT_EQ(row->offscreen, offscreen) << key;
    EXPECT_EQ(row->role, A11yRole::ListItem);
  }
  EXPECT_EQ(find(u, id(13))->bounds, (A11yBounds{0, 400, 400, 450}));
  // The window scrolls along its list's axis.
  EXPECT_EQ(root.actions, (std::vector<A11yAction>{A::ScrollUp, A::ScrollDown}));

  // No row drawn at all: the list follows the drawn widgets.
  auto none_drawn = main_surface({region(Interaction::Press{}, 1)});
  none_drawn.hidden_regions = {region(Interaction::ListItem{}, 10),
                               region(Interaction::ListItem{}, 11)};
  none_drawn.lists = {{10, 11}};
  auto v = build_accessibility_tree({none_drawn}, 0, "talvio-settings");
  // With no row drawn, the whole list goes after the drawn widgets. No scroll_axis is set, so the
  // root has no actions.
  EXPECT_EQ(v.nodes[0].second.children, (std::vector<std::uint64_t>{id(1), id(10), id(11)}));
  EXPECT_TRUE(v.nodes[0].second.actions.empty());
}

// hidden_regions lists the slider before the button, yet the expected order puts the button above
// the view first and the slider below after the drawn controls. Items still follow all widgets.
// Item 0 is built as offscreen, and item 1 is shown.
TEST(AccessibilityTree, ControlsScrolledOutOfViewArePublishedInDrawingOrderNotShowing) {
  // A long page: a button above the view, a switch and an entry on screen, a slider and a
  // label below it.
  auto main = main_surface({region(Interaction::Switch{}, 4), region(Interaction::TextEdit{}, 6)});
  main.hidden_regions = {region(Interaction::Slider{}, 9, {0, 500, 400, 40}),
                         region(Interaction::Press{}, 2, {0, -80, 400, 40})};
  main.items = {AccessibleNode{"Below", AccessibleRole::Text, 0, {0, 560, 400, 20}, false, true},
                AccessibleNode{"Shown", AccessibleRole::Text, 0, {0, 60, 400, 20}}};
  auto u = build_accessibility_tree({main}, 0, "talvio-settings");
  auto id = [](std::uint64_t key) { return a11y_node_id(0, A11yNodeKind::Widget, key); };
  auto item = [](std::uint64_t n) { return a11y_node_id(0, A11yNodeKind::Item, n); };
  EXPECT_EQ(u.nodes[0].second.children,
            (std::vector<std::uint64_t>{id(2), id(4), id(6), id(9), item(0), item(1)}));
  for (auto [node, offscreen] :
       {std::pair{id(2), true}, std::pair{id(4), false}, std::pair{id(6), false},
        std::pair{id(9), true}, std::pair{item(0), true}, std::pair{item(1), false}}) {
    const A11yNode* n = find(u, node);
    ASSERT_NE(n, nullptr) << node;
    EXPECT_EQ(n->offscreen, offscreen) << node;
  }
  EXPECT_EQ(find(u, id(9))->role, A11yRole::Slider);
  EXPECT_EQ(find(u, id(9))->bounds, (A11yBounds{0, 500, 400, 540}));
}

}  // namespace
}  // namespace fenra
