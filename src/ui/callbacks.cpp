/*
 * Turns widget values into application messages. Each value kind has a pure builder that returns a
 * Msg, and a callback factory that wraps that builder in a shared std::function. When the toolkit
 * calls the function, it passes the builder's Msg through to_message. Keeping the builders
 * separate lets a Msg be checked without the toolkit. The hour and minute field parsers convert
 * the editor's EditTime to and from the toolkit's time fields around fenra::parse_hour and
 * fenra::parse_minute.
 */
#include "ui/callbacks.h"

#include <algorithm>
#include <utility>

#include "fenra/time_entry.h"
#include "system/device_facts.h"

namespace talvio {

Msg search_msg(std::string text) {
  return Msg::SetSearch{std::move(text)};
}
Msg password_msg(std::string text) {
  return Msg::SetPassword{std::move(text)};
}
Msg volume_msg(float position) {
  return Msg::SetVolume{position};
}
Msg mic_volume_msg(float position) {
  return Msg::SetMicVolume{position};
}
Msg brightness_msg(float position) {
  // The slider's left end is the lowest level the backlight is ever set to, never off.
  return Msg::SetBrightness{lowest_safe_brightness(position)};
}
Msg rotation_msg(std::uint64_t index) {
  // The toolkit's 64-bit index is converted to size_t before it is stored in the message.
  return Msg::SelectRotation{static_cast<std::size_t>(index)};
}
Msg output_mode_msg(std::uint64_t index) {
  return Msg::SelectOutputMode{static_cast<std::size_t>(index)};
}
Msg date_msg(std::int32_t year, std::uint8_t month, std::uint8_t day) {
  return Msg::SetDate{year, month, day};
}
Msg calendar_month_msg(std::int32_t year, std::uint8_t month) {
  return Msg::ShowCalendarMonth{year, month};
}
Msg time_msg(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
  return Msg::SetTime{hour, minute, second};
}

namespace {

// The lambda keeps a copy of f, here a plain function pointer, and each call builds a fresh
// message from the new text.
template <class F>
fenra::TextCallback text_cb(F f) {
  return fenra::make_text_callback([f](std::string s) { return to_message(f(std::move(s))); });
}
template <class F>
fenra::ValueCallback value_cb(F f) {
  return fenra::make_value_callback([f](float x) { return to_message(f(x)); });
}
template <class F>
IndexCallback index_cb(F f) {
  // Built as a shared const std::function, the same type as IndexCallback.
  return std::make_shared<const std::function<fenra::Message(std::uint64_t)>>(
      [f](std::uint64_t i) { return to_message(f(i)); });
}

}  // namespace

fenra::TextCallback search_callback() {
  return text_cb(search_msg);
}
fenra::TextCallback password_callback() {
  return text_cb(password_msg);
}
fenra::ValueCallback volume_callback() {
  return value_cb(volume_msg);
}
fenra::ValueCallback mic_volume_callback() {
  return value_cb(mic_volume_msg);
}
fenra::ValueCallback brightness_callback() {
  return value_cb(brightness_msg);
}
IndexCallback rotation_callback() {
  return index_cb(rotation_msg);
}
IndexCallback output_mode_callback() {
  return index_cb(output_mode_msg);
}
// The lambdas capture nothing; each call just forwards the three fields to date_msg.
DateCallback date_callback() {
  return std::make_shared<
      const std::function<fenra::Message(std::int32_t, std::uint8_t, std::uint8_t)>>(
      [](std::int32_t y, std::uint8_t m, std::uint8_t d) { return to_message(date_msg(y, m, d)); });
}
MonthCallback calendar_month_callback() {
  return std::make_shared<const std::function<fenra::Message(std::int32_t, std::uint8_t)>>(
      [](std::int32_t y, std::uint8_t m) { return to_message(calendar_month_msg(y, m)); });
}
TimeCallback time_callback() {
  return std::make_shared<
      const std::function<fenra::Message(std::uint8_t, std::uint8_t, std::uint8_t)>>(
      [](std::uint8_t h, std::uint8_t m, std::uint8_t s) { return to_message(time_msg(h, m, s)); });
}

// The toolkit's time-entry parsers hold the rules; these adapt them to the editor's time.
std::optional<EditTime> HourFieldParser::operator()(const std::string& typed) const& {
  // The current time is passed so that the toolkit can read the typed hour against it. A nullopt
  // from the parser is passed straight back; otherwise all three parsed fields are copied into a
  // new EditTime.
  const auto t =
      fenra::parse_hour(twelve_hour, {current.hour, current.minute, current.second}, typed);
  if (!t) return std::nullopt;
  return EditTime{t->hour, t->minute, t->second};
}

std::optional<EditTime> MinuteFieldParser::operator()(const std::string& typed) const& {
  // Same as the hour parser but with no 12-hour flag: the minute rules do not depend on it.
  const auto t = fenra::parse_minute({current.hour, current.minute, current.second}, typed);
  if (!t) return std::nullopt;
  return EditTime{t->hour, t->minute, t->second};
}

}  // namespace talvio
