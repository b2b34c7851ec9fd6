/*
 * Tests the date and time pickers: the calendar arithmetic helpers, the 42-cell day grid, and the
 * messages sent by the month arrows, day cells and time controls. It also covers how the dates
 * passed in are marked and what screen readers hear in several locales. The Pickers fixture finds
 * the calendar's header, weekday grid and day grid by fixed child positions inside the card, so a
 * change to date_picker's layout moves those indices. RaisedCalendar draws the whole view in the
 * default theme with a raised text scale. From the recorded draw output it checks that the month
 * title fits between the arrows and that each grid uses one text size.
 */
#include "ui/pickers.h"

#include <fmt/format.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "canvas/text_scale.h"
#include "fenra/time_entry.h"
#include "support/ink_record.h"
#include "page_fixture.h"
#include "support/temp_env.h"
#include "theme/active.h"
#include "ui/view.h"

namespace talvio::test {
namespace {

using fenra::Element;

class Pickers : public PageTest {
 protected:
  // The calendar's parts: header row, weekday grid and day grid.
  struct Calendar {
    const Element::Row* header;
    const Element::WrapGrid* weekdays;
    const Element::WrapGrid* days;
  };
  // Relies on the card being a Container whose child Column holds the header at index 0, the
  // weekday grid at 2 and the day grid at 4; indices 1 and 3 are passed over.
  static Calendar parts(const Element& root) {
    const auto& card = *root.as<Element::Container>();
    const auto& column = *card.child->as<Element::Column>();
    return {column.children.at(0).as<Element::Container>()->child->as<Element::Row>(),
            column.children.at(2).as<Element::WrapGrid>(),
            column.children.at(4).as<Element::WrapGrid>()};
  }
  // Day numbers of the grid, 0 for a blank cell.
  static std::vector<int> day_numbers(const Element::WrapGrid& grid) {
    std::vector<int> out;
    for (const auto& cell : grid.children) {
      // Blank cells carry no GestureArea and are recorded as 0, so the result lines up index for
      // index with the grid's children.
      const auto* press = cell.as<Element::GestureArea>();
      if (!press) {
        out.push_back(0);
        continue;
      }
      const auto& box = *press->child->as<Element::Container>();
      // The day's number is read back from the cell's text, so a cell whose text is not a number
      // makes std::stoi throw.
      out.push_back(std::stoi(box.child->as<Element::Text>()->text));
    }
    return out;
  }
};

TEST_F(Pickers, CalendarArithmetic) {
  struct Case {
    std::int32_t year;
    std::uint8_t month;
    std::uint8_t days;
    std::uint8_t first;  // 0 Sunday
  };
  // first counts from 0 for Sunday; 1 February 2024 is a Thursday, giving 4. The February rows
  // cover the leap-year rules: 2000 has 29 days, 1900 has 28. Years 1 and -1 show that small and
  // negative years are accepted.
  const Case cases[] = {
      {2024, 2, 29, 4}, {2000, 2, 29, 2}, {2023, 2, 28, 3}, {1900, 2, 28, 4},
      {2025, 3, 31, 6}, {2025, 9, 30, 1}, {1, 1, 31, 1},    {-1, 3, 31, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(days_in_month(c.year, c.month), c.days) << c.year << "-" << int(c.month);
    EXPECT_EQ(first_weekday_of_month(c.year, c.month), c.first) << c.year << "-" << int(c.month);
  }
  using YM = std::pair<std::int32_t, std::uint8_t>;
  EXPECT_EQ(previous_month(2025, 1), YM(2024, 12));
  EXPECT_EQ(next_month(2025, 12), YM(2026, 1));
  // January of year 0 steps back to December of year -1, so years are treated as plain integers
  // with a year zero.
  EXPECT_EQ(previous_month(0, 1), YM(-1, 12));
  EXPECT_EQ(next_month(2025, 6), YM(2025, 7));
}

TEST_F(Pickers, DayGridHasFortyTwoCellsAfterTheLeadingBlanks) {
  struct Case {
    std::int32_t year;
    std::uint8_t month;
    int blanks;
    int days;
  };
  // Monday first: September 2025 starts on a Monday, March 2025 on a Saturday, June 2025
  // (30 days) on a Sunday.
  const Case cases[] = {{2025, 9, 0, 30}, {2025, 3, 5, 31}, {2025, 6, 6, 30}};
  for (const auto& c : cases) {
    // With 1 as the fourth argument, the grid starts on Monday, as the weekday row test below
    // confirms.
    const auto root = date_picker({2000, 1, 1}, {c.year, c.month}, std::nullopt, 1, date_callback(),
                                  calendar_month_callback());
    const auto numbers = day_numbers(*parts(root).days);
    ASSERT_EQ(numbers.size(), 42u);
    std::vector<int> expected(42, 0);
    // Worked example: March 2025 has 5 blanks, so day 1 lands at index 5 and day 31 at index 35,
    // leaving six trailing zeros up to 42.
    for (int d = 1; d <= c.days; ++d) expected[c.blanks + d - 1] = d;
    EXPECT_EQ(numbers, expected) << c.year << "-" << int(c.month);
  }
}

TEST_F(Pickers, CalendarMessagesMarksAndTitle) {
  const auto root = date_picker({2025, 3, 7}, {2025, 3}, EditDate{2025, 3, 9}, 1, date_callback(),
                                calendar_month_callback());
  const auto cal = parts(root);
  EXPECT_TRUE(tree::has_text(root, "March 2025"));
  // Weekday row from Monday.
  std::vector<std::string> weekdays;
  for (const auto& cell : cal.weekdays->children)
    weekdays.push_back(cell.as<Element::Container>()->child->as<Element::Text>()->text);
  EXPECT_EQ(weekdays, (std::vector<std::string>{"M", "T", "W", "T", "F", "S", "S"}));

  const auto buttons = tree::all<Element::Button>(root);
  ASSERT_EQ(buttons.size(), 2u);
  // The arrows do not move the calendar themselves; they send ShowCalendarMonth for the
  // neighbouring month, here February and April.
  EXPECT_EQ(msg_of(buttons[0]->message), Msg(Msg::ShowCalendarMonth{2025, 2}));
  EXPECT_EQ(msg_of(buttons[1]->message), Msg(Msg::ShowCalendarMonth{2025, 4}));

  const auto palette = fenra::active_palette();
  const auto cell = [&](int day) {
    // March 2025 has five leading blanks, so day d sits at index 5 + d - 1.
    return cal.days->children.at(5 + day - 1).as<Element::GestureArea>();
  };
  EXPECT_EQ(msg_of(cell(7)->message), Msg(Msg::SetDate{2025, 3, 7}));
  const auto& selected = *cell(7)->child->as<Element::Container>();
  // The date given first is filled with the accent colour and its number drawn in the surface
  // colour. The EditDate given third gets surface_alt, and any other day has no background at all.
  EXPECT_EQ(selected.background, fenra::Paint::solid(palette.accent));
  EXPECT_EQ(selected.child->as<Element::Text>()->color, palette.surface);
  EXPECT_EQ(cell(9)->child->as<Element::Container>()->background,
            fenra::Paint::solid(palette.surface_alt));
  EXPECT_FALSE(cell(10)->child->as<Element::Container>()->background);
}

// The arrows and days draw a glyph or a number; a screen reader hears what they do and the
// full date, in the user's language.
TEST_F(Pickers, CalendarArrowsAndDaysAreNamedInTheUsersLanguage) {
  struct Case {
    const char* locale;
    const char* day;
    const char* previous;
  };
  // Each locale pins the full date label for a day and the previous arrow's label. The next arrow
  // is compared against tr() instead, so only one arrow string per locale is written out here.
  const Case cases[] = {
      {"en", "13 December 2026", "Previous month"},
      {"de", "13. Dezember 2026", "Vorheriger Monat"},
      {"es", "13 de diciembre de 2026", "Mes anterior"},
      {"ru", "13 декабря 2026 г.", "Предыдущий месяц"},
      {"ja", "2026年12月13日", "前の月"},
      {"ko", "2026년 12월 13일", "이전 달"},
  };
  for (const auto& c : cases) {
    fenra::set_current_locale(c.locale);
    const auto root = date_picker({2026, 12, 1}, {2026, 12}, std::nullopt, 1, date_callback(),
                                  calendar_month_callback());
    const auto buttons = tree::all<Element::Button>(root);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->label, std::optional<std::string>(c.previous)) << c.locale;
    EXPECT_EQ(buttons[1]->label, std::optional<std::string>(tr("datetime.next_month")));
    // 1 December 2026 is a Tuesday: one blank before it with Monday first.
    const auto& thirteenth = *parts(root).days->children.at(13).as<Element::GestureArea>();
    EXPECT_EQ(msg_of(thirteenth.message), Msg(Msg::SetDate{2026, 12, 13}));
    EXPECT_EQ(thirteenth.label, std::optional<std::string>(c.day)) << c.locale;
  }
}

TEST_F(Pickers, ShownMonthOutsideTheYearIsClamped) {
  struct Case {
    std::uint8_t month;
    const char* title;
    Msg previous, next;
  };
  // Out-of-range months clamp to January or December. The arrows then step from the clamped month,
  // so month 13 shows December 2025 and points to November 2025 and January 2026.
  const Case cases[] = {
      {0, "January 2025", Msg::ShowCalendarMonth{2024, 12}, Msg::ShowCalendarMonth{2025, 2}},
      {13, "December 2025", Msg::ShowCalendarMonth{2025, 11}, Msg::ShowCalendarMonth{2026, 1}},
  };
  for (const auto& c : cases) {
    const auto root = date_picker({2025, 1, 1}, {2025, c.month}, std::nullopt, 1, date_callback(),
                                  calendar_month_callback());
    EXPECT_TRUE(tree::has_text(root, c.title)) << c.title;
    const auto buttons = tree::all<Element::Button>(root);
    EXPECT_EQ(msg_of(buttons[0]->message), c.previous);
    EXPECT_EQ(msg_of(buttons[1]->message), c.next);
  }
  // Selected equal to today is drawn as selected.
  const auto root = date_picker({2025, 1, 1}, {2025, 1}, EditDate{2025, 1, 1}, 1, date_callback(),
                                calendar_month_callback());
  // 1 January 2025 is a Wednesday, which gives two blanks with Monday first, so day 1 is at index
  // 2.
  const auto& first = *parts(root).days->children.at(2).as<Element::GestureArea>();
  EXPECT_EQ(first.child->as<Element::Container>()->background,
            fenra::Paint::solid(fenra::active_palette().accent));
}

TEST_F(Pickers, TimePickerFieldsAndButtons) {
  const auto root = time_picker({7, 5, 40}, time_callback());
  const auto fields = tree::all<Element::TextField>(root);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]->text, "07");
  EXPECT_EQ(fields[1]->text, "05");
  EXPECT_TRUE(tree::has_text(root, ":"));
  struct Typed {
    int field;
    const char* text;
    Msg sent;
  };
  // Typed text is read by its digits only, so "1a2" gives 12. Values clamp to the field's range,
  // so 99 hours gives 23 and 75 minutes gives 59. Text with no digits leaves the field as it was.
  // Seconds are kept as 40 throughout.
  const Typed typed[] = {{0, "7", Msg::SetTime{7, 5, 40}},    {0, "99", Msg::SetTime{23, 5, 40}},
                         {0, "1a2", Msg::SetTime{12, 5, 40}}, {0, "ab", Msg::SetTime{7, 5, 40}},
                         {1, "75", Msg::SetTime{7, 59, 40}},  {1, "", Msg::SetTime{7, 5, 40}}};
  for (const auto& t : typed) {
    // Calls the field's on_change directly with the typed text to get the message a change would
    // send.
    EXPECT_EQ(msg_of((*fields[t.field]->on_change)(t.text)), t.sent) << t.text;
  }
  const auto buttons = tree::all<Element::Button>(root);
  ASSERT_EQ(buttons.size(), 4u);  // hour up, hour down, minute up, minute down
  EXPECT_EQ(msg_of(buttons[0]->message), Msg(Msg::SetTime{8, 5, 40}));
  EXPECT_EQ(msg_of(buttons[1]->message), Msg(Msg::SetTime{6, 5, 40}));
  EXPECT_EQ(msg_of(buttons[2]->message), Msg(Msg::SetTime{7, 6, 40}));
  EXPECT_EQ(msg_of(buttons[3]->message), Msg(Msg::SetTime{7, 4, 40}));
}

// The calendar as the Date & Time page draws it on phones with the text scale raised, in the
// default theme: the title shows the month and year whole in the room between the arrows, the
// day numbers share one size, and so do the weekday initials.
class RaisedCalendar : public DefaultThemePageTest {
 protected:
  // The Date & Time page with its calendar open on December 2026.
  static void show_december(State& s) {
    // Mirrors show_page: NTP is off and the picker is open so the calendar shows, on December 2026
    // with 9 December as the edited date.
    s.page = Page::DateTime;
    s.ntp_enabled = false;
    s.date_picker_open = true;
    s.edit_date = {2026, 12, 9};
    s.calendar_year = 2026;
    s.calendar_month = 12;
  }

  // The Text elements under each element of the tree that is a grid, in tree order.
  static std::vector<std::set<const Element*>> texts_of_grids(const Element& root) {
    std::vector<std::set<const Element*>> out;
    // tree::walk visits each grid along with everything under it. Each grid gets its own set of
    // Text elements, which is later matched against the owner of each recorded text.
    for (const Element* e : tree::walk(root)) {
      if (!e->as<Element::WrapGrid>()) continue;
      auto& texts = out.emplace_back();
      for (const Element* t : tree::walk(*e))
        if (t->as<Element::Text>()) texts.insert(t);
    }
    return out;
  }
};

TEST_F(RaisedCalendar, ShowsItsTitleWholeBetweenTheArrowsAndItsCellsAtOneSize) {
  show_december(state);
  // Eight draws in all: two locales by two text scales by two widths. The scale is set on every
  // pass, and DefaultThemePageTest puts it back to 1 afterwards.
  for (const char* locale : {"en", "de"}) {
    for (const float text_scale : {2.5f, 3.0f}) {
      for (const std::uint32_t width : {360u, 412u}) {
        fenra::set_current_locale(locale);
        fenra::set_text_scale(text_scale);
        const std::string where =
            fmt::format("{} at {} px, text scale {}: ", locale, width, text_scale);
        // The title is built with month_label so it matches the current locale's month name.
        const std::string title = fenra::month_label(12) + " 2026";
        const Element root = view(state);
        // rec.placed holds each drawn element with its rect; each entry of rec.texts points to its
        // element through an owner index into placed.
        const auto rec = draw_recorded(root, width, 915);

        std::optional<fenra::Rect> previous, next;
        for (const auto& p : rec.placed)
          if (const auto* b = p.element->as<Element::Button>()) {
            if (b->label == tr("datetime.previous_month")) previous = p.rect;
            if (b->label == tr("datetime.next_month")) next = p.rect;
          }
        ASSERT_TRUE(previous && next) << where << "no month arrows drawn";
        std::vector<const DrawnText*> titles;
        for (const auto& t : rec.texts) {
          const auto* shown = rec.placed[t.owner].element->as<Element::Text>();
          if (shown && shown->text == title) titles.push_back(&t);
        }
        ASSERT_EQ(titles.size(), 1u) << where << "the title is not drawn once";
        const DrawnText& drawn = *titles.front();
        EXPECT_EQ(drawn.text, title) << where;
        ASSERT_TRUE(drawn.whole_ink) << where << "the title has no ink";
        const fenra::Rect ink = *drawn.whole_ink;
        // The title's ink must fit in the gap: its left edge at or right of the previous arrow's
        // right edge, and its right edge at or left of the next arrow's left edge.
        EXPECT_GE(ink.x, previous->x + previous->width)
            << where << "\"" << drawn.text << "\" runs under the previous arrow";
        EXPECT_LE(ink.x + ink.width, next->x)
            << where << "\"" << drawn.text << "\" runs under the next arrow";

        const auto grids = texts_of_grids(root);
        // Exactly two grids are expected: the weekday initials and the day numbers.
        ASSERT_EQ(grids.size(), 2u) << where << "no weekday and day grids";
        for (const auto& grid : grids) {
          std::string sizes;
          std::set<float> distinct;
          for (const auto& t : rec.texts)
            if (grid.count(rec.placed[t.owner].element)) {
              sizes += fmt::format(" \"{}\" {:.1f}", t.text, t.size);
              distinct.insert(t.size);
            }
          // Collecting sizes into a set leaves one entry when every cell shares a size; the sizes
          // string lists each cell's size for the failure message.
          EXPECT_EQ(distinct.size(), 1u) << where << "the cells of a grid are drawn at" << sizes;
        }
      }
    }
  }
}

TEST_F(Pickers, TimeButtonsWrapAroundMidnight) {
  struct Case {
    EditTime time;
    std::size_t button;
    Msg sent;
  };
  // Hour up from 23 wraps to 0. Minute up from 10:59 carries into the hour, giving 11:00, and
  // minute down from 0:00 borrows, giving 23:59. Seconds never change.
  const Case cases[] = {{{23, 15, 40}, 0, Msg::SetTime{0, 15, 40}},
                        {{10, 59, 5}, 2, Msg::SetTime{11, 0, 5}},
                        {{0, 0, 10}, 3, Msg::SetTime{23, 59, 10}}};
  for (const auto& c : cases) {
    const auto root = time_picker(c.time, time_callback());
    EXPECT_EQ(msg_of(tree::all<Element::Button>(root).at(c.button)->message), c.sent);
  }
}

}  // namespace
}  // namespace talvio::test
