#pragma once
// Stock builders from which an application assembles a time picker or a month calendar's
// navigation: a button that shows a themed icon or a text glyph, a numeric field that turns
// typed text into a message, and a spinner column whose buttons step the time. They return
// plain elements; taps and edits reach the application through the messages stored in them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fenra/element.h"
#include "fenra/message.h"

namespace fenra {

struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  bool operator==(const TimeOfDay&) const = default;
};

// The application's message for a picked time; absent for a read-only picker.
using TimeChangeCallback = std::shared_ptr<const std::function<Message(TimeOfDay)>>;
// Typed text to a time, or none when the text holds nothing usable.
using TimeParser = std::function<std::optional<TimeOfDay>(const std::string&)>;

inline TimeChangeCallback make_time_change_callback(std::function<Message(TimeOfDay)> f) {
  return std::make_shared<const std::function<Message(TimeOfDay)>>(std::move(f));
}

// A flat button showing the theme icon at 18 px in text-primary, or the glyph when the theme
// lacks it. No message: the caller sets the press message.
Element::Button icon_or_glyph_button(std::string_view icon, std::string_view glyph);
// The same at 16 px, repeating while held, for spinner arrows.
Element::Button spinner_arrow_button(std::string_view icon, std::string_view glyph);

// The time moved by a step of seconds within one day, wrapping around midnight.
TimeOfDay step_time(TimeOfDay t, std::int64_t step_seconds);

// The typed hour (24-hour: capped at 23; 12-hour: capped at 12, in the half of the day of the
// current hour), minute and second kept.
std::optional<TimeOfDay> parse_hour(bool twelve_hour, TimeOfDay current, std::string_view text);
// The typed minute capped at 59, hour and second kept.
std::optional<TimeOfDay> parse_minute(TimeOfDay current, std::string_view text);

// A bare centred numeric field whose edits send the parsed time, or the current time when the
// text does not parse; a plain text of the value without a callback. The label, not drawn, is
// the name a screen reader gives the field.
Element time_field(TimeChangeCallback on_change, TimeOfDay current, std::string text,
                   TimeParser parser, std::optional<std::string> label = std::nullopt);

// What a screen reader calls the two arrows, which draw only a glyph or an icon.
struct SpinnerLabels {
  std::optional<std::string> up{};
  std::optional<std::string> down{};
};

// Up button, field and down button; the buttons carry the time moved by their steps.
Element::Column spinner_column(const TimeChangeCallback& on_change, TimeOfDay current,
                               Element field, std::int64_t up_step, std::int64_t down_step,
                               SpinnerLabels labels = {});

// Month 1..12 and weekday 0 (Sunday)..6 names in the toolkit's current locale; "?" otherwise.
std::string month_label(std::uint8_t month);
std::string weekday_short_label(std::uint8_t day);

}  // namespace fenra
