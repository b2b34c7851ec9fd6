/*
 * Checks the mappings between a slider's 0–1 knob position and the setting value it stands for, in
 * both directions. Forward mappings pick a step from a table or scale a range. Reverse ones place
 * the knob for a stored value. slider_callback wraps a forward mapping so that a knob move yields
 * a message.
 */
#include "ui/slider_mappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "system/compositor_socket.h"

namespace talvio {
namespace {

// Runs the callback at x and unwraps both the callback and the decoded message, so each call needs
// a callback and a result that decodes to a Msg.
Msg call(const fenra::ValueCallback& cb, float x) {
  return *from_message((*cb)(x));
}

// Negative positions and NaN give each table's first step, and 7.0 gives its last. 1/12 lies
// halfway between the first two warn knob positions, 0 and 1/6 as the knob test shows, and rounds
// up to 5 rather than down to 0.
TEST(SliderMappings, SteppedLevelsRoundHalfAwayFromZero) {
  struct Case {
    float x;
    std::uint32_t warn, suspend;
    float scale;
  };
  const Case cases[] = {
      {0.0f, 0, 0, 1.0f},
      {1.0f / 12.0f, 5, 0, 1.25f},
      {0.1f, 5, 2, 1.25f},
      {0.25f, 10, 2, 1.5f},
      {0.5f, 15, 5, 1.75f},
      {1.0f, 30, 10, 3.0f},
      {-0.5f, 0, 0, 1.0f},
      {7.0f, 30, 10, 3.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stepped_value(std::span<const std::uint32_t>(BATTERY_WARN_STEPS), c.x), c.warn)
        << c.x;
    EXPECT_EQ(stepped_value(std::span<const std::uint32_t>(BATTERY_SUSPEND_STEPS), c.x), c.suspend)
        << c.x;
    EXPECT_EQ(stepped_value(std::span<const float>(SCALE_STEPS), c.x), c.scale) << c.x;
  }
}

// 1.125 is midway between the scale steps 1.0 and 1.25 and takes the lower one, position 0. 1.3 is
// nearer 1.25, at 1/6. Values past the last step pin the knob to 1, and NaN pins it to 0.
TEST(SliderMappings, KnobGoesToTheNearestStepAndTheLowerOnATie) {
  struct UCase {
    std::uint32_t v;
    float warn, suspend;
  };
  const UCase ucases[] = {
      {0, 0.0f, 0.0f},        {1, 0.0f, 0.0f},         {4, 1.0f / 6.0f, 0.4f},
      {9, 2.0f / 6.0f, 0.8f}, {12, 2.0f / 6.0f, 1.0f}, {100, 1.0f, 1.0f},
  };
  for (const auto& c : ucases) {
    EXPECT_FLOAT_EQ(battery_warn_position(c.v), c.warn) << c.v;
    EXPECT_FLOAT_EQ(battery_suspend_position(c.v), c.suspend) << c.v;
  }
  struct FCase {
    float v, position;
  };
  const FCase fcases[] = {{1.125f, 0.0f}, {1.3f, 1.0f / 6.0f},
                          {1.75f, 0.5f},  {2.8f, 1.0f},
                          {3.0f, 1.0f},   {5.0f, 1.0f},
                          {0.0f, 0.0f},   {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& c : fcases) EXPECT_FLOAT_EQ(scale_position(c.v), c.position) << c.v;
}

// The sleep cases fit a 0–1800 s track snapped to whole minutes: 1/60 gives 30 s, a half minute,
// which becomes 60, and 0.01 gives 18 s, which becomes 0. On the 1000–6500 K track, 1/60 gives
// about 1091.7 and 1091 is expected.
TEST(SliderMappings, DisplaySlidersAndTheirKnobs) {
  struct Case {
    float x;
    std::uint32_t kelvin, sleep;
  };
  const Case cases[] = {{0.0f, 1000, 0},
                        {0.5f, 3750, 900},
                        {1.0f, 6500, 1800},
                        {1.0f / 60.0f, 1091, 60},
                        {0.01f, 1055, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(night_light_kelvin(c.x), c.kelvin) << c.x;
    EXPECT_EQ(screen_sleep_seconds(c.x), c.sleep) << c.x;
    EXPECT_EQ(call(slider_callback(night_light_msg), c.x),
              Msg(Msg::SetNightLightTemperature{c.kelvin}));
    EXPECT_EQ(call(slider_callback(screen_sleep_msg), c.x), Msg(Msg::SetScreenSleep{c.sleep}));
  }
  EXPECT_EQ(night_light_kelvin(-1.0f), 0u);
  EXPECT_EQ(night_light_position(800), 0.0f);
  EXPECT_EQ(night_light_position(9000), 1.0f);
  // 4700 K is 3700 K into a 5500 K span starting at 1000 K, and 90 s is 90 / 1800 = 0.05 of the
  // sleep track.
  EXPECT_FLOAT_EQ(night_light_position(4700), 3700.0f / 5500.0f);
  EXPECT_EQ(screen_sleep_position(0), 0.0f);
  EXPECT_FLOAT_EQ(screen_sleep_position(90), 0.05f);
  EXPECT_EQ(screen_sleep_position(3600), 1.0f);
  EXPECT_EQ(brightness_position(1.2f), 1.0f);
  EXPECT_EQ(brightness_position(-0.1f), 0.0f);
}

TEST(SliderMappings, PreviewAndCommitPairs) {
  EXPECT_EQ(call(slider_callback(preview_text_scale_msg), 0.0f), Msg(Msg::PreviewTextScale{1.0f}));
  EXPECT_EQ(call(slider_callback(text_scale_msg), 1.0f), Msg(Msg::SetTextScale{2.0f}));
  EXPECT_EQ(text_scale_position(0.8f), 0.0f);
  EXPECT_EQ(text_scale_position(2.4f), 1.0f);
  EXPECT_EQ(call(slider_callback(preview_display_scale_msg), 0.5f),
            Msg(Msg::PreviewDisplayScale{1.75f}));
  EXPECT_EQ(call(slider_callback(display_scale_msg), 1.0f), Msg(Msg::SetDisplayScale{3.0f}));
  EXPECT_EQ(call(slider_callback(preview_output_scale_msg), 0.25f),
            Msg(Msg::PreviewOutputScale{1.5f}));
  EXPECT_EQ(call(slider_callback(output_scale_msg), 0.0f), Msg(Msg::SetOutputScale{1.0f}));
  EXPECT_EQ(call(slider_callback(preview_battery_warn_msg), 0.5f),
            Msg(Msg::PreviewBatteryWarn{15}));
  EXPECT_EQ(call(slider_callback(battery_warn_msg), 1.0f), Msg(Msg::SetBatteryWarn{30}));
  EXPECT_EQ(call(slider_callback(preview_battery_suspend_msg), 0.1f),
            Msg(Msg::PreviewBatterySuspend{2}));
  EXPECT_EQ(call(slider_callback(battery_suspend_msg), 0.5f), Msg(Msg::SetBatterySuspend{5}));
}

}  // namespace
}  // namespace talvio
