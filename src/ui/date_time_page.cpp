#include "ui/date_time_page.h"

#include <fmt/format.h>

#include <ctime>

#include "ui/page_table.h"
#include "fenra/theme.h"
#include "i18n.h"
#include "ui/callbacks.h"
#include "ui/pickers.h"
#include "ui/widgets.h"

namespace talvio {

namespace {

Element::ListItem clock_row(const char* key, std::string detail) {
  Element::ListItem item;
  item.title = tr(key);
  item.detail = std::move(detail);
  item.inset = fenra::Length::px(8);
  return item;
}

// A row whose value's digits change under the user, with the clock or as a date is picked: laid
// out for the widest its digits draw, so that the page does not move as they change.
Element::ListItem clock_reading_row(const char* key, std::string reading) {
  auto item = clock_row(key, std::move(reading));
  item.detail_digits_change = true;
  return item;
}

// The manual editor's widgets, added to the page's column.
void add_editor(Element::Column& column, const State& state, const EditDate& today) {
  auto date_row = clock_reading_row("datetime.date", edit_date_text(state.edit_date));
  date_row.message = message(Msg::ToggleDatePicker{});
  column.children.emplace_back(std::move(date_row));
  if (state.date_picker_open) {
    column.children.emplace_back(date_picker(state.edit_date,
                                             {state.calendar_year, state.calendar_month}, today, 1,
                                             date_callback(), calendar_month_callback()));
  }
  column.children.emplace_back(time_picker(state.edit_time, time_callback()));
  if (state.datetime_set_failed) {
    column.children.emplace_back(section_label(tr("datetime.set_failed")));
  }
  Element::Button apply;
  apply.content = tr("common.apply");
  apply.message = message(Msg::ApplyDateTime{});
  apply.focusable = true;
  apply.style = fenra::ButtonStyle::Primary;
  apply.cursor = fenra::kDefaultCursor;
  column.children.emplace_back(std::move(apply));
}

}  // namespace

std::string edit_date_text(const EditDate& d) {
  return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

EditDate local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return EditDate{tm.tm_year + 1900, static_cast<std::uint8_t>(tm.tm_mon + 1),
                  static_cast<std::uint8_t>(tm.tm_mday)};
}

fenra::Element date_time_page(const State& state) {
  // The local clock is read only while the calendar shows today's mark.
  return date_time_page(state, state.date_picker_open ? local_today() : EditDate{});
}

fenra::Element date_time_page(const State& state, const EditDate& today) {
  auto page = titled_page_column(Page::DateTime);
  page.children.emplace_back(toggle_row(tr("datetime.auto"), state.ntp_enabled, Msg::ToggleNtp{}));
  page.children.emplace_back(page_divider());
  page.children.emplace_back(clock_reading_row("datetime.date", state.date_text));
  page.children.emplace_back(clock_reading_row("datetime.time", state.time_text));
  page.children.emplace_back(clock_row("datetime.timezone", state.time_zone));
  if (!state.ntp_enabled) {
    page.children.emplace_back(page_divider());
    page.children.emplace_back(section_label(tr("datetime.set_manually")));
    add_editor(page, state, today);
  }
  page.children.emplace_back(flexible_spacer());
  // The editor with its calendar, and with the text scale raised the clock rows too, reach
  // below the window: the page scrolls.
  Element::Scroll scroll;
  scroll.child = Element(std::move(page));
  return scroll;
}

}  // namespace talvio
