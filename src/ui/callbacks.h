#pragma once
// Callbacks that turn a widget's new value into the message to queue: they capture nothing
// (the time-field parsers excepted), change nothing and may be shared by any number of
// elements and frames.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/msg.h"
#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

using IndexCallback = std::shared_ptr<const std::function<fenra::Message(std::uint64_t)>>;
using DateCallback =
    std::shared_ptr<const std::function<fenra::Message(std::int32_t, std::uint8_t, std::uint8_t)>>;
using MonthCallback =
    std::shared_ptr<const std::function<fenra::Message(std::int32_t, std::uint8_t)>>;
using TimeCallback =
    std::shared_ptr<const std::function<fenra::Message(std::uint8_t, std::uint8_t, std::uint8_t)>>;

// Pure forms, for the callbacks below and for tests.
Msg search_msg(std::string text);
Msg password_msg(std::string text);
Msg volume_msg(float position);
Msg mic_volume_msg(float position);
Msg brightness_msg(float position);
Msg rotation_msg(std::uint64_t index);
Msg output_mode_msg(std::uint64_t index);
Msg date_msg(std::int32_t year, std::uint8_t month, std::uint8_t day);
Msg calendar_month_msg(std::int32_t year, std::uint8_t month);
Msg time_msg(std::uint8_t hour, std::uint8_t minute, std::uint8_t second);

fenra::TextCallback search_callback();
fenra::TextCallback password_callback();
fenra::ValueCallback volume_callback();
fenra::ValueCallback mic_volume_callback();
fenra::ValueCallback brightness_callback();
IndexCallback rotation_callback();
IndexCallback output_mode_callback();
DateCallback date_callback();
MonthCallback calendar_month_callback();
TimeCallback time_callback();

// The single-use call of any callback above: takes the handle over (leaving the caller's empty),
// calls it once and lets it go. The message is the one the repeatable call gives for the same
// value.
template <class Signature, class... Values>
fenra::Message call_once(std::shared_ptr<const std::function<Signature>>&& callback,
                         Values&&... values) {
  const auto taken = std::move(callback);
  return (*taken)(std::forward<Values>(values)...);
}

// The hour field of the time editor: the digits typed, capped at 12 in 12-hour mode and 23
// otherwise, read against the time being edited. Called as an rvalue it is used up.
struct HourFieldParser {
  bool twelve_hour = false;
  EditTime current;
  std::optional<EditTime> operator()(const std::string& typed) const&;
  std::optional<EditTime> operator()(const std::string& typed) && {
    return std::as_const(*this)(typed);
  }
};

// The minute field: the digits typed, capped at 59.
struct MinuteFieldParser {
  EditTime current;
  std::optional<EditTime> operator()(const std::string& typed) const&;
  std::optional<EditTime> operator()(const std::string& typed) && {
    return std::as_const(*this)(typed);
  }
};

}  // namespace talvio
