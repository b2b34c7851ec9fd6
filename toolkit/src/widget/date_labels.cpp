/*
 * Builds the date picker's month and weekday labels from translation keys, falling back to the key
 * itself, and reads the digits of typed text as one number capped at a maximum.
 */
#include "widget/date_labels.h"

#include <algorithm>

#include "translations/toolkit_table.h"

namespace fenra {

namespace {

std::string label_for(const std::string& key) {
  if (auto text = toolkit_translate(key)) return std::string(*text);
  // An untranslated key comes back as the key text, so a missing entry shows its key rather than
  // nothing.
  return key;
}

}  // namespace

std::string month_label(std::uint8_t month) {
  if (month < 1 || month > 12) return "?";
  return label_for("date_picker.month_" + std::to_string(month));
}

std::string weekday_short_label(std::uint8_t day) {
  if (day > 6) return "?";
  return label_for("date_picker.dow_short_" + std::to_string(day));
}

std::optional<std::uint32_t> parse_clamped_digits(std::string_view text, std::uint8_t max) {
  bool any = false;
  std::uint64_t n = 0;
  for (char ch : text) {
    // Other characters are skipped rather than ending the number, so "1a2" reads as 12.
    if (ch < '0' || ch > '9') continue;
    any = true;
    n = n * 10 + static_cast<std::uint64_t>(ch - '0');
    // Because this is checked after every digit, the 64-bit sum stays below ten times the 32-bit
    // limit plus nine and cannot overflow.
    if (n > 0xFFFFFFFFull) return std::nullopt;
  }
  if (!any) return std::nullopt;
  // A value above max is clamped to it: "75" with max 59 gives 59.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, max));
}

}  // namespace fenra
