/*
 * Checks that each widget callback in ui/callbacks turns the value a widget reports into the
 * matching Msg, decoded back with from_message. The two call helpers invoke a callback through its
 * handle and unwrap the decoded result, so every use of them expects a Msg to come out. Further
 * tests cover call_once, which takes the handle by move; the brightness slider's lower bound; and
 * the hour and minute field parsers, which merge typed digits into the time being edited.
 */
#include "ui/callbacks.h"

#include <gtest/gtest.h>

#include <limits>

namespace talvio {
namespace {

Msg call(const fenra::TextCallback& cb, std::string s) {
  return *from_message((*cb)(std::move(s)));
}
Msg call(const fenra::ValueCallback& cb, float x) {
  return *from_message((*cb)(x));
}

TEST(WidgetCallbacks, CarryTheValueUnchanged) {
  EXPECT_EQ(call(search_callback(), ""), Msg(Msg::SetSearch{""}));
  EXPECT_EQ(call(search_callback(), "wi"), Msg(Msg::SetSearch{"wi"}));
  EXPECT_EQ(call(password_callback(), "pa ss"), Msg(Msg::SetPassword{"pa ss"}));
  EXPECT_EQ(call(volume_callback(), 1.0f), Msg(Msg::SetVolume{1.0f}));
  EXPECT_EQ(call(volume_callback(), 0.5f), Msg(Msg::SetVolume{0.5f}));
  EXPECT_EQ(call(mic_volume_callback(), 0.25f), Msg(Msg::SetMicVolume{0.25f}));
  EXPECT_EQ(call(brightness_callback(), 0.7f), Msg(Msg::SetBrightness{0.7f}));
  EXPECT_EQ(call(brightness_callback(), 0.01f), Msg(Msg::SetBrightness{0.01f}));
  // Index, date and time callbacks take integer arguments, or several of them, so they are called
  // directly rather than through the two helpers.
  EXPECT_EQ(*from_message((*rotation_callback())(2)), Msg(Msg::SelectRotation{2}));
  EXPECT_EQ(*from_message((*output_mode_callback())(5)), Msg(Msg::SelectOutputMode{5}));
  EXPECT_EQ(*from_message((*date_callback())(2025, 3, 7)), Msg(Msg::SetDate{2025, 3, 7}));
  EXPECT_EQ(*from_message((*calendar_month_callback())(2024, 12)),
            Msg(Msg::ShowCalendarMonth{2024, 12}));
  EXPECT_EQ(*from_message((*time_callback())(9, 5, 0)), Msg(Msg::SetTime{9, 5, 0}));
}

// The single-use call gives the repeatable call's message and leaves the handle empty.
TEST(WidgetCallbacks, TheSingleUseCallGivesTheSameMessageAndUsesTheCallbackUp) {
  // Returns true only when the repeatable call and call_once both decode and give equal Msgs for
  // the same arguments.
  const auto same = [](auto callback, auto... values) {
    // The messages are kept: what they hold is read after the calls.
    const fenra::Message repeated_message = (*callback)(values...);
    const fenra::Message once_message = call_once(std::move(callback), values...);
    const auto repeated = from_message(repeated_message);
    const auto once = from_message(once_message);
    // The handle is read after the move on purpose: call_once must leave it empty.
    EXPECT_FALSE(callback) << "the handle was left behind";
    return repeated && once && *repeated == *once;
  };
  EXPECT_TRUE(same(search_callback(), std::string("wi")));
  EXPECT_TRUE(same(password_callback(), std::string("pa ss")));
  EXPECT_TRUE(same(volume_callback(), 0.5f));
  EXPECT_TRUE(same(mic_volume_callback(), 0.25f));
  EXPECT_TRUE(same(brightness_callback(), 0.7f));
  // The explicit integer types fix what values... deduces, so the repeatable call and call_once
  // receive the same argument types.
  EXPECT_TRUE(same(rotation_callback(), std::uint64_t{2}));
  EXPECT_TRUE(same(output_mode_callback(), std::uint64_t{5}));
  EXPECT_TRUE(same(date_callback(), std::int32_t{2025}, std::uint8_t{3}, std::uint8_t{7}));
  EXPECT_TRUE(same(calendar_month_callback(), std::int32_t{2024}, std::uint8_t{12}));
  EXPECT_TRUE(same(time_callback(), std::uint8_t{9}, std::uint8_t{5}, std::uint8_t{0}));
  // Only the handle given up is emptied: another holding the same callback still calls it.
  auto one = search_callback();
  auto other = one;
  EXPECT_EQ(*from_message(call_once(std::move(one), std::string("a"))), Msg(Msg::SetSearch{"a"}));
  EXPECT_EQ(call(other, "b"), Msg(Msg::SetSearch{"b"}));
  // The time fields' parsers: used up, they read as they do when kept.
  const HourFieldParser hour{true, EditTime{15, 30, 15}};
  const MinuteFieldParser minute{EditTime{8, 0, 42}};
  // "75" and "xy" add out-of-range and digit-free input, so the two calls are also compared on
  // capped results and on nullopt.
  for (const char* typed : {"3", "12", "75", "xy"}) {
    // HourFieldParser(hour) is a temporary, so its call runs on an rvalue, while hour(typed) runs
    // on the const original.
    EXPECT_EQ(HourFieldParser(hour)(typed), hour(typed)) << typed;
    EXPECT_EQ(MinuteFieldParser(minute)(typed), minute(typed)) << typed;
  }
}

TEST(WidgetCallbacks, BrightnessSliderLeftEndGivesTheLowestLitLevel) {
  // Zero, negatives, values under 0.01 and NaN all become 0.01, so none of these inputs asks for
  // zero brightness.
  for (float x : {0.0f, -1.0f, 0.005f, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(call(brightness_callback(), x), Msg(Msg::SetBrightness{0.01f})) << x;
}

TEST(WidgetCallbacks, OneCallbackServesManyCalls) {
  // The callback is const and called twice, so an ordinary call does not use it up.
  const auto cb = search_callback();
  EXPECT_EQ(call(cb, "a"), Msg(Msg::SetSearch{"a"}));
  EXPECT_EQ(call(cb, "ab"), Msg(Msg::SetSearch{"ab"}));
}

TEST(TimeFields, HourFieldReadsTypedDigitsAgainstTheCurrentTime) {
  struct Case {
    bool twelve;
    std::uint8_t current_hour;
    const char* typed;
    std::optional<std::uint8_t> hour;
  };
  // Twelve-hour input keeps the half of the day the current hour is in: at 15, "3" gives 15 and
  // "11" gives 23; at 9, "12" gives 0. Numbers out of range cap: "99" at 20 gives 12, and "75" in
  // 24-hour mode gives 23. Non-digits are skipped ("a1b4" reads 14), and input with no digits
  // gives nullopt.
  const Case cases[] = {
      {true, 15, "3", 15},         {true, 15, "12", 12},
      {true, 9, "12", 0},          {true, 9, "3", 3},
      {true, 15, "11", 23},        {true, 20, "99", 12},
      {false, 9, "17", 17},        {false, 9, "75", 23},
      {false, 9, "a1b4", 14},      {false, 9, "xy", std::nullopt},
      {true, 9, "", std::nullopt},
  };
  for (const auto& c : cases) {
    // Minute 30 and second 15 are set so that the loop can check the parser changes only the hour.
    const HourFieldParser parse{c.twelve, EditTime{c.current_hour, 30, 15}};
    const auto t = parse(c.typed);
    ASSERT_EQ(t.has_value(), c.hour.has_value()) << c.typed;
    if (!t) continue;
    EXPECT_EQ(t->hour, *c.hour) << c.typed << " at " << int(c.current_hour);
    EXPECT_EQ(t->minute, 30);
    EXPECT_EQ(t->second, 15);
  }
}

TEST(TimeFields, MinuteFieldCapsAtFiftyNine) {
  const MinuteFieldParser parse{EditTime{8, 0, 42}};
  // "75" caps at 59, and "07" reads as 7; hour 8 and second 42 pass through unchanged.
  EXPECT_EQ(parse("75"), (EditTime{8, 59, 42}));
  EXPECT_EQ(parse("07"), (EditTime{8, 7, 42}));
  EXPECT_EQ(parse("ab"), std::nullopt);
}

}  // namespace
}  // namespace talvio
