#pragma once
// The date and time editor's pickers: a month calendar in which a day is picked or the month
// changed, and hour and minute fields with up and down buttons. They know nothing of the
// application's messages: the caller's callbacks make them, and the pickers keep no state.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/state.h"
#include "fenra/element.h"
#include "ui/callbacks.h"

namespace talvio {

// The date as a screen reader says it, in the current language ("13 December 2026").
std::string spoken_date(EditDate date);

// Days in the month of the Gregorian calendar (months outside 1..12 count as 31-day months).
std::uint8_t days_in_month(std::int32_t year, std::uint8_t month);
// Weekday of the first of the month, 0 Sunday .. 6 Saturday, proleptic Gregorian.
std::uint8_t first_weekday_of_month(std::int32_t year, std::uint8_t month);
// The month before and after (year, month), month already within 1..12.
std::pair<std::int32_t, std::uint8_t> previous_month(std::int32_t year, std::uint8_t month);
std::pair<std::int32_t, std::uint8_t> next_month(std::int32_t year, std::uint8_t month);

// The calendar of the shown month (clamped into 1..12): header with previous and next buttons,
// weekday row starting at first_weekday, and a grid of 42 cells.
fenra::Element date_picker(EditDate selected, std::pair<std::int32_t, std::uint8_t> shown,
                           std::optional<EditDate> today, std::uint8_t first_weekday,
                           const DateCallback& on_select, const MonthCallback& on_month);

// Hour and minute fields, each between an up and a down button; the second is kept unchanged.
fenra::Element time_picker(EditTime time, const TimeCallback& on_change);

}  // namespace talvio
