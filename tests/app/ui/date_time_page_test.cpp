/*
 * Checks the date and time page in its automatic and manual forms. The clock rows always show
 * date_text, time_text and time_zone, which the fixture fills in before each test. Turning NTP off
 * adds an editor after a "Set manually" caption. The editor helper collects the widgets after that
 * caption so that tests can count and inspect them. date_time_page also takes an optional today
 * date, which marks the current day in the open calendar.
 */
#include "ui/date_time_page.h"

#include "page_shape.h"
#include "ui/view.h"

namespace talvio::test {
namespace {

using fenra::Element;

class DateTimePage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    state.date_text = "2025-03-07";
    state.time_text = "09:05:00";
    state.time_zone = "Europe/Helsinki";
  }
  // The editor's widgets: those after the "Set manually" caption, up to the page's closing
  // spacer.
  static std::vector<const Element*> editor(const Element& root) {
    const auto& children = page_column_of(root).children;
    std::vector<const Element*> out;
    bool after_caption = false;
    // Stops one child short of the end so the closing spacer is never collected. A page without
    // the caption yields an empty list.
    for (std::size_t i = 0; i + 1 < children.size(); ++i) {
      if (after_caption) out.push_back(&children[i]);
      const auto* t = children[i].as<Element::Text>();
      // The flag is updated after the push, so the caption itself is left out and collection
      // starts with the next child.
      after_caption = after_caption || (t && t->text == "Set manually");
    }
    return out;
  }
};

TEST_F(DateTimePage, AutomaticTimeShowsTheClockRowsOnly) {
  state.ntp_enabled = true;
  // The picker-open and failure flags are set so the test can show that automatic time hides the
  // editor despite them.
  state.date_picker_open = true;
  state.datetime_set_failed = true;
  const auto root = date_time_page(state, {2025, 3, 7});
  EXPECT_EQ(shape(root), "column choices divider row row row spacer");
  EXPECT_EQ(page_column_of(root).spacing, fenra::Length::px(8));
  EXPECT_EQ(tree::item(root, "Date")->detail, "2025-03-07");
  EXPECT_EQ(tree::item(root, "Time")->detail, "09:05:00");
  EXPECT_EQ(tree::item(root, "Time zone")->detail, "Europe/Helsinki");
  // In automatic mode the Date row sends no message, so it cannot open the picker.
  EXPECT_FALSE(msg_of(tree::item(root, "Date")->message));
  const auto* ntp = tree::first<Element::Switch>(root);
  EXPECT_TRUE(ntp->on);
  EXPECT_EQ(msg_of(ntp->message), Msg(Msg::ToggleNtp{}));
  EXPECT_TRUE(tree::has_text(root, "Automatic date & time (NTP)"));
  EXPECT_FALSE(tree::has_text(root, "Set manually"));
  EXPECT_TRUE(tree::all<Element::TextField>(root).empty());
}

TEST_F(DateTimePage, ManualEditorWithCalendarFailureAndApply) {
  state.ntp_enabled = false;
  state.edit_date = {2025, 3, 7};
  state.calendar_year = 2025;
  state.calendar_month = 4;
  state.edit_time = {14, 30, 15};
  state.date_picker_open = true;
  state.datetime_set_failed = true;
  // Today is 2 April and calendar_month is 4, while the edited date is in March: the calendar
  // shows the month it is set to, not the edited one.
  const auto root = date_time_page(state, {2025, 4, 2});
  // The clock rows, then the editor: date row, calendar, time picker, notice, Apply.
  EXPECT_EQ(shape(root),
            "column choices divider row row row divider text row other other text button spacer");
  const auto ed = editor(root);
  // The five editor children are the date row, calendar, time picker, failure notice and Apply.
  // With the calendar closed and no failure, the count drops to three.
  ASSERT_EQ(ed.size(), 5u);
  const auto* date_row = ed[0]->as<Element::ListItem>();
  EXPECT_EQ(date_row->detail, "2025-03-07");
  EXPECT_EQ(msg_of(date_row->message), Msg(Msg::ToggleDatePicker{}));
  EXPECT_TRUE(tree::has_text(root, "April 2025"));
  EXPECT_TRUE(tree::has_text(root, "Could not set the date and time"));
  const auto* apply = tree::button(root, "Apply");
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(msg_of(apply->message), Msg(Msg::ApplyDateTime{}));
  EXPECT_EQ(apply->style, fenra::ButtonStyle::Primary);
  const auto fields = tree::all<Element::TextField>(root);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]->text, "14");
  // Typing "45" in the minute field keeps the edited hour and second, so 14:30:15 becomes
  // 14:45:15.
  EXPECT_EQ(msg_of((*fields[1]->on_change)("45")), Msg(Msg::SetTime{14, 45, 15}));
  // Today (2 April) is marked in the shown month.
  bool today_marked = false;
  for (const auto* area : tree::all<Element::GestureArea>(root)) {
    // Today's cell is found by the SetDate message it sends, and it must have the surface_alt
    // background.
    if (msg_of(area->message) == Msg(Msg::SetDate{2025, 4, 2})) {
      today_marked = area->child->as<Element::Container>()->background ==
                     fenra::Paint::solid(fenra::active_palette().surface_alt);
    }
  }
  EXPECT_TRUE(today_marked);
}

TEST_F(DateTimePage, ClosedCalendarAndNoFailureLeaveThreeEditorChildren) {
  state.ntp_enabled = false;
  const auto root = date_time_page(state);
  EXPECT_EQ(editor(root).size(), 3u);
  EXPECT_TRUE(tree::all<Element::GestureArea>(root).empty());
}

TEST_F(DateTimePage, EditorDateIsPadded) {
  // Years are padded to four digits but never cut short: 987 becomes "0987" and 12025 keeps all
  // five digits.
  const std::pair<EditDate, const char*> cases[] = {
      {{987, 3, 7}, "0987-03-07"}, {{12025, 3, 7}, "12025-03-07"}, {{2025, 12, 31}, "2025-12-31"}};
  for (const auto& [d, text] : cases) EXPECT_EQ(edit_date_text(d), text);
}

TEST_F(DateTimePage, EmptyZoneAndTheViewShowsIt) {
  state.time_zone.clear();
  state.page = Page::DateTime;
  const auto root = view(state);
  EXPECT_EQ(tree::item(root, "Time zone")->detail, "");
  // Through view, the DateTime page shows the same texts as a direct call to date_time_page.
  EXPECT_EQ(tree::texts(root), tree::texts(date_time_page(state)));
}

}  // namespace
}  // namespace talvio::test
