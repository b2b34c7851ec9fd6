/*
 * Draws the date editor's month calendar and the time editor's hour and minute spinners, and
 * supplies the calendar arithmetic they rest on. date_picker takes the shown month's neighbours
 * from previous_month and next_month, its grid offset from first_weekday_of_month and its day
 * count from days_in_month. Every arrow and day cell gets its message from the caller's callbacks
 * while the element is built. time_picker sends every field edit and spinner step through one
 * change callback, so nothing is kept between draws.
 */
#include "ui/pickers.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "fenra/theme.h"
#include "fenra/time_entry.h"
#include "i18n.h"
#include "ui/page_icon_names.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

using fenra::Length;

// Rounds the quotient toward negative infinity where C++ division truncates toward zero. So
// floor_div(-1, 12) is -1, not 0, and years before 0 still split correctly; b must not be 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Splits a count of months since year 0, numbered from 0, into a year and a 1-based month. u =
// 24299 gives y = 2024 and month 24299 − 24288 + 1 = 12.
std::pair<std::int32_t, std::uint8_t> split_months(std::int64_t u) {
  const auto y = floor_div(u, 12);
  return {static_cast<std::int32_t>(y), static_cast<std::uint8_t>(u - 12 * y + 1)};
}

// A length of n px when the viewport's smaller side is 412 px, growing with it and kept between
// 0.7 n and 1.5 n. responsive(16) stays within 11.2 to 24 px.
Length responsive(float n) {
  return Length::percent_min(n / 412.0f * 100.0f).clamped(0.7f * n, 1.5f * n);
}

void pad(Element::Container& c, float vertical, float horizontal) {
  c.padding_top = c.padding_bottom = Length::px(vertical);
  c.padding_left = c.padding_right = Length::px(horizontal);
}

// With the text scale raised, a cell's text is drawn smaller where it does not fit: the texts of
// one grid share the size at which the widest fits, so that "9" is no larger than "20".
Element::WrapGrid seven_columns() {
  Element::WrapGrid g;
  g.columns = 7;
  g.column_gap = g.row_gap = Length::px(4);
  g.padding = Length::px(0);
  g.one_text_size = true;
  return g;
}

Element::Text centred_text(std::string s, float size, fenra::Color colour) {
  Element::Text t;
  t.text = std::move(s);
  t.size = Length::px(size);
  t.color = colour;
  t.align = fenra::TextAlign::Center;
  return t;
}

fenra::TimeOfDay to_time_of_day(EditTime t) {
  return fenra::TimeOfDay{t.hour, t.minute, t.second};
}

}  // namespace

std::string spoken_date(EditDate date) {
  // The month as it stands inside a date, which some languages inflect ("13 декабря").
  static constexpr std::array<const char*, 12> kMonthKeys = {
      "datetime.month_january", "datetime.month_february", "datetime.month_march",
      "datetime.month_april",   "datetime.month_may",      "datetime.month_june",
      "datetime.month_july",    "datetime.month_august",   "datetime.month_september",
      "datetime.month_october", "datetime.month_november", "datetime.month_december"};
  // Clamping keeps the key table's index in range: a month of 0 reads as January.
  const auto month = std::clamp<std::uint8_t>(date.month, 1, 12);
  const auto day = std::to_string(date.day);
  const auto year = std::to_string(date.year);
  const auto month_name = tr(kMonthKeys[month - 1]);
  return tr("datetime.spoken_date", {{"day", day}, {"month", month_name}, {"year", year}});
}

std::uint8_t days_in_month(std::int32_t year, std::uint8_t month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2: {
      // Gregorian leap rule: 2024 is a leap year, 1900 is not, and 2000 is.
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      return leap ? 29 : 28;
    }
    default:
      return 31;
  }
}

std::uint8_t first_weekday_of_month(std::int32_t year, std::uint8_t month) {
  // Zeller's congruence for day 1; January and February are months 13 and 14 of the year before.
  std::int64_t m = month, y = year;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  // k is the year of the century and j the century, both taken with floor_div so that negative
  // years still give k in 0..99.
  const auto k = y - 100 * floor_div(y, 100);
  const auto j = floor_div(y, 100);
  const auto h = (1 + floor_div(13 * (m + 1), 5) + k + floor_div(k, 4) + floor_div(j, 4) + 5 * j);
  const auto zeller = ((h % 7) + 7) % 7;  // 0 Saturday
  // Moves Zeller's 0-Saturday numbering to 0-Sunday: Saturday 0 becomes 6, and Sunday 1 becomes 0.
  return static_cast<std::uint8_t>((zeller + 6) % 7);
}

std::pair<std::int32_t, std::uint8_t> previous_month(std::int32_t year, std::uint8_t month) {
  // year × 12 + month − 1 counts months from year 0, and one less than that is the previous month.
  // January 2025 gives 24299, which splits into December 2024.
  return split_months(static_cast<std::int64_t>(year) * 12 + month - 2);
}

std::pair<std::int32_t, std::uint8_t> next_month(std::int32_t year, std::uint8_t month) {
  // year × 12 + month is the count for the following month: December 2024 gives 24300, which
  // splits into January 2025.
  return split_months(static_cast<std::int64_t>(year) * 12 + month);
}

fenra::Element date_picker(EditDate selected, std::pair<std::int32_t, std::uint8_t> shown,
                           std::optional<EditDate> today, std::uint8_t first_weekday,
                           const DateCallback& on_select, const MonthCallback& on_month) {
  const auto palette = fenra::active_palette();
  const std::int32_t y = shown.first;
  const std::uint8_t m = std::clamp<std::uint8_t>(shown.second, 1, 12);

  const auto [py, pm] = previous_month(y, m);
  const auto [ny, nm] = next_month(y, m);
  // The arrows draw only an icon or a glyph; the days only their number.
  auto prev = fenra::icon_or_glyph_button(icon::kPreviousMonth, "\u2039");
  // Both arrows' messages are made now, for the months on either side of the one shown, so
  // pressing an arrow needs no state in the picker.
  prev.message = (*on_month)(py, pm);
  prev.label = tr("datetime.previous_month");
  auto next = fenra::icon_or_glyph_button(icon::kNextMonth, "\u203a");
  next.message = (*on_month)(ny, nm);
  next.label = tr("datetime.next_month");
  // The title takes the room between the arrows and shows the month and year whole there: with
  // the text scale raised it is drawn as large as that room allows. That room ends where an
  // arrow's drawing ends, so that hovering, pressing or focusing an arrow never covers it.
  Element::Expanded title;
  title.child = Element(
      centred_text(fmt::format("{} {}", fenra::month_label(m), y), 16, palette.text_primary));
  Element::Row nav;
  nav.spacing = Length::px(fenra::kIconButtonReach);
  nav.padding = Length::px(0);
  nav.children.emplace_back(std::move(prev));
  nav.children.emplace_back(std::move(title));
  nav.children.emplace_back(std::move(next));
  Element::Container header;
  pad(header, 8, 0);
  header.child = Element(std::move(nav));

  auto weekdays = seven_columns();
  for (int i = 0; i < 7; ++i) {
    Element::Container c;
    pad(c, 4, 0);
    c.child = Element(
        centred_text(fenra::weekday_short_label(static_cast<std::uint8_t>((i + first_weekday) % 7)),
                     12, palette.text_secondary));
    weekdays.children.emplace_back(std::move(c));
  }

  const int days = days_in_month(y, m);
  // The number of blank cells before day 1 is the first's weekday counted from first_weekday, kept
  // in 0..6 by the double modulo. With the first on a Wednesday (3) and weeks starting Monday (1),
  // two blanks come first.
  const int offset = ((first_weekday_of_month(y, m) - first_weekday) % 7 + 7) % 7;
  auto grid = seven_columns();
  // 42 cells make six weeks, which is room for 31 days after the largest offset of 6. The grid
  // therefore keeps one height from month to month.
  for (int i = 0; i < 42; ++i) {
    const int d = i - offset + 1;
    Element::Container c;
    // Cells outside the month are unpadded spacers with no gesture area, so they hold their column
    // without being pressable.
    if (d < 1 || d > days) {
      pad(c, 0, 0);
      c.child = Element(flexible_spacer());
      grid.children.emplace_back(std::move(c));
      continue;
    }
    const EditDate date{y, m, static_cast<std::uint8_t>(d)};
    const bool is_selected = date == selected;
    // Today is highlighted only when it is not also the selected day. Otherwise the later
    // surface_alt background would replace the selection's accent.
    const bool is_today = !is_selected && today && *today == date;
    // No side padding: the number is centred, and at a raised text scale two digits need the
    // whole width of a phone's cell.
    pad(c, 8, 0);
    c.radii = fenra::CornerRadii::all(18);
    if (is_selected) c.background = fenra::Paint::solid(palette.accent);
    if (is_today) c.background = fenra::Paint::solid(palette.surface_alt);
    c.child = Element(
        centred_text(std::to_string(d), 14, is_selected ? palette.surface : palette.text_primary));
    Element::GestureArea press;
    press.message = (*on_select)(date.year, date.month, date.day);
    press.label = spoken_date(date);
    press.child = Element(std::move(c));
    grid.children.emplace_back(std::move(press));
  }

  Element::Column column;
  column.spacing = Length::px(0);
  column.padding = Length::px(16);
  column.center_horizontal = true;
  column.children.emplace_back(std::move(header));
  column.children.emplace_back(gap(16));
  column.children.emplace_back(std::move(weekdays));
  column.children.emplace_back(gap(6));
  column.children.emplace_back(std::move(grid));

  Element::Container card;
  card.background = fenra::Paint::solid(palette.surface_alt);
  card.radii = fenra::CornerRadii::all(16);
  pad(card, 16, 16);
  card.child = Element(std::move(column));
  return card;
}

fenra::Element time_picker(EditTime time, const TimeCallback& on_change) {
  const auto palette = fenra::active_palette();
  const auto now = to_time_of_day(time);
  auto callback = fenra::make_time_change_callback(
      [on_change](fenra::TimeOfDay t) { return (*on_change)(t.hour, t.minute, t.second); });

  auto hour_field = fenra::time_field(
      callback, now, fmt::format("{:02}", time.hour),
      [now](const std::string& s) { return fenra::parse_hour(false, now, s); },
      tr("datetime.hour"));
  // Steps of 3600 and 60 are an hour and a minute in seconds, so one time callback serves both
  // columns.
  auto hours = fenra::spinner_column(callback, now, std::move(hour_field), 3600, -3600,
                                     {tr("datetime.hour_up"), tr("datetime.hour_down")});
  auto minute_field = fenra::time_field(
      callback, now, fmt::format("{:02}", time.minute),
      [now](const std::string& s) { return fenra::parse_minute(now, s); }, tr("datetime.minute"));
  auto minutes = fenra::spinner_column(callback, now, std::move(minute_field), 60, -60,
                                       {tr("datetime.minute_up"), tr("datetime.minute_down")});

  Element::Text colon;
  colon.text = ":";
  colon.size = responsive(28);
  colon.color = palette.text_secondary;

  Element::Row row;
  row.spacing = responsive(8);
  row.padding = Length::px(0);
  row.children.emplace_back(std::move(hours));
  row.children.emplace_back(std::move(colon));
  row.children.emplace_back(std::move(minutes));

  Element::Container card;
  card.background = fenra::Paint::solid(palette.surface_alt);
  card.radii = fenra::CornerRadii::all(16);
  card.padding_top = card.padding_right = card.padding_bottom = card.padding_left = responsive(16);
  card.child = Element(std::move(row));
  return card;
}

}  // namespace talvio
