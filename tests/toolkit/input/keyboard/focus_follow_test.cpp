// The keyboard focus stays on the widget the user chose while new trees number the widgets
// anew, and is cleared rather than handed to another widget when that one cannot be told.
#include "input/keyboard/focus_follow.h"

#include <gtest/gtest.h>

#include "input/keyboard/text_keys.h"
#include "input/text_input/text_input.h"
#include "key_rig.h"

namespace fenra {
namespace {

using Msgs = std::vector<std::string>;
using K = FocusFollow::Kind;

HitRegion row(std::uint64_t key, std::string name, std::optional<WidgetId> id = {}) {
  HitRegion r;
  r.interaction.kind = Interaction::ListItem{Message::of(name)};
  r.widget_index = key;
  r.accessible_name = std::move(name);
  r.id = std::move(id);
  r.focusable = true;
  return r;
}

HitRegion slider(std::uint64_t key, std::string name) {
  HitRegion r;
  r.interaction.kind = Interaction::Slider{};
  r.widget_index = key;
  r.accessible_name = std::move(name);
  r.focusable = true;
  return r;
}

TEST(FocusFollow, GoesWithItsWidgetOrIsClearedWhenItCannotBeTold) {
  struct Case {
    const char* name;
    FocusedWidget was;
    std::uint64_t focused;
    std::vector<HitRegion> drawn, hidden;
    FocusFollow want;
  };
  const FocusedWidget b = focused_widget_of(row(2, "B"), 4);
  const FocusedWidget volume = focused_widget_of(slider(1, "Volume: 50%"), 3);
  const FocusedWidget by_id = focused_widget_of(row(2, "Password", "wifi/password"), 4);
  const Case cases[] = {
      {"nothing changed",
       b,
       2,
       {row(1, "A"), row(2, "B"), row(3, "C"), row(4, "D")},
       {},
       {K::Keep}},
      {"rows came above it",
       b,
       2,
       {row(1, "A"), row(2, "Connect"), row(3, "Forget"), row(4, "B"), row(5, "C")},
       {},
       {K::Move, 4}},
      {"rows went above it", b, 4, {row(1, "A"), row(2, "B"), row(3, "C")}, {}, {K::Move, 2}},
      {"scrolled out of view", b, 2, {row(1, "A")}, {row(2, "B")}, {K::Keep}},
      {"moved out of view", b, 2, {row(1, "A"), row(2, "X")}, {row(3, "B")}, {K::Move, 3}},
      {"gone", b, 2, {row(1, "A"), row(2, "C"), row(3, "D")}, {}, {K::Clear}},
      {"two of that name",
       b,
       2,
       {row(1, "A"), row(2, "C"), row(3, "B"), row(4, "B")},
       {},
       {K::Clear}},
      {"its name follows its value",
       volume,
       1,
       {row(0, "Sound"), slider(1, "Volume: 30%"), row(2, "Mute")},
       {},
       {K::Keep}},
      {"another widget of its kind where it was",
       volume,
       1,
       {row(0, "Sound"), slider(1, "Microphone: 30%")},
       {},
       {K::Clear}},
      {"its id names it",
       by_id,
       2,
       {row(1, "A"), row(3, "Password", "wifi/password")},
       {},
       {K::Move, 3}},
      {"its id is gone", by_id, 2, {row(1, "A"), row(2, "Password")}, {}, {K::Clear}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(follow_focus(c.was, c.focused, c.drawn, c.hidden), c.want);
  }
}

// A list whose chosen row opens a panel of buttons under it: choosing another row closes the
// first panel above it and opens its own.
Element devices(std::optional<int> chosen) {
  Element::Column column;
  for (int i = 0; i < 5; ++i) {
    Element::ListItem item;
    item.title = "Device " + std::to_string(i);
    item.message = Message::of("choose " + std::to_string(i));
    column.children.emplace_back(std::move(item));
    if (chosen != i) continue;
    for (const char* action : {"Connect", "Forget"}) {
      Element::Button b;
      b.content = std::string(action);
      b.message = Message::of(std::string(action) + " " + std::to_string(i));
      column.children.emplace_back(std::move(b));
    }
  }
  return Element(std::move(column));
}

std::optional<std::uint64_t> key_of(const SurfaceState& s, const std::string& name) {
  for (const auto& r : s.hit_regions)
    if (r.accessible_name == name) return r.widget_index;
  return std::nullopt;
}

TEST(FocusFollow, TheSecondRowChosenKeepsTheFocusWhenThePanelsMove) {
  constexpr std::uint32_t kW = 400, kH = 600;
  test::KeyRig rig;
  auto frame = [&](const Element& view) {
    test::draw_frame(rig.main(), view, kW, kH);
    keep_focus_on_its_widget(rig.app.input_context, SurfaceId::main());
  };
  frame(devices(std::nullopt));
  // The first device is chosen (a press focuses what it lands on), and its panel opens.
  move_keyboard_focus(rig.app.input_context, SurfaceId::main(), key_of(rig.main(), "Device 1"));
  frame(devices(1));
  EXPECT_EQ(rig.main().text_edit.focused, key_of(rig.main(), "Device 1"));
  // Then the third: the first panel closes above it, its own opens.
  move_keyboard_focus(rig.app.input_context, SurfaceId::main(), key_of(rig.main(), "Device 3"));
  frame(devices(3));
  EXPECT_EQ(rig.main().text_edit.focused, key_of(rig.main(), "Device 3"));
  handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF0D));
  EXPECT_EQ(rig.take_messages(), Msgs{"choose 3"});
  // The list is emptied: nothing is left to hold the focus, and nothing else takes it.
  frame(Element(Element::Column{}));
  EXPECT_EQ(rig.main().text_edit.focused, std::nullopt);
  handle_text_key(rig.app.input_context, SurfaceId::main(), test::key(0xFF0D));
  EXPECT_TRUE(rig.take_messages().empty());
}

}  // namespace
}  // namespace fenra
