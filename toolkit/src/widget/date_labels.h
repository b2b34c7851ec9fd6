#pragma once
// Month and weekday names for the date picker, in the current locale, and typed digits read
// out of a time field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenra {

// Month 1..12; "?" for anything else.
std::string month_label(std::uint8_t month);
// Day 0 (Sunday) .. 6 (Saturday), one letter; "?" for anything else.
std::string weekday_short_label(std::uint8_t day);

// The ASCII digits of the text read as one number, at most max; none without digits or when the
// number does not fit 32 bits.
std::optional<std::uint32_t> parse_clamped_digits(std::string_view text, std::uint8_t max);

}  // namespace fenra
