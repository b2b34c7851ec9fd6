#pragma once
// Month and weekday names for the date picker, in the current locale, and typed digits read
// out of a time field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fenra/date_digits.h"

namespace fenra {

// Month 1..12; "?" for anything else.
std::string month_label(std::uint8_t month);
// Day 0 (Sunday) .. 6 (Saturday), one letter; "?" for anything else.
std::string weekday_short_label(std::uint8_t day);

}  // namespace fenra
