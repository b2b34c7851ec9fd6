#pragma once
// What a slider position (0..1) means on each page, and where each slider's knob sits for the
// stored value. The callbacks capture nothing and allocate nothing per call.

#include <array>
#include <cstdint>
#include <span>

#include "app/msg.h"
#include "fenra/element.h"

namespace talvio {

inline constexpr std::array<std::uint32_t, 7> BATTERY_WARN_STEPS = {0, 5, 10, 15, 20, 25, 30};
inline constexpr std::array<std::uint32_t, 6> BATTERY_SUSPEND_STEPS = {0, 2, 3, 5, 8, 10};

// The table entry at x × n, rounded half away from zero, x clamped into 0..1 (NaN: the first).
std::uint32_t stepped_value(std::span<const std::uint32_t> table, float x);
float stepped_value(std::span<const float> table, float x);

// The knob position of the entry nearest to v; halfway between two entries takes the lower.
float nearest_step_position(std::span<const std::uint32_t> table, std::uint32_t v);
float nearest_step_position(std::span<const float> table, float v);

// 1000..6500 K: x × 5500 + 1000, truncated.
std::uint32_t night_light_kelvin(float x);
// 0..1800 s in whole minutes: x × 30 rounded half away from zero, × 60.
std::uint32_t screen_sleep_seconds(float x);

// Knob positions from stored values.
float brightness_position(float brightness);
float night_light_position(std::uint32_t kelvin);
float screen_sleep_position(std::uint32_t seconds);
float text_scale_position(float text_scale);
float scale_position(float scale);
float battery_warn_position(std::uint32_t percent);
float battery_suspend_position(std::uint32_t percent);

// The messages each slider makes from its position.
Msg night_light_msg(float x);
Msg screen_sleep_msg(float x);
Msg preview_battery_warn_msg(float x);
Msg battery_warn_msg(float x);
Msg preview_battery_suspend_msg(float x);
Msg battery_suspend_msg(float x);
Msg preview_output_scale_msg(float x);
Msg output_scale_msg(float x);
Msg preview_text_scale_msg(float x);
Msg text_scale_msg(float x);
Msg preview_display_scale_msg(float x);
Msg display_scale_msg(float x);

// The same as shared slider callbacks, a fresh handle per call.
fenra::ValueCallback slider_callback(Msg (*make)(float));

}  // namespace talvio
